# pelvaro-cli's figures: statistics, result files and their comparison, plots,
# checked output.
add_executable(test_figures ${CMAKE_CURRENT_SOURCE_DIR}/test_figures.cpp)
target_link_libraries(test_figures PRIVATE pelvaro_measure PkgConfig::STB GTest::gtest_main)
target_compile_definitions(test_figures PRIVATE ${PELVARO_TEST_DEFINES})
gtest_discover_tests(test_figures DISCOVERY_TIMEOUT 60 PROPERTIES LABELS cli)
