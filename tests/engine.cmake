# The engine's core: matrices, mesh, regular solids, light.
# The allocator calls of the engine are wrapped at link time (--wrap), so the
# tests can make a growth fail without any hook in the engine itself.
add_executable(test_engine_core
  ${CMAKE_CURRENT_SOURCE_DIR}/test_matrixunit.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/test_t3dobject.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/test_solids.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/test_light.cpp)
target_link_libraries(test_engine_core PRIVATE pelvaro_engine GTest::gtest_main)
target_link_options(test_engine_core PRIVATE
  -Wl,--wrap=malloc -Wl,--wrap=calloc -Wl,--wrap=realloc)
target_compile_definitions(test_engine_core PRIVATE ${PELVARO_TEST_DEFINES})
gtest_discover_tests(test_engine_core)
