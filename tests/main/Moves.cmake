# The move and view commands: their rules on the outline alone, and the
# commands in the main window.
add_executable(tst_moverules MoveRulesTest.cpp OutlineShape.h)
target_link_libraries(tst_moverules PRIVATE outline Qt6::Test)
add_test(NAME tst_moverules COMMAND tst_moverules)

if(TARGET karmola_main)
  add_executable(tst_movecommands MoveCommandsTest.cpp OutlineShape.h)
  target_link_libraries(tst_movecommands PRIVATE karmola_main Qt6::Test)
  add_test(NAME tst_movecommands COMMAND tst_movecommands)
  set_tests_properties(tst_movecommands PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endif()
