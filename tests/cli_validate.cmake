# pelvaro-cli validate: the whole check against the digest table built into the
# program (every scene and file computes the same bits as the build that wrote
# the table), and the command's reports, statuses and written tables.
add_test(NAME cli_validate COMMAND pelvaro-cli validate)
set_tests_properties(cli_validate PROPERTIES LABELS cli TIMEOUT 600)

add_executable(test_cli_validate ${CMAKE_CURRENT_SOURCE_DIR}/test_cli_validate.cpp)
target_link_libraries(test_cli_validate PRIVATE GTest::gtest_main)
target_compile_definitions(test_cli_validate PRIVATE ${PELVARO_TEST_DEFINES}
                           PELVARO_CLI="$<TARGET_FILE:pelvaro-cli>")
add_dependencies(test_cli_validate pelvaro-cli)
gtest_discover_tests(test_cli_validate PROPERTIES LABELS cli)
