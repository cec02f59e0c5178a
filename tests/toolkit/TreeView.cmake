# The tree view, its item model and the text codec; widget tests run on the
# offscreen platform.
foreach(name tst_textcodec tst_treeview_model tst_treeview)
  add_executable(${name} ${name}.cpp)
  target_link_libraries(${name} PRIVATE treeview Qt6::Test)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endforeach()
