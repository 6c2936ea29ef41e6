# Build helpers: one static library per source folder, one test program per test file group.

find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(NIM_CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(NIM_ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(NIM_MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(NIM_ARCHIVE REQUIRED IMPORTED_TARGET libarchive)
pkg_check_modules(NIM_DEFLATE IMPORTED_TARGET libdeflate)
# Only external/WIN links them (cmake/nim_layers.cmake).
pkg_check_modules(NIM_X11 REQUIRED IMPORTED_TARGET x11)
pkg_check_modules(NIM_GLX REQUIRED IMPORTED_TARGET gl glx)
pkg_check_modules(NIM_XRANDR REQUIRED IMPORTED_TARGET xrandr)
# The movie capture's JPEG frames (external/WIN), and the tests that decode them.
pkg_check_modules(NIM_JPEG REQUIRED IMPORTED_TARGET libjpeg)

# The LLVM linker links a test program several times faster than the default one, and every build links
# each test program with the whole project.
find_program(NIM_LLD ld.lld)
if(NIM_LLD)
    add_link_options(-fuse-ld=lld)
endif()

find_program(NIM_CCACHE ccache)
if(NIM_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER ${NIM_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${NIM_CCACHE})
endif()

# Warnings apply to our targets only; Debian's headers come in as system includes.
add_library(nim_warnings INTERFACE)
target_compile_options(nim_warnings INTERFACE -Wall -Wextra -Wshadow $<$<BOOL:${NIM_WERROR}>:-Werror>)

# Clang checks every access to a field marked with the lock that guards it (core/thread/UTL_mutex.h).
if(NIM_THREAD_SAFETY)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "NIM_THREAD_SAFETY needs clang (CC=clang CXX=clang++)")
    endif()
    target_compile_options(nim_warnings INTERFACE -Wthread-safety)
endif()

# Every function with a local array or address-taken local checks its stack guard before it returns: a
# smashed stack ends the program through the shell's handler (core/ui/hl_stack_guard.h) instead of running on.
add_compile_options(-fstack-protector-strong)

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

# A fuzzing build instruments every object for coverage and ASan+UBSan; the harnesses add libFuzzer's main.
if(NIM_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT NIM_SANITIZE STREQUAL "")
        message(FATAL_ERROR "NIM_FUZZ needs clang (CC=clang CXX=clang++) and no NIM_SANITIZE")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=address,undefined)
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
    # Built-in files are found through the program's own exported symbols, so every test exports them.
    set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
    add_test(NAME ${name} COMMAND ${name})
    if(NOT ARG_LABELS)
        set(ARG_LABELS unit)
    endif()
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}"
        ENVIRONMENT "NIM_SOURCE_DIR=${PROJECT_SOURCE_DIR};NIM_BINARY_DIR=${CMAKE_BINARY_DIR}")
    # Window tests share the one X server: its pointer, keyboard focus and top-level windows. Without one
    # they fail at once, saying what they need (tests/support/test_display.h).
    if("xvfb" IN_LIST ARG_LABELS)
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK x_display)
        target_link_libraries(${name} PRIVATE nim_test_display)
    endif()
    # Reports about other libraries' own locking that cannot be mended here are passed over, each with its
    # reason in the file; the options the run gives (test.sh's halt_on_error) are kept.
    if(NIM_SANITIZE STREQUAL "thread")
        set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT_MODIFICATION
            "TSAN_OPTIONS=string_append: suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp")
    endif()
endfunction()

# Every library of the project, for test programs: static linking takes only what a test uses.
add_library(nim_all_libs INTERFACE)

# nim_register_library(<target>): adds a library to nim_all_libs.
function(nim_register_library target)
    target_link_libraries(nim_all_libs INTERFACE ${target})
endfunction()

