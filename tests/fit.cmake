# --fit: a loaded model centred and scaled for the layouts' cameras.
add_executable(test_model_fit ${CMAKE_CURRENT_SOURCE_DIR}/test_model_fit.cpp)
target_link_libraries(test_model_fit PRIVATE pelvaro_model GTest::gtest_main)
target_compile_definitions(test_model_fit PRIVATE ${PELVARO_TEST_DEFINES})
gtest_discover_tests(test_model_fit DISCOVERY_TIMEOUT 60 PROPERTIES LABELS cli)
