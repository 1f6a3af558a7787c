# The Debian package (scripts/package): the program and help.html in one private folder,
# /usr/lib/corvalent, found through the /usr/bin/corvalent link (the program resolves its
# own folder from /proc/self/exe); the menu entry, icons, AppStream metadata, manual page
# and Debian's documents under /usr/share. Configure with CMAKE_INSTALL_PREFIX=/usr.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(corv_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(corv_staged ${PROJECT_BINARY_DIR}/packaging)
set(corv_appstream_id example.corvalent.Browser)

# Symbols bound at start, so the relocation table can be read-only all through the run.
target_link_options(corvalent PRIVATE LINKER:-z,relro LINKER:-z,now)
install(TARGETS corvalent RUNTIME DESTINATION lib/corvalent)
install(FILES resources/help.html DESTINATION lib/corvalent)
file(MAKE_DIRECTORY ${corv_staged})
file(CREATE_LINK ../lib/corvalent/corvalent ${corv_staged}/corvalent SYMBOLIC)
install(FILES ${corv_staged}/corvalent DESTINATION bin)
corv_install_desktop_entry(COMMAND corvalent DATADIR share)
install(FILES ${corv_packaging}/${corv_appstream_id}.metainfo.xml DESTINATION share/metainfo)

# Compressed without a name or time stamp, as Debian wants; made again when the source
# changes.
foreach(pair "corvalent.1|share/man/man1" "changelog|share/doc/corvalent")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 name)
    list(GET pair 1 destination)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${corv_packaging}/${name})
    execute_process(COMMAND gzip -9nc ${corv_packaging}/${name}
                    OUTPUT_FILE ${corv_staged}/${name}.gz COMMAND_ERROR_IS_FATAL ANY)
    install(FILES ${corv_staged}/${name}.gz DESTINATION ${destination})
endforeach()
install(FILES ${corv_packaging}/copyright DESTINATION share/doc/corvalent)
install(FILES ${corv_packaging}/lintian-overrides
        DESTINATION share/lintian/overrides RENAME corvalent)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvalent)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "web browser for the Corvalent site promotion service")
set(CPACK_PACKAGE_DESCRIPTION [=[
A small desktop web browser that accompanies Corvalent, an online web-site
promotion and link-exchange service. One window holds two browser panes,
switched by a tab strip: the Corvalent pane shows the service's own pages,
and the site browser is where you visit other sites, with an address box
and its history.

The program logs in to the service at start when credentials are stored,
and sends the address on screen to the service to ask for site information
and for the links to it. Pages are shown by Qt WebEngine.]=])
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Corvalent developers <packages@corvalent.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://corvalent.example)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What no library scan finds: the engine's helper process (QtWebEngineProcess), its
# resources and locales, and the SVG image and icon plugins loaded at run time (the xcb
# platform plugin comes with libqt6gui6, which the scan finds).
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6webenginecore6-bin (>= 6.4), libqt6webengine6-data (>= 6.4), libqt6svg6 (>= 6.4)")
# Help opens help.html with the desktop's opener.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${corv_packaging}/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
