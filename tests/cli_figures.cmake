# bench's and suite's figures as a user meets them: the real pelvaro-cli on a
# headless EGL context, its JSON, plots, comparisons and --fit pictures.
add_executable(test_cli_figures ${CMAKE_CURRENT_SOURCE_DIR}/test_cli_figures.cpp)
target_link_libraries(test_cli_figures PRIVATE nlohmann_json::nlohmann_json PkgConfig::STB GTest::gtest_main)
target_compile_definitions(test_cli_figures PRIVATE ${PELVARO_TEST_DEFINES}
                           PELVARO_CLI="$<TARGET_FILE:pelvaro-cli>")
add_dependencies(test_cli_figures pelvaro-cli)
gtest_discover_tests(test_cli_figures DISCOVERY_TIMEOUT 60 PROPERTIES LABELS cli)

# A comparison with another build: the worker command through a pipe, and
# bench and suite --baseline against the test's own pelvaro-cli, in turns and
# in whole processes.
add_executable(test_cli_pairs ${CMAKE_CURRENT_SOURCE_DIR}/test_cli_pairs.cpp)
target_link_libraries(test_cli_pairs PRIVATE nlohmann_json::nlohmann_json GTest::gtest_main)
target_compile_definitions(test_cli_pairs PRIVATE ${PELVARO_TEST_DEFINES} PELVARO_CLI="$<TARGET_FILE:pelvaro-cli>")
add_dependencies(test_cli_pairs pelvaro-cli)
gtest_discover_tests(test_cli_pairs DISCOVERY_TIMEOUT 60 PROPERTIES LABELS cli)
