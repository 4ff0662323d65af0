# Key-to-answer times and CPU of the built programs in a pseudo-terminal.
add_executable(key_bench ${CMAKE_CURRENT_LIST_DIR}/key_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/pty_spawn.cpp)
target_compile_definitions(key_bench PRIVATE VORN_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VORN_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(key_bench artshow formrun)
