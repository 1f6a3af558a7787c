# Instrumented builds. CORVALENT_SANITIZE: AddressSanitizer (with LeakSanitizer) and
# UndefinedBehaviorSanitizer on everything, any report fatal. CORVALENT_FUZZ: clang's
# libFuzzer targets in fuzz/, with the code they reach instrumented for coverage.
option(CORVALENT_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(CORVALENT_FUZZ "Build the libFuzzer targets (clang only)" OFF)

set(_corv_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all
                     -fno-omit-frame-pointer)
if(CORVALENT_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "CORVALENT_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link ${_corv_sanitizers})
    add_link_options(-fsanitize=address,undefined)
elseif(CORVALENT_SANITIZE)
    add_compile_options(${_corv_sanitizers})
    add_link_options(-fsanitize=address,undefined)
    if(CORVALENT_FRONTEND STREQUAL "gtk")
        # GTK's link flags export every symbol of the program (--export-dynamic), so the
        # engine's libraries, built without RTTI, would call our instrumented copies of the
        # standard library's inline functions (a shared_ptr's release), whose vptr check then
        # fails on the engine's objects. Hidden, they keep calling their own copies.
        add_compile_options(-fvisibility-inlines-hidden)
    endif()
endif()
