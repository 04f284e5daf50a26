# The frame pipeline on the "1000 Objects" layout, flat and Gouraud.
add_executable(bench_render ${CMAKE_CURRENT_SOURCE_DIR}/bench_render.cpp)
target_link_libraries(bench_render PRIVATE pelvaro_engine benchmark::benchmark_main)
