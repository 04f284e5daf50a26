# report as a user meets it: the real pelvaro-cli over hand-made results (its
# Markdown, CSV and chart), bad files, and two real bench runs.
add_executable(test_report ${CMAKE_CURRENT_SOURCE_DIR}/test_report.cpp)
target_link_libraries(test_report PRIVATE pelvaro_measure PkgConfig::STB GTest::gtest_main)
target_compile_definitions(test_report PRIVATE ${PELVARO_TEST_DEFINES} PELVARO_CLI="$<TARGET_FILE:pelvaro-cli>")
add_dependencies(test_report pelvaro-cli)
gtest_discover_tests(test_report DISCOVERY_TIMEOUT 60 PROPERTIES LABELS cli)
