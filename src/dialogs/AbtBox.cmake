# The About box and the read-me path.
add_library(abtbox STATIC)
target_sources(abtbox PRIVATE
  AbtBox.h AbtBox.cpp
  ReadMe.h ReadMe.cpp)
target_include_directories(abtbox PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(abtbox PUBLIC toolkit Qt6::Widgets karmola_resources)
