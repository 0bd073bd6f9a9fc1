# One static library per source folder. Sources are picked up by glob so a new file needs
# no edit here; main.cpp files are left to the executables. Subfolders are libraries of their
# own (or not part of this one).
#
# Layers: a library sees the headers of its own folder and of the libraries it links, and no
# others. Each library's headers are offered under build/include/<library>/<folder>/ as links
# to the sources, and that root is the library's only public include folder, so an include of
# a header from a layer above (one the library does not link) fails to build.
function(dadodez_folder_library name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
         ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
    if(NOT sources)
        set(placeholder ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
        file(WRITE ${placeholder} "// ${name} has no sources yet\n")
        set(sources ${placeholder})
    endif()
    add_library(${name} STATIC ${sources})

    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    set(root ${CMAKE_BINARY_DIR}/include/${name})
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${root}/${folder})
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    foreach(header IN LISTS headers)
        get_filename_component(file ${header} NAME)
        file(CREATE_LINK ${header} ${root}/${folder}/${file} SYMBOLIC)
    endforeach()
    target_include_directories(${name} PUBLIC ${root})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# Every library of the project, so that tests and benchmarks can link whatever they touch.
function(dadodez_register_lib name)
    set_property(GLOBAL APPEND PROPERTY DADODEZ_ALL_LIBS ${name})
endfunction()
