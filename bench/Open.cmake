# Opening a 1,000,000-node outline through the main window, against the
# outline reader alone; and reaching its last node.
if(TARGET karmola_main)
  add_executable(bench_open open/OpenBench.cpp)
  target_link_libraries(bench_open PRIVATE karmola_main benchmark::benchmark Qt6::Widgets)
endif()
