# The built artshow in a pseudo-terminal against libvterm on the same bytes.
if(VTERM_FOUND)
  add_executable(program_bench ${CMAKE_CURRENT_LIST_DIR}/program_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/program_run.cpp)
  target_link_libraries(program_bench PRIVATE pc PkgConfig::VTERM)
  target_compile_definitions(program_bench PRIVATE VORN_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VORN_BINARY_DIR="${CMAKE_BINARY_DIR}")
  add_dependencies(program_bench artshow)
endif()
