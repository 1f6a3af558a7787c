# Two ways to install. By default, a self-contained application folder: the executable
# and help.html side by side, with the state files next to them when the folder is the
# user's:  cmake --install build --prefix ~/.local/opt/corvalent
# With CORVALENT_PACKAGE, the Debian package's layout under /usr (scripts/package), of
# either front end's build.
include(${PROJECT_SOURCE_DIR}/cmake/DesktopEntry.cmake)
if(CORVALENT_PACKAGE OR CORVALENT_PACKAGE_TEST_PROGRAM)
    include(${PROJECT_SOURCE_DIR}/cmake/Package.cmake)
endif()
if(NOT CORVALENT_PACKAGE)
    install(TARGETS corvalent RUNTIME DESTINATION .)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/help.html DESTINATION .)
    set(CORVALENT_DESKTOP_DATADIR "" CACHE PATH
        "Folder for applications/corvalent.desktop and icons/hicolor (empty: chosen at install)")
    corv_install_desktop_entry(DATADIR "${CORVALENT_DESKTOP_DATADIR}")
endif()
