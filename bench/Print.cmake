# Printing an outline to a PDF file printer: linear in the outline's size,
# and against drawing the same laid-out lines straight with QPainter.
if(TARGET print)
  add_executable(bench_print print/PrintBench.cpp)
  target_link_libraries(bench_print PRIVATE print benchmark::benchmark Qt6::Widgets Qt6::PrintSupport)
  target_include_directories(bench_print PRIVATE ${CMAKE_CURRENT_LIST_DIR})
endif()
