# The cost of bench's per-frame recording (one clock reading, one record stored).
add_executable(bench_record ${CMAKE_CURRENT_LIST_DIR}/bench_record.cpp)
target_link_libraries(bench_record PRIVATE pelvaro_engine benchmark::benchmark)
