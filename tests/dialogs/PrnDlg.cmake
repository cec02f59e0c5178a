add_executable(tst_prndlg PrnDlgTest.cpp)
target_link_libraries(tst_prndlg PRIVATE prndlg Qt6::Test)
add_test(NAME tst_prndlg COMMAND tst_prndlg)
set_tests_properties(tst_prndlg PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
