# Draw on a headless context, and the model's work per frame around Render and
# Draw (animation paths, rate bookkeeping).
add_executable(bench_draw ${CMAKE_CURRENT_SOURCE_DIR}/bench_draw.cpp)
target_link_libraries(bench_draw PRIVATE pelvaro_model pelvaro_offscreen benchmark::benchmark_main)
