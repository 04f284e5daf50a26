# pelvaro-cli's version and help as a user meets them: the real program.
add_executable(test_cli_usage ${CMAKE_CURRENT_SOURCE_DIR}/test_cli_usage.cpp)
target_link_libraries(test_cli_usage PRIVATE GTest::gtest_main)
target_compile_definitions(test_cli_usage PRIVATE ${PELVARO_TEST_DEFINES} PELVARO_CLI="$<TARGET_FILE:pelvaro-cli>")
add_dependencies(test_cli_usage pelvaro-cli)
gtest_discover_tests(test_cli_usage DISCOVERY_TIMEOUT 60 PROPERTIES LABELS cli)
