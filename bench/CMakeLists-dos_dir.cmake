# Directories at scale: the DOS view in process, and the built programs beside many files.
add_executable(dos_dir_bench ${CMAKE_CURRENT_LIST_DIR}/dos_dir_bench.cpp)
target_link_libraries(dos_dir_bench PRIVATE pc)
target_compile_definitions(dos_dir_bench PRIVATE VORN_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(dos_dir_bench formrun artshow)
