# The main window as a whole: the command table against its menus and tool
# bar (ShellLayoutTest), and the idle pass on the real window, the document
# state, shortcuts while a node is edited in place, hints and the close
# query's wiring (ShellTest).
foreach(test ShellLayoutTest ShellTest)
  add_executable(${test} ${test}.cpp ShellTestSupport.h)
  target_link_libraries(${test} PRIVATE karmola_main Qt6::Test)
  add_test(NAME ${test} COMMAND ${test})
  set_tests_properties(${test} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
endforeach()
