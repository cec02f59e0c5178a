# The lower-level node dialog.
add_library(selnode STATIC)
target_sources(selnode PRIVATE SelNode.h SelNode.cpp)
target_include_directories(selnode PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(selnode PUBLIC outline toolkit treeview Qt6::Widgets)
