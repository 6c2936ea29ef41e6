# The layers of the build, lowest first. A target links only targets of lower layers; targets named on
# one line are peers and do not link each other. Executables (the programs, the test programs, the
# benchmarks and the fuzz harnesses) sit above every layer; libraries from outside the project have no
# layer; the benchmarks' preload library (swap_clock), which nothing links, sits on the top line. The test
# "layers_check" reads the link graph that nim_check_layers() writes and fails on any link that does not go
# down and on any cycle (tools/layers/check_layers.py). It reads the includes of every library's files as
# well: a file may include files of its own library and of lower layers, never of a peer or a higher layer.
#
# The platform shell sits on top of the UI: its window delegates offer every pointer event to the GUI
# toolkit core's dispatcher first, so the shell calls down into the toolkit, and the toolkit uses the legacy
# widgets directly, so they lie below both. No widget includes the shell: what a widget asks of it is a hook
# that the shell installs at start-up.
set(NIM_LAYERS
    "nim_warnings nim_builtin_objects nim_builtin_fonts nim_resources_tests_files nim_resources_tests_ogl"
    "core_types"
    "core_memory"
    "core_thread"
    "core_files"
    "core_algo"
    "core_sockets"
    "core_installer"
    "core_engine"
    "core_tex"
    "core_ogl external_win core_reflection"
    "core_legacy_widgets"
    "core_gui"
    "core_ui"
    "app_installer"
    "nim_test_display"
    "nim_all_libs nim_test_main swap_clock gui_gallery"
    "ui_fake_gtk nim_gtk_stub_3 nim_gtk_stub_2 win_test_fixtures engine_test_fixtures bench_window fuzz_support"
    "nim_test_x algo_test_fixtures app_test_fixtures ogl_test_fixtures tex_test_fixtures thread_test_fixtures ui_test_fixtures"
    "gui_test_fixtures"
    "app_test_window_wizard")

# The install engine runs without a display: the targets of NIM_HEADLESS must never reach a target of
# NIM_WINDOWED (the shell, the widgets, the GL and texture layers, the window, X11 and GL themselves),
# neither through their links, transitively, nor through an include of one of a library's files. A name
# that is not a target of this build is skipped.
set(NIM_HEADLESS core_engine nimbrel-engine)
set(NIM_WINDOWED core_tex core_ogl external_win core_legacy_widgets core_gui core_ui PkgConfig::NIM_X11
    PkgConfig::NIM_GLX)

# Every target defined in `dir` and the folders below it.
function(nim_collect_targets dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdir ${subdirs})
        nim_collect_targets(${subdir} below)
        list(APPEND targets ${below})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The lines "source <target> <file>" of the target's C and C++ files in the source tree (generated files
# are left out), the paths relative to the source root.
function(nim_source_lines target out)
    get_target_property(dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(lines "")
    foreach(source ${sources})
        if(source MATCHES "\\$<" OR NOT source MATCHES "\\.(c|cc|cpp|h|hpp)$")
            continue()
        endif()
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
        file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
        string(FIND "${path}/" "${CMAKE_BINARY_DIR}/" in_build)
        if(NOT relative MATCHES "^\\.\\./" AND NOT in_build EQUAL 0)
            string(APPEND lines "source ${target} ${relative}\n")
        endif()
    endforeach()
    set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# The lines "headless <target>" and "windowed <target>" of the names of NIM_HEADLESS and NIM_WINDOWED that
# are targets here.
function(nim_headless_lines out)
    set(lines "")
    foreach(kind HEADLESS WINDOWED)
        string(TOLOWER ${kind} word)
        foreach(name ${NIM_${kind}})
            if(TARGET ${name})
                string(APPEND lines "${word} ${name}\n")
            endif()
        endforeach()
    endforeach()
    set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# nim_check_layers(): call once, at the end of the top-level CMakeLists.txt. Writes
# <build>/nim_link_graph.txt (lines "layer <rank> <target>" and "target <name> <type> <link>|<link>|...",
# the links being what the target says it links, evaluated at generation time; "root <source root>",
# "folder <library> <folder>" for every library with sources of its own, "source <target> <file>",
# "headless <target>" and "windowed <target>", paths relative to the source root; "archive <library>
# <file>" for every static library and "nm <program>") and registers the tests that check it.
function(nim_check_layers)
    set(content "root ${PROJECT_SOURCE_DIR}\n")
    set(rank 0)
    foreach(line ${NIM_LAYERS})
        separate_arguments(peers UNIX_COMMAND "${line}")
        foreach(peer ${peers})
            string(APPEND content "layer ${rank} ${peer}\n")
        endforeach()
        math(EXPR rank "${rank} + 1")
    endforeach()
    nim_collect_targets(${PROJECT_SOURCE_DIR} targets)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        set(links "$<TARGET_PROPERTY:${target},INTERFACE_LINK_LIBRARIES>")
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            set(links "$<TARGET_PROPERTY:${target},LINK_LIBRARIES>;${links}")
        endif()
        string(APPEND content "target ${target} ${type} $<JOIN:${links},|>\n")
        if(type STREQUAL "STATIC_LIBRARY")
            string(APPEND content "archive ${target} $<TARGET_FILE:${target}>\n")
        endif()
        set(sources "")
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            nim_source_lines(${target} sources)
            string(APPEND content "${sources}")
        endif()
        # A library owns its folder only through C or C++ sources of its own there: the built-in files'
        # library holds objects made in the build folder, and owns no folder of the tree.
        if(type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$" AND NOT sources STREQUAL "")
            get_target_property(dir ${target} SOURCE_DIR)
            file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${dir})
            if(folder STREQUAL "")
                set(folder .)
            endif()
            string(APPEND content "folder ${target} ${folder}\n")
        endif()
    endforeach()
    nim_headless_lines(headless)
    string(APPEND content "${headless}")
    if(CMAKE_NM)
        string(APPEND content "nm ${CMAKE_NM}\n")
    endif()
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/nim_link_graph.txt CONTENT "${content}")

    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    set(checker ${PROJECT_SOURCE_DIR}/tools/layers/check_layers.py)
    add_test(NAME layers_check COMMAND ${Python3_EXECUTABLE} ${checker} ${CMAKE_BINARY_DIR}/nim_link_graph.txt)
    add_test(NAME layers_check_self_test
        COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/layers/check_layers_test.py)
    set_tests_properties(layers_check layers_check_self_test PROPERTIES LABELS unit)
endfunction()
