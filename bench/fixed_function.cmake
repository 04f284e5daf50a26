# The reference beside the engine: the same scene drawn by OpenGL's
# fixed-function pipeline (immediate mode, arrays, display lists, buffer
# objects), timed as pelvaro-cli bench times a frame.
add_executable(bench_fixed_function ${CMAKE_CURRENT_SOURCE_DIR}/bench_fixed_function.cpp)
target_link_libraries(bench_fixed_function PRIVATE CLI11::CLI11 pelvaro_measure pelvaro_model pelvaro_offscreen
                      OpenGL::OpenGL)
