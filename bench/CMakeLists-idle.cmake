# A small program on the terminal host: stand-in for the idle benchmark and
# the subject of the host's own end-to-end tests.
add_executable(idle_probe ${CMAKE_CURRENT_LIST_DIR}/idle_probe.cpp)
target_link_libraries(idle_probe PRIVATE host)
if(TARGET e2e_tests)
  add_dependencies(e2e_tests idle_probe)
endif()

# CPU cost of a program waiting for a key, through the tmux harness.
add_executable(idle_bench ${CMAKE_CURRENT_LIST_DIR}/idle_bench.cpp ${CMAKE_SOURCE_DIR}/tests/e2e/tmux.cpp)
target_link_libraries(idle_bench PRIVATE test_support)
target_compile_definitions(idle_bench PRIVATE VORN_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(idle_bench idle_probe)

