# Build helpers: one static library per source folder, one test program per test file group.

find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(NIM_CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(NIM_ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(NIM_MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(NIM_ARCHIVE REQUIRED IMPORTED_TARGET libarchive)
pkg_check_modules(NIM_DEFLATE IMPORTED_TARGET libdeflate)

find_program(NIM_CCACHE ccache)
if(NIM_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER ${NIM_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${NIM_CCACHE})
endif()

# Warnings apply to our targets only; Debian's headers come in as system includes.
add_library(nim_warnings INTERFACE)
target_compile_options(nim_warnings INTERFACE -Wall -Wextra -Wshadow $<$<BOOL:${NIM_WERROR}>:-Werror>)

# Sanitizers are global so that every object of a sanitizer build agrees.
if(NIM_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
elseif(NIM_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=thread)
elseif(NOT NIM_SANITIZE STREQUAL "")
    message(FATAL_ERROR "NIM_SANITIZE must be empty, address or thread")
endif()

# Assertions stay on in every build that runs tests.
string(REPLACE "-DNDEBUG" "" CMAKE_CXX_FLAGS_RELEASE "${CMAKE_CXX_FLAGS_RELEASE}")
string(REPLACE "-DNDEBUG" "" CMAKE_CXX_FLAGS_RELWITHDEBINFO "${CMAKE_CXX_FLAGS_RELWITHDEBINFO}")

# nim_library(<target> [LINKS <libs...>] [PUBLIC_LINKS <libs...>])
# Builds every .cpp of the calling folder into one static library.
function(nim_library target)
    cmake_parse_arguments(ARG "" "" "LINKS;PUBLIC_LINKS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        # A folder whose code has not been written yet still yields a library, so that links resolve.
        set(sources ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
        file(WRITE ${sources} "")
    endif()
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PRIVATE nim_warnings ${ARG_LINKS} PUBLIC ${ARG_PUBLIC_LINKS})
    # The runtime core's libraries call each other in chains longer than two (ui -> files -> memory), so
    # the linker needs their group repeated more often than CMake's default of twice.
    set_target_properties(${target} PROPERTIES LINK_INTERFACE_MULTIPLICITY 4)
    nim_register_library(${target})
endfunction()

# nim_test(<name> SOURCES <files...> [LINKS <libs...>] [LABELS <labels...>])
# One GoogleTest program registered with CTest under the given labels
# (unit, net, xvfb; tsan marks the tests that also run in the ThreadSanitizer build).
function(nim_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(${name} PRIVATE nim_warnings ${ARG_LINKS} nim_test_main GTest::gtest Threads::Threads)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    add_test(NAME ${name} COMMAND ${name})
    if(NOT ARG_LABELS)
        set(ARG_LABELS unit)
    endif()
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}"
        ENVIRONMENT "NIM_SOURCE_DIR=${PROJECT_SOURCE_DIR};NIM_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()

# Every library of the project, for test programs: static linking takes only what a test uses.
add_library(nim_all_libs INTERFACE)

# nim_register_library(<target>): adds a library to nim_all_libs.
function(nim_register_library target)
    target_link_libraries(nim_all_libs INTERFACE ${target})
endfunction()

# nim_test_folder(): one test program per "*_test.cpp" of the calling folder, named after the file.
# A test file names its CTest labels in a line "// labels: unit tsan" near its top (default unit).
# Sources "*_fixture.cpp" of the folder are linked into every test program of the folder.
function(nim_test_folder)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_fixture.cpp)
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    foreach(test_file ${tests})
        get_filename_component(stem ${test_file} NAME_WE)
        file(STRINGS ${test_file} label_line REGEX "^// labels:" LIMIT_COUNT 1)
        set(labels unit)
        if(label_line)
            string(REGEX REPLACE "^// labels:[ ]*" "" labels "${label_line}")
            separate_arguments(labels)
        endif()
        nim_test(${folder}_${stem} SOURCES ${test_file} ${helpers} LINKS nim_all_libs LABELS ${labels})
    endforeach()
endfunction()
