# corv_add_engine_test(<name> <sources>... LIBS <libraries>...)
# A Qt Test executable that runs a real Qt WebEngine: labelled "engine", run one at a
# time under a virtual X server, with the sandbox off (the tests run as root).
find_package(Qt6 REQUIRED COMPONENTS Test)
find_program(XVFB_RUN xvfb-run)

function(corv_add_engine_test name)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "LIBS")
    add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
    set(environment "QTWEBENGINE_CHROMIUM_FLAGS=--no-sandbox")
    if(XVFB_RUN)
        add_test(NAME ${name}
                 COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:${name}>)
    else()
        # Without a virtual X server the engine still loads pages off screen.
        add_test(NAME ${name} COMMAND ${name})
        list(APPEND environment "QT_QPA_PLATFORM=offscreen")
    endif()
    set_tests_properties(${name} PROPERTIES
        LABELS engine
        RUN_SERIAL TRUE
        TIMEOUT 300
        ENVIRONMENT "${environment}")
endfunction()
