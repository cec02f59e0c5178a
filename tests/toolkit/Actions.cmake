# Actions, their update cycle, shortcut dispatch, hints and the message
# boxes, on small windows of their own (no main window needed).
foreach(name ActionTest UpdateCycleTest ShortcutDispatcherTest MessageBoxesTest FileDialogTest TerminationSignalsTest)
  add_executable(${name} ${name}.cpp)
  target_link_libraries(${name} PRIVATE toolkit Qt6::Test)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endforeach()
