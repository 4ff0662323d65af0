# artshow --gallery of the shared packs and the whole corpus against ansilove.
add_executable(gallery_bench ${CMAKE_CURRENT_LIST_DIR}/gallery_bench.cpp)
target_link_libraries(gallery_bench PRIVATE artshow_lib)
target_compile_definitions(gallery_bench PRIVATE VORN_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  VORN_BINARY_DIR="${CMAKE_BINARY_DIR}")
add_dependencies(gallery_bench artshow)
