# pelvaro-cli's figures: statistics, result files and their comparison, plots,
# checked output.
add_executable(test_figures ${CMAKE_CURRENT_SOURCE_DIR}/test_figures.cpp)
target_link_libraries(test_figures PRIVATE pelvaro_measure CLI11::CLI11 PkgConfig::STB GTest::gtest_main)
target_compile_definitions(test_figures PRIVATE ${PELVARO_TEST_DEFINES})
gtest_discover_tests(test_figures DISCOVERY_TIMEOUT 60 PROPERTIES LABELS cli)

# The verdicts' statistics: rank distributions, intervals, machine drift, and
# the rule's error rate and power on results of a known truth.
add_executable(test_verdicts ${CMAKE_CURRENT_SOURCE_DIR}/test_verdicts.cpp)
target_link_libraries(test_verdicts PRIVATE pelvaro_measure GTest::gtest_main)
gtest_discover_tests(test_verdicts DISCOVERY_TIMEOUT 60 PROPERTIES LABELS cli)
