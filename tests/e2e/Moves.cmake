# A level down through the lower-level node dialog with real keys: the
# dialog's OK waits for a chosen line, Down and Enter move the node, Escape
# leaves everything as it was.
if(TARGET karmola)
  add_test(NAME e2e_moves COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/moves.sh $<TARGET_FILE:karmola>)
  set_tests_properties(e2e_moves PROPERTIES TIMEOUT 180)
endif()
