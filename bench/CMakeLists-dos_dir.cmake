# The DOS view of a large directory: listing with aliases, and name resolution.
add_executable(dos_dir_bench ${CMAKE_CURRENT_LIST_DIR}/dos_dir_bench.cpp)
target_link_libraries(dos_dir_bench PRIVATE pc)
