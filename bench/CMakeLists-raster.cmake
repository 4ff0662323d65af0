# The VGA rasterizer's frames per second, and `artshow --png` against ansilove.
add_executable(raster_bench ${CMAKE_CURRENT_LIST_DIR}/raster_bench.cpp)
target_link_libraries(raster_bench PRIVATE host host_png)
target_compile_definitions(raster_bench PRIVATE VORN_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  VORN_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(raster_bench artshow formrun)
