# The ANSI renderer against libvterm's screen layer, and its real-time pacing.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(VTERM QUIET IMPORTED_TARGET vterm)
endif()
if(VTERM_FOUND)
  # program_bench: the built artshow in a pseudo-terminal on the same bytes.
  foreach(b render_bench program_bench)
    add_executable(${b} ${CMAKE_CURRENT_LIST_DIR}/${b}.cpp ${CMAKE_CURRENT_LIST_DIR}/program_run.cpp
      ${CMAKE_CURRENT_LIST_DIR}/pty_spawn.cpp)
    target_link_libraries(${b} PRIVATE artshow_lib PkgConfig::VTERM)
    target_compile_definitions(${b} PRIVATE VORN_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VORN_BINARY_DIR="${CMAKE_BINARY_DIR}")
    add_dependencies(${b} artshow)
  endforeach()
else()
  message(STATUS "render_bench skipped: libvterm (pkg-config vterm) not found")
endif()
