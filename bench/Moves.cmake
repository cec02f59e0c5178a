# Moves and full expand / collapse in the running main window, each against
# its baseline in the same run.
if(TARGET karmola_main)
  add_executable(bench_moves moves/MovesBench.cpp)
  target_link_libraries(bench_moves PRIVATE karmola_main benchmark::benchmark)
  target_include_directories(bench_moves PRIVATE ${CMAKE_CURRENT_LIST_DIR})
endif()
