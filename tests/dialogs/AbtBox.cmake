# The About box and the read-me path.
add_executable(tst_abtbox tst_abtbox.cpp)
target_link_libraries(tst_abtbox PRIVATE abtbox Qt6::Widgets Qt6::Test)
add_test(NAME tst_abtbox COMMAND tst_abtbox)
set_tests_properties(tst_abtbox PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
