# The engine's core: matrices, mesh, regular solids, light.
# pelvaro_test_alloc wraps the allocator calls at link time, so the tests can
# make a growth fail without any hook in the engine itself.
add_executable(test_engine_core
  ${CMAKE_CURRENT_SOURCE_DIR}/test_matrixunit.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/test_t3dobject.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/test_solids.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/test_light.cpp)
target_link_libraries(test_engine_core PRIVATE pelvaro_engine pelvaro_test_alloc GTest::gtest_main)
target_compile_definitions(test_engine_core PRIVATE ${PELVARO_TEST_DEFINES})
gtest_discover_tests(test_engine_core PROPERTIES LABELS engine)
