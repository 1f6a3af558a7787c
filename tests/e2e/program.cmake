# The end-to-end program, shared by the end-to-end and the package tests: made by the
# first of them to include this.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(CORVALENT_E2E_PORT 18765 CACHE STRING
    "Loopback port of the service home address of the end-to-end build")

set(e2e_build ${CMAKE_BINARY_DIR}/e2e-build)
if(TARGET corvalent_e2e OR TARGET corvalent_e2e_build)
    return()
endif()
if(CORVALENT_FRONTEND STREQUAL "gtk")
    corv_add_program(corvalent_e2e ${e2e_build} "http://127.0.0.1:${CORVALENT_E2E_PORT}")
else()
    include(ExternalProject)
    ExternalProject_Add(corvalent_e2e_build
        SOURCE_DIR ${PROJECT_SOURCE_DIR}
        BINARY_DIR ${e2e_build}
        CMAKE_GENERATOR ${CMAKE_GENERATOR}
        CMAKE_ARGS
            -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
            -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
            -DCORVALENT_SERVICE_HOME=http://127.0.0.1:${CORVALENT_E2E_PORT}
            -DBUILD_TESTING=OFF
            -DCORVALENT_BUILD_BENCH=OFF
            -DCORVALENT_FRONTEND=qt
            -DCORVALENT_PACKAGE=ON
            -DCMAKE_INSTALL_PREFIX=/usr
        BUILD_COMMAND ${CMAKE_COMMAND} --build ${e2e_build} --target corvalent
        BUILD_BYPRODUCTS ${e2e_build}/corvalent ${e2e_build}/help.html
        INSTALL_COMMAND ""
        # The sources are this project's own: let the sub-build see every change.
        BUILD_ALWAYS TRUE
        USES_TERMINAL_CONFIGURE TRUE
        USES_TERMINAL_BUILD TRUE)
endif()
