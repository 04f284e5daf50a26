# The .3ds reader: Load of the largest real files and of a synthetic object at
# the format's limit of 65,535 vertices and faces, the trace to /dev/null.
add_executable(bench_load3ds ${CMAKE_CURRENT_SOURCE_DIR}/bench_load3ds.cpp)
target_link_libraries(bench_load3ds PRIVATE pelvaro_import3ds benchmark::benchmark_main)
target_compile_definitions(bench_load3ds PRIVATE PELVARO_MODELS_DIR="${PELVARO_MODELS_DIR}")
