# The main window as a whole: the command table against its menus and tool
# bar, the idle pass on the real window, the document state, shortcuts while
# a node is edited in place, hints and the close query's wiring.
add_executable(ShellTest ShellTest.cpp)
target_link_libraries(ShellTest PRIVATE karmola_main Qt6::Test)
add_test(NAME ShellTest COMMAND ShellTest)
set_tests_properties(ShellTest PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
