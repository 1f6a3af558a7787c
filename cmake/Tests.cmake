# corv_add_test(NAME <name> LABEL <unit|widgets|engine|package>
#               [SOURCES <files>... [LIBS <libraries>...]] | [COMMAND <command>...]
#               [SCREEN <WxH>] [OWN_DISPLAY] [SERIAL] [TIMEOUT <seconds>]
#               [ENVIRONMENT <var=value>...] [SKIP_RETURN_CODE <code>]
#               [FIXTURES_SETUP <fixture>] [FIXTURES_REQUIRED <fixture>])
# One test in one of four lanes. SOURCES build a Qt Test executable of that name and run
# it; COMMAND runs something else instead.
#   unit     pure logic, no display.
#   widgets  the offscreen platform and fake panes (GTK: an X server of its own).
#   engine   real Qt WebEngine, one test at a time, under a virtual X server of the given
#            SCREEN size (xvfb-run -a; 1280x1024 unless told), or on a display of its own
#            (OWN_DISPLAY: the command starts one). A test executable built here runs
#            with the engine's sandbox off, as the tests run as root. Without xvfb-run an
#            executable falls back to the offscreen platform, and a command is left out.
#   package  the Debian package: made, checked, installed and purged (its own commands
#            start what they need); SERIAL for one that changes the machine.
find_package(Qt6 REQUIRED COMPONENTS Test)
find_program(CORV_XVFB_RUN xvfb-run)

function(corv_add_test)
    cmake_parse_arguments(PARSE_ARGV 0 T "OWN_DISPLAY;SERIAL"
        "NAME;LABEL;SCREEN;TIMEOUT;SKIP_RETURN_CODE;FIXTURES_SETUP;FIXTURES_REQUIRED"
        "SOURCES;LIBS;COMMAND;ENVIRONMENT")
    if(NOT T_LABEL MATCHES "^(unit|widgets|engine|package)$")
        message(FATAL_ERROR
            "corv_add_test(${T_NAME}): LABEL must be unit, widgets, engine or package")
    endif()
    if(T_SOURCES)
        add_executable(${T_NAME} ${T_SOURCES})
        target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
        # Test code is not optimised: the code under test is, in its libraries, and a
        # test file compiles in less than half the time.
        target_compile_options(${T_NAME} PRIVATE -O0)
        set(command $<TARGET_FILE:${T_NAME}>)
    else()
        set(command ${T_COMMAND})
    endif()
    set(environment ${T_ENVIRONMENT})
    set(timeout 120)
    set(serial ${T_SERIAL})

    if(CORVALENT_FRONTEND STREQUAL "gtk" AND T_LABEL MATCHES "^(widgets|engine)$")
        # GTK windows need an X server: each test gets one of its own, so tests may run
        # side by side. No accessibility bus unless the test starts one.
        list(PREPEND environment GDK_BACKEND=x11 NO_AT_BRIDGE=1)
        if(T_LABEL STREQUAL "engine")
            set(timeout 300)
            set(serial TRUE)
        endif()
        if(NOT T_SCREEN)
            set(T_SCREEN 1280x1024)
        endif()
        if(NOT T_OWN_DISPLAY)
            set(command ${PROJECT_SOURCE_DIR}/cmake/xvfb-exec ${T_SCREEN} ${command})
        endif()
    elseif(T_LABEL STREQUAL "widgets")
        list(PREPEND environment QT_QPA_PLATFORM=offscreen)
    elseif(T_LABEL STREQUAL "package")
        set(timeout 300)
    elseif(T_LABEL STREQUAL "engine")
        set(timeout 300)
        set(serial TRUE)
        if(T_SOURCES)
            # No session bus: to reach one, libdbus would fork a helper out of a process
            # already running the engine's threads, and such a child can hang before it
            # starts the helper (seen under AddressSanitizer), taking the test with it.
            list(PREPEND environment QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox
                 DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/session-bus)
        endif()
        if(NOT T_SCREEN)
            set(T_SCREEN 1280x1024)
        endif()
        if(T_OWN_DISPLAY)
        elseif(CORV_XVFB_RUN)
            set(command ${CORV_XVFB_RUN} -a -s "-screen 0 ${T_SCREEN}x24" ${command})
        elseif(T_SOURCES)
            list(APPEND environment QT_QPA_PLATFORM=offscreen)
        else()
            message(STATUS "xvfb-run not found: ${T_NAME} is left out")
            return()
        endif()
    endif()
    if(T_TIMEOUT)
        set(timeout ${T_TIMEOUT})
    endif()

    add_test(NAME ${T_NAME} COMMAND ${command})
    set_tests_properties(${T_NAME} PROPERTIES
        LABELS ${T_LABEL} TIMEOUT ${timeout} RUN_SERIAL ${serial})
    if(environment)
        set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${environment}")
    endif()
    if(T_SKIP_RETURN_CODE)
        set_tests_properties(${T_NAME} PROPERTIES SKIP_RETURN_CODE ${T_SKIP_RETURN_CODE})
    endif()
    foreach(fixture SETUP REQUIRED)
        if(T_FIXTURES_${fixture})
            set_tests_properties(${T_NAME} PROPERTIES
                FIXTURES_${fixture} ${T_FIXTURES_${fixture}})
        endif()
    endforeach()
endfunction()
