# The tree view mirroring bulk expand and collapse, against the outline alone
# and against Qt's own bulk operations, in the same run.
if(TARGET treeview)
  add_executable(bench_treeview ${CMAKE_CURRENT_LIST_DIR}/treeview/TreeViewBench.cpp)
  target_link_libraries(bench_treeview PRIVATE treeview benchmark::benchmark Qt6::Widgets)
endif()
