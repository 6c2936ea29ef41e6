# The layers of the build, lowest first. A target links only targets of lower layers; targets named on
# one line are peers and do not link each other. Executables (the programs, the test programs, the
# benchmarks and the fuzz harnesses) sit above every layer; libraries from outside the project have no
# layer; the benchmarks' preload library (swap_clock), which nothing links, sits on the top line. The test
# "layers_check" reads the link graph that nim_check_layers() writes and fails on any link that does not go
# down and on any cycle (tools/layers/check_layers.py).
#
# The platform shell sits on top of the UI: its window delegates offer every pointer event to the GUI
# toolkit core's dispatcher first, so the shell calls down into the toolkit, and the toolkit uses the legacy
# widgets directly, so they lie below both. No widget includes the shell: what a widget asks of it is a hook
# that the shell installs at start-up.
set(NIM_LAYERS
    "nim_warnings"
    "core_types"
    "core_memory"
    "core_thread"
    "core_files"
    "core_sockets"
    "core_installer"
    "core_tex"
    "core_ogl external_win"
    "core_ui_legacy"
    "core_gui"
    "core_ui"
    "app_installer"
    "nim_all_libs nim_test_main swap_clock"
    "nim_test_x")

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

# nim_check_layers(): call once, at the end of the top-level CMakeLists.txt. Writes
# <build>/nim_link_graph.txt (lines "layer <rank> <target>" and "target <name> <type> <link>|<link>|...",
# the links being what the target says it links, evaluated at generation time) and registers the tests
# that check it.
function(nim_check_layers)
    set(content "")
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
    endforeach()
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/nim_link_graph.txt CONTENT "${content}")

    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    set(checker ${PROJECT_SOURCE_DIR}/tools/layers/check_layers.py)
    add_test(NAME layers_check COMMAND ${Python3_EXECUTABLE} ${checker} ${CMAKE_BINARY_DIR}/nim_link_graph.txt)
    add_test(NAME layers_check_self_test
        COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/layers/check_layers_test.py)
    set_tests_properties(layers_check layers_check_self_test PROPERTIES LABELS unit)
endfunction()
