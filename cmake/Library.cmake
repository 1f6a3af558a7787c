# corv_library(<name> <sources>... LINK <PUBLIC|PRIVATE libraries>...)
# One folder, one static library. The library publishes its own folder, and only that,
# to whatever links it: "files/textfiles.h" resolves only in a target that links
# corv_files (directly or through a library that links it publicly), so a missing
# link fails to compile instead of linking by luck.
function(corv_publish_folder target)
    get_filename_component(folder "${CMAKE_CURRENT_SOURCE_DIR}" NAME)
    set(root "${CMAKE_BINARY_DIR}/include/${target}")
    file(MAKE_DIRECTORY "${root}")
    file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}" "${root}/${folder}" SYMBOLIC)
    target_include_directories(${target} PUBLIC "${root}")
endfunction()

function(corv_library name)
    cmake_parse_arguments(PARSE_ARGV 1 L "" "" "LINK")
    add_library(${name} STATIC ${L_UNPARSED_ARGUMENTS})
    target_link_libraries(${name} ${L_LINK})
    corv_publish_folder(${name})
endfunction()
