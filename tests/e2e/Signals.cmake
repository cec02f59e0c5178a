# SIGTERM, SIGINT and SIGHUP ask about unsaved changes first, as the close
# box does.
if(TARGET karmola)
  add_test(NAME e2e_signals COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/signals.sh $<TARGET_FILE:karmola>)
  set_tests_properties(e2e_signals PROPERTIES TIMEOUT 180)
endif()
