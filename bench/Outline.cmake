# The outline core: load, save, the absolute-index loop and memory per node,
# each against a baseline measured in the same run.
add_executable(bench_outline outline/OutlineBench.cpp outline/GeneratedOutline.cpp)
target_link_libraries(bench_outline PRIVATE outline benchmark::benchmark)
