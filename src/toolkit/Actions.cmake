# Actions and their update cycle, menus and tool buttons bound to them,
# shortcut dispatch, hints and tooltips, the status bar and the message boxes.
add_library(toolkit STATIC)
target_sources(toolkit PRIVATE
  Action.h Action.cpp
  ActionLink.h ActionLink.cpp
  DesignFont.h
  FileDialog.h FileDialog.cpp
  ListBox.h ListBox.cpp
  Application.h Application.cpp
  MessageBoxes.h MessageBoxes.cpp
  ShortcutDispatcher.h ShortcutDispatcher.cpp
  StatusBar.h StatusBar.cpp
  TerminationSignals.h TerminationSignals.cpp
  WindowPlacement.h WindowPlacement.cpp)
target_include_directories(toolkit PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(toolkit PUBLIC Qt6::Widgets)
if(TARGET treeview)
  target_link_libraries(toolkit PUBLIC treeview)
endif()
