# A session through every window of the program: typed file names reach
# exactly that file, and after each window closes the keys reach the tree.
if(TARGET karmola)
  add_test(NAME e2e_dialogs COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/dialogs.sh $<TARGET_FILE:karmola>)
  set_tests_properties(e2e_dialogs PROPERTIES TIMEOUT 300)
endif()
