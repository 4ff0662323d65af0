# Terminal host: its renderer tests read the output back through libvterm.
find_library(VTERM_LIBRARY vterm)
if(TARGET pc_tests AND VTERM_LIBRARY)
  target_link_libraries(pc_tests PRIVATE ${VTERM_LIBRARY})
  target_compile_definitions(pc_tests PRIVATE VORN_HAVE_VTERM=1)
endif()
