# The Debian package (scripts/package): the program and help.html in one private folder,
# /usr/lib/corvalent, found through the /usr/bin/corvalent link (the program resolves its
# own folder from /proc/self/exe); the menu entry, icons, AppStream metadata, manual page
# and Debian's documents under /usr/share. Configure with CMAKE_INSTALL_PREFIX=/usr.
#
# CORVALENT_PACKAGE lays out this build's program so. CORVALENT_PACKAGE_TEST_PROGRAM, when
# set, names a second program target of this build (the package tests' one, whose service
# home is their loopback port): it is laid out the same in the install component
# package_test, which a plain install leaves out, and CORVALENT_PACKAGE_TEST_CONFIG is the
# CPack configuration that packages that component alone.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(corv_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(corv_staged ${PROJECT_BINARY_DIR}/packaging)
set(corv_appstream_id example.corvalent.Browser)
if(CORVALENT_FRONTEND STREQUAL "gtk")
    set(CORV_ENGINE_NAME WebKitGTK)
    # The manual page's lines marked @QT@ or @GTK@: comments in the other front end's page.
    set(QT [[.\" ]])
    set(GTK "")
else()
    set(CORV_ENGINE_NAME "Qt WebEngine")
    set(QT "")
    set(GTK [[.\" ]])
endif()

file(MAKE_DIRECTORY ${corv_staged})
file(CREATE_LINK ../lib/corvalent/corvalent ${corv_staged}/corvalent SYMBOLIC)
configure_file(${corv_packaging}/${corv_appstream_id}.metainfo.xml.in
               ${corv_staged}/${corv_appstream_id}.metainfo.xml @ONLY)
configure_file(${corv_packaging}/corvalent.1.in ${corv_staged}/corvalent.1 @ONLY)
unset(QT)
unset(GTK)
# Compressed without a name or time stamp, as Debian wants; made again when the source
# changes.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${corv_packaging}/changelog)
execute_process(COMMAND gzip -9nc ${corv_staged}/corvalent.1
                OUTPUT_FILE ${corv_staged}/corvalent.1.gz COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND gzip -9nc ${corv_packaging}/changelog
                OUTPUT_FILE ${corv_staged}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)

# corv_install_package_layout(<target> [COMPONENT <name>])
function(corv_install_package_layout target)
    cmake_parse_arguments(PARSE_ARGV 1 P "" "COMPONENT" "")
    set(component "")
    if(P_COMPONENT)
        set(component COMPONENT ${P_COMPONENT} EXCLUDE_FROM_ALL)
    endif()
    # Symbols bound at start, so the relocation table can be read-only all through the run.
    target_link_options(${target} PRIVATE LINKER:-z,relro LINKER:-z,now)
    install(TARGETS ${target} RUNTIME DESTINATION lib/corvalent ${component})
    install(FILES ${PROJECT_SOURCE_DIR}/resources/help.html DESTINATION lib/corvalent
            ${component})
    install(FILES ${corv_staged}/corvalent DESTINATION bin ${component})
    corv_install_desktop_entry(COMMAND corvalent DATADIR share ${component})
    install(FILES ${corv_staged}/${corv_appstream_id}.metainfo.xml DESTINATION share/metainfo
            ${component})
    install(FILES ${corv_staged}/corvalent.1.gz DESTINATION share/man/man1 ${component})
    install(FILES ${corv_staged}/changelog.gz ${corv_packaging}/copyright
            DESTINATION share/doc/corvalent ${component})
    install(FILES ${corv_packaging}/lintian-overrides
            DESTINATION share/lintian/overrides RENAME corvalent ${component})
endfunction()

if(CORVALENT_PACKAGE)
    corv_install_package_layout(corvalent)
endif()
if(CORVALENT_PACKAGE_TEST_PROGRAM)
    corv_install_package_layout(${CORVALENT_PACKAGE_TEST_PROGRAM} COMPONENT package_test)
    if(NOT CORVALENT_PACKAGE)
        # This build makes no package of its own program: no configuration where cpack
        # would look for one.
        set(CPACK_OUTPUT_CONFIG_FILE ${PROJECT_BINARY_DIR}/package-layout/CPackConfig.cmake)
        set(CPACK_SOURCE_OUTPUT_CONFIG_FILE
            ${PROJECT_BINARY_DIR}/package-layout/CPackSourceConfig.cmake)
    endif()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvalent)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "web browser for the Corvalent site promotion service")
set(CPACK_PACKAGE_DESCRIPTION "\
A small desktop web browser that accompanies Corvalent, an online web-site
promotion and link-exchange service. One window holds two browser panes,
switched by a tab strip: the Corvalent pane shows the service's own pages,
and the site browser is where you visit other sites, with an address box
and its history.

The program logs in to the service at start when credentials are stored,
and sends the address on screen to the service to ask for site information
and for the links to it. Pages are shown by ${CORV_ENGINE_NAME}.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Corvalent developers <packages@corvalent.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://corvalent.example)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(CORVALENT_FRONTEND STREQUAL "gtk")
    # What no library scan finds: the engine's sandbox, which runs its web processes under
    # bubblewrap and hands them the session bus through xdg-dbus-proxy. The engine's helper
    # processes come with libwebkit2gtk-4.1-0 itself, which the scan finds.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "bubblewrap (>= 0.3.1), xdg-dbus-proxy")
else()
    # What no library scan finds: the engine's helper process (QtWebEngineProcess), its
    # resources and locales, and the SVG image and icon plugins loaded at run time (the
    # xcb platform plugin comes with libqt6gui6, which the scan finds).
    set(CPACK_DEBIAN_PACKAGE_DEPENDS
        "libqt6webenginecore6-bin (>= 6.4), libqt6webengine6-data (>= 6.4), libqt6svg6 (>= 6.4)")
endif()
# Help opens help.html with the desktop's opener.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${corv_packaging}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
if(CORVALENT_PACKAGE_TEST_PROGRAM)
    file(CONFIGURE OUTPUT ${CORVALENT_PACKAGE_TEST_CONFIG} CONTENT [[
include("@CPACK_OUTPUT_CONFIG_FILE@")
set(CPACK_INSTALL_CMAKE_PROJECTS "@PROJECT_BINARY_DIR@;corvalent;package_test;/")
]] @ONLY)
endif()
