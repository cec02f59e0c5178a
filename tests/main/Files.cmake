# The file and node editing commands: their rules without a window, and the
# commands on the real main window with Qt's own dialogs (offscreen).
foreach(test CommandRulesTest FileCommandsTest OpenCloseTest EditCommandsTest)
  add_executable(${test} ${test}.cpp FilesTestSupport.h DocumentFixture.h)
  target_link_libraries(${test} PRIVATE karmola_main Qt6::Test)
  add_test(NAME ${test} COMMAND ${test})
  set_tests_properties(${test} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
endforeach()
