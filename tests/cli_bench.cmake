# pelvaro-cli bench and render, run as a user runs them: the real program on a
# headless EGL context (no display server needed).
add_executable(test_cli_bench ${CMAKE_CURRENT_SOURCE_DIR}/test_cli_bench.cpp)
target_link_libraries(test_cli_bench PRIVATE pelvaro_model pelvaro_offscreen pelvaro_test_xvfb nlohmann_json::nlohmann_json PkgConfig::STB
                      GTest::gtest_main)
target_compile_definitions(test_cli_bench PRIVATE ${PELVARO_TEST_DEFINES}
                           PELVARO_CLI="$<TARGET_FILE:pelvaro-cli>")
add_dependencies(test_cli_bench pelvaro-cli)
gtest_discover_tests(test_cli_bench DISCOVERY_TIMEOUT 60 PROPERTIES LABELS cli)
