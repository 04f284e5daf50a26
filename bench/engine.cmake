# The engine's core: mesh growth and vertex normals at the size of a large model.
add_executable(bench_mesh ${CMAKE_CURRENT_SOURCE_DIR}/bench_mesh.cpp)
target_link_libraries(bench_mesh PRIVATE pelvaro_engine benchmark::benchmark_main)
