add_executable(tst_selnode SelNodeTest.cpp)
target_link_libraries(tst_selnode PRIVATE selnode Qt6::Test)
add_test(NAME tst_selnode COMMAND tst_selnode)
set_tests_properties(tst_selnode PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
