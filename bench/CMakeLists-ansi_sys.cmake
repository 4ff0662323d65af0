# The DOS ANSI console driver: art through it, one byte per call of DOS output.
add_executable(ansi_sys_bench ${CMAKE_CURRENT_LIST_DIR}/ansi_sys_bench.cpp)
target_link_libraries(ansi_sys_bench PRIVATE formrun_lib)
target_compile_definitions(ansi_sys_bench PRIVATE VORN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
