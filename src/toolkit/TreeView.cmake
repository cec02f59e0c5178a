# The tree view over the outline, its item model and the text codec.
add_library(treeview STATIC)
target_sources(treeview PRIVATE
  TreeView.h TreeView.cpp TreeViewBranches.cpp
  OutlineModel.h OutlineModel.cpp
  TreeViewDelegate.h TreeViewDelegate.cpp
  TextCodec.h TextCodec.cpp)
target_include_directories(treeview PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(treeview PUBLIC outline Qt6::Widgets)
