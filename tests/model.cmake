# The test application's model (no window, no GL context needed).
add_executable(test_model ${CMAKE_CURRENT_SOURCE_DIR}/test_model.cpp)
target_link_libraries(test_model PRIVATE pelvaro_model pelvaro_test_support GTest::gtest_main)
target_compile_definitions(test_model PRIVATE ${PELVARO_TEST_DEFINES})
gtest_discover_tests(test_model DISCOVERY_TIMEOUT 60 PROPERTIES LABELS app)
