# corv_install_desktop_entry([COMMAND <command>] [DATADIR <folder>] [COMPONENT <name>])
# Installs the desktop entry (applications/corvalent.desktop) and the icon theme files
# (icons/hicolor) where desktop menus look.
#
# COMMAND is what the entry starts: a bare command found on PATH (the package's
# "corvalent"); left out, the installed executable's full path, <prefix>/corvalent.
# DATADIR is the folder that receives applications/ and icons/; left empty, it is chosen
# at install time: the user's data folder ($XDG_DATA_HOME, or ~/.local/share) for a
# prefix inside the home folder, <prefix>/share for any other. A relative folder is taken
# from the prefix. COMPONENT puts it in that install component, left out of a plain install.
function(corv_install_desktop_entry)
    cmake_parse_arguments(PARSE_ARGV 0 D "" "COMMAND;DATADIR;COMPONENT" "")
    set(component "")
    if(D_COMPONENT)
        set(component COMPONENT ${D_COMPONENT} EXCLUDE_FROM_ALL)
    endif()
    install(CODE "
set(corv_source [==[${PROJECT_SOURCE_DIR}]==])
set(corv_staging [==[${PROJECT_BINARY_DIR}/desktop-entry]==])
set(corv_datadir [==[${D_DATADIR}]==])
set(corv_command [==[${D_COMMAND}]==])
" ${component})
    install(CODE [[
set(corv_prefix "${CMAKE_INSTALL_PREFIX}")
cmake_path(NORMAL_PATH corv_prefix)
string(REGEX REPLACE "(.)/$" "\\1" corv_prefix "${corv_prefix}")
if(corv_datadir STREQUAL "")
    set(corv_home "$ENV{HOME}")
    set(corv_under_home FALSE)
    if(IS_ABSOLUTE "${corv_home}" AND NOT corv_home STREQUAL "/")
        cmake_path(IS_PREFIX corv_home "${corv_prefix}" NORMALIZE corv_under_home)
    endif()
    if(corv_under_home AND IS_ABSOLUTE "$ENV{XDG_DATA_HOME}")
        set(corv_datadir "$ENV{XDG_DATA_HOME}")
    elseif(corv_under_home)
        set(corv_datadir "${corv_home}/.local/share")
    else()
        set(corv_datadir "${corv_prefix}/share")
    endif()
elseif(NOT IS_ABSOLUTE "${corv_datadir}")
    set(corv_datadir "${corv_prefix}/${corv_datadir}")
endif()

# Exec holds the path as one argument: bare when it is plain, otherwise in quotes with
# the entry's escapes (\ " ` $ inside the quotes, then the value's own \ and %).
if(corv_command STREQUAL "")
    set(corv_exe "${corv_prefix}/corvalent")
else()
    set(corv_exe "${corv_command}")
endif()
if(corv_exe MATCHES "[\n\r\t]")
    message(FATAL_ERROR
        "A desktop entry cannot start a program whose path holds a line break or tab: ${corv_exe}")
endif()
if(corv_exe MATCHES "^[A-Za-z0-9_./+,:@-]+$")
    set(CORVALENT_EXEC "${corv_exe}")
else()
    string(REGEX REPLACE "([\\\"`$])" "\\\\\\1" corv_quoted "${corv_exe}")
    string(REPLACE "\\" "\\\\" corv_quoted "${corv_quoted}")
    string(REPLACE "%" "%%" corv_quoted "${corv_quoted}")
    set(CORVALENT_EXEC "\"${corv_quoted}\"")
endif()
string(REPLACE "\\" "\\\\" CORVALENT_TRYEXEC "${corv_exe}")

configure_file("${corv_source}/resources/corvalent.desktop.in"
               "${corv_staging}/corvalent.desktop" @ONLY)
file(INSTALL "${corv_staging}/corvalent.desktop" DESTINATION "${corv_datadir}/applications")
file(INSTALL "${corv_source}/resources/icons/hicolor" DESTINATION "${corv_datadir}/icons")
]] ${component})
endfunction()
