# Two ways to install. By default, a self-contained application folder: the executable
# and help.html side by side, with the state files next to them when the folder is the
# user's:  cmake --install build --prefix ~/.local/opt/corvalent
# With CORVALENT_PACKAGE, the Debian package's layout under /usr (scripts/package); the
# package is made of the Qt front end's build only, so far.
include(${PROJECT_SOURCE_DIR}/cmake/DesktopEntry.cmake)
if(CORVALENT_PACKAGE AND CORVALENT_FRONTEND STREQUAL "qt")
    include(${PROJECT_SOURCE_DIR}/cmake/Package.cmake)
else()
    if(CORVALENT_PACKAGE)
        message(STATUS "CORVALENT_PACKAGE: no package layout for the gtk front end yet; "
                       "installing as an application folder")
    endif()
    install(TARGETS corvalent RUNTIME DESTINATION .)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/help.html DESTINATION .)
    set(CORVALENT_DESKTOP_DATADIR "" CACHE PATH
        "Folder for applications/corvalent.desktop and icons/hicolor (empty: chosen at install)")
    corv_install_desktop_entry(DATADIR "${CORVALENT_DESKTOP_DATADIR}")
endif()
