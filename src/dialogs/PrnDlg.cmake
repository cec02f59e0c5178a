# The print dialog.
add_library(prndlg STATIC)
target_sources(prndlg PRIVATE PrnDlg.h PrnDlg.cpp)
target_include_directories(prndlg PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(prndlg PUBLIC print toolkit Qt6::Widgets)
