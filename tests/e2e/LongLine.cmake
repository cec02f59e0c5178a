# Files of one 200 MB line opened, grown and saved with real keys.
if(TARGET karmola)
  add_test(NAME e2e_longline COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/longline.sh $<TARGET_FILE:karmola>)
  set_tests_properties(e2e_longline PROPERTIES TIMEOUT 600)
endif()
