# One static library per source folder. Sources are picked up by glob so a new file needs
# no edit here; main.cpp files are left to the executables. FOLDERS names subfolders whose
# sources make the library instead of the folder's own (folders that use one another).
function(dadodez_folder_library name)
    cmake_parse_arguments(ARG "" "" "DEPS;FOLDERS" ${ARGN})
    set(patterns)
    if(NOT ARG_FOLDERS)
        set(ARG_FOLDERS .)
    endif()
    foreach(folder IN LISTS ARG_FOLDERS)
        list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.h
             ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.qrc)
    endforeach()
    file(GLOB sources CONFIGURE_DEPENDS ${patterns})
    list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
    if(NOT sources)
        set(placeholder ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
        file(WRITE ${placeholder} "// ${name} has no sources yet\n")
        set(sources ${placeholder})
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# Every library of the project, so that tests and benchmarks can link whatever they touch.
function(dadodez_register_lib name)
    set_property(GLOBAL APPEND PROPERTY DADODEZ_ALL_LIBS ${name})
endfunction()
