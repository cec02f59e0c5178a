# Grow an outline, rename, save through the save dialog, start anew, open the
# file again and close with unsaved changes: real keys in a real X server.
if(TARGET karmola)
  add_test(NAME e2e_files COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/files.sh $<TARGET_FILE:karmola>)
  set_tests_properties(e2e_files PROPERTIES TIMEOUT 180)
endif()
