# The shell with a real mouse and keyboard: a tool button click, the context
# menu under the right button, a shortcut disabled by its update doing
# nothing, the close query's confirmation box answered with Esc and with Tab
# and Enter.
if(TARGET karmola)
  add_test(NAME e2e_shell COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/shell.sh $<TARGET_FILE:karmola>)
  set_tests_properties(e2e_shell PROPERTIES TIMEOUT 120)
endif()