# nim_test_folder([RESOURCES <files...>]): one test program per "*_test.cpp" of the calling folder, named
# after the file. A test file names its CTest labels in a line "// labels: unit tsan" near its top (default
# unit). The sources "*_fixture.cpp" of the folder are compiled once into the static library
# <folder>_test_fixtures, which every test program of the folder links (they must hold no TEST() and no
# static registration, which a static library would drop); the built-in files given after RESOURCES are
# embedded into every test program of the folder (see nim_embed_resources).
function(nim_test_folder)
    cmake_parse_arguments(ARG "" "" "RESOURCES" ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_fixture.cpp)
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(fixtures "")
    if(helpers)
        set(fixtures ${folder}_test_fixtures)
        nim_test_library(${fixtures} SOURCES ${helpers} LINKS nim_all_libs)
    endif()
    foreach(test_file ${tests})
        get_filename_component(stem ${test_file} NAME_WE)
        file(STRINGS ${test_file} label_line REGEX "^// labels:" LIMIT_COUNT 1)
        set(labels unit)
        if(label_line)
            string(REGEX REPLACE "^// labels:[ ]*" "" labels "${label_line}")
            separate_arguments(labels)
        endif()
        nim_test(${folder}_${stem} SOURCES ${test_file} LINKS ${fixtures} nim_all_libs LABELS ${labels})
        if(ARG_RESOURCES)
            nim_embed_resources(${folder}_${stem} ${ARG_RESOURCES})
        endif()
    endforeach()
endfunction()

# nim_test_library(<target> SOURCES <files...> [LINKS <libs...>])
# A static library of test helpers shared by several test programs, so that each is compiled once per
# build. It links the test support (nim_test_main, GoogleTest) and what LINKS names, publicly, since the
# helpers' headers expose them to the tests.
function(nim_test_library target)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PRIVATE nim_warnings PUBLIC ${ARG_LINKS} nim_test_main)
endfunction()

# nim_embed_resources(<executable> <files...>)
# Makes each file a built-in file of the executable ("RESOURCE:<file name>"). Each file becomes a read-only
# object exporting "_binary_<name>_start", "_binary_<name>_end" and "_binary_<name>_size", where <name> is
# the file name with every character other than a letter or digit (so "." and "-") turned into "_". The
# objects are linked into the executable directly, not through a library, because nothing refers to the
# symbols at link time; the executable exports its symbols so that the lookup finds them at run time.
# File names must be unique within one executable. The object is rebuilt when its file changes. The
# program's own built-in files (nim_builtin_objects) have one object per build; other files get one object
# per folder that embeds them, made by the folder's target nim_resources_<folder>.
# Each object is made by one target only and reaches the executable on its link line, never as one of its
# sources: the Unix Makefiles give every target that lists a generated file among its sources its own copy
# of the command, and two copies running at once write the same object (tools/build_rules).
find_program(NIM_LD NAMES ld ld.bfd REQUIRED)
find_program(NIM_OBJCOPY NAMES objcopy REQUIRED)
function(nim_embed_resources target)
    foreach(file ${ARGN})
        get_filename_component(abs ${file} ABSOLUTE)
        get_property(object GLOBAL PROPERTY NIM_BUILTIN_OBJECT_${abs})
        get_property(maker GLOBAL PROPERTY NIM_BUILTIN_MAKER_${abs})
        if(NOT object)
            nim_folder_resource_object(${abs} object maker)
        endif()
        # A file embedded twice (a folder's files and the target's own) is linked once: a link line keeps
        # repeats, and a second copy of the object would define its symbols twice.
        get_target_property(linked ${target} LINK_LIBRARIES)
        if(NOT object IN_LIST linked)
            add_dependencies(${target} ${maker})
            target_link_libraries(${target} PRIVATE ${object})
        endif()
    endforeach()
    set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
endfunction()

# nim_folder_resource_object(<file> <object variable> <maker variable>): the object of a file that is not
# one of the program's built-in files, made once for the calling folder by its target nim_resources_<folder>.
function(nim_folder_resource_object abs object_var maker_var)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    string(MAKE_C_IDENTIFIER "nim_resources_${folder}" maker)
    if(NOT TARGET ${maker})
        add_custom_target(${maker})
    endif()
    get_filename_component(name ${abs} NAME)
    set(object ${CMAKE_CURRENT_BINARY_DIR}/resources/${name}.o)
    get_property(made DIRECTORY PROPERTY NIM_RESOURCE_OBJECT_${abs})
    if(NOT made)
        nim_resource_object(${abs} ${object})
        target_sources(${maker} PRIVATE ${object})
        set_property(DIRECTORY PROPERTY NIM_RESOURCE_OBJECT_${abs} ${object})
    endif()
    set(${object_var} ${object} PARENT_SCOPE)
    set(${maker_var} ${maker} PARENT_SCOPE)
