# FORMRUN's console device: art through the ANSI console driver, one byte per call.
add_executable(console_device_bench ${CMAKE_CURRENT_LIST_DIR}/console_device_bench.cpp)
target_link_libraries(console_device_bench PRIVATE formrun_lib)
target_compile_definitions(console_device_bench PRIVATE VORN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
