# The print command on the real main window: the dialog answered as a user
# would, the pages on a recording surface or on a PDF file printer.
if(TARGET karmola_main)
  add_executable(tst_printcommands PrintCommandsTest.cpp FilesTestSupport.h)
  target_link_libraries(tst_printcommands PRIVATE karmola_main print prndlg Qt6::Test)
  add_test(NAME tst_printcommands COMMAND tst_printcommands)
  set_tests_properties(tst_printcommands PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                       TIMEOUT 120)
endif()