endfunction()

# nim_resource_object(<file> <object>): the command that turns a file into its built-in object.
function(nim_resource_object abs object)
    get_filename_component(name ${abs} NAME)
    get_filename_component(dir ${abs} DIRECTORY)
    get_filename_component(out_dir ${object} DIRECTORY)
    file(MAKE_DIRECTORY ${out_dir})
    # ld names the symbols after the input path as given, so it runs in the file's own folder.
    add_custom_command(OUTPUT ${object}
        COMMAND ${NIM_LD} -r -b binary -z noexecstack -o ${object} ${name}
        COMMAND ${NIM_OBJCOPY} --rename-section .data=.rodata,alloc,load,readonly,data,contents ${object}
        WORKING_DIRECTORY ${dir}
        DEPENDS ${abs}
        COMMENT "Embedding ${name}"
        VERBATIM)
    set_source_files_properties(${object} PROPERTIES EXTERNAL_OBJECT ON GENERATED ON)
endfunction()

# nim_builtin_objects(FONTS <files...> OTHERS <files...>): call once, in the top-level CMakeLists.txt.
# Makes the object of each of the program's built-in files once per build, for nim_embed_resources: the
# fonts' objects make up the shared library nim_builtin_fonts, which the test programs that draw text link
# (nim_link_builtin_fonts) instead of each carrying a copy of the fonts; the target nim_builtin_objects
# makes the others.
function(nim_builtin_objects)
    cmake_parse_arguments(ARG "" "" "FONTS;OTHERS" ${ARGN})
    set(font_objects "")
    add_custom_target(nim_builtin_objects)
    foreach(file ${ARG_FONTS} ${ARG_OTHERS})
        get_filename_component(abs ${file} ABSOLUTE)
        get_filename_component(name ${abs} NAME)
        set(object ${CMAKE_BINARY_DIR}/resources/objects/${name}.o)
        nim_resource_object(${abs} ${object})
        set_property(GLOBAL PROPERTY NIM_BUILTIN_OBJECT_${abs} ${object})
        if(file IN_LIST ARG_FONTS)
            list(APPEND font_objects ${object})
            set_property(GLOBAL PROPERTY NIM_BUILTIN_MAKER_${abs} nim_builtin_fonts)
        else()
            target_sources(nim_builtin_objects PRIVATE ${object})
            set_property(GLOBAL PROPERTY NIM_BUILTIN_MAKER_${abs} nim_builtin_objects)
        endif()
    endforeach()
    add_library(nim_builtin_fonts SHARED ${font_objects})
    set_target_properties(nim_builtin_fonts PROPERTIES LINKER_LANGUAGE C
        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/lib)
endfunction()

# nim_link_builtin_fonts(<executables...>): the built-in fonts reach each program through the shared
# library nim_builtin_fonts, whose exported symbols the lookup of built-in files finds like the program's
# own. Nothing refers to them at link time, so the library is kept against the linker's --as-needed.
function(nim_link_builtin_fonts)
    foreach(target ${ARGN})
        target_link_libraries(${target} PRIVATE "-Wl,--push-state,--no-as-needed" nim_builtin_fonts
            "-Wl,--pop-state")
    endforeach()
endfunction()

# nim_builtin_font(<list variable> <system font file> <built-in name>)
# Copies a font of the system's font packages into the build folder under its built-in name (the copy is
# renewed when the system file changes) and appends the copy to the list, for nim_embed_resources.
function(nim_builtin_font list_var source name)
    if(NOT EXISTS ${source})
        message(FATAL_ERROR "${source} is missing: install the font packages (scripts/deps.sh)")
    endif()
    set(copy ${CMAKE_BINARY_DIR}/resources/fonts/${name})
    configure_file(${source} ${copy} COPYONLY)
    set(${list_var} ${${list_var}} ${copy} PARENT_SCOPE)
endfunction()
