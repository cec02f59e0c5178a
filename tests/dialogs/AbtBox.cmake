# The About box and the read-me path.
add_executable(tst_abtbox tst_abtbox.cpp)
target_link_libraries(tst_abtbox PRIVATE abtbox Qt6::Widgets Qt6::Test)
add_test(NAME tst_abtbox COMMAND tst_abtbox)
set_tests_properties(tst_abtbox PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

# The same in the built program, in a real X server with real keys.
if(TARGET karmola)
  add_test(NAME e2e_about COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/about.sh $<TARGET_FILE:karmola>)
  set_tests_properties(e2e_about PROPERTIES TIMEOUT 120)
endif()
