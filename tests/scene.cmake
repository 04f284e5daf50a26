# The scene and its frame pipeline: camera, lists, Render, lighting, depth sort.
# pelvaro_test_alloc wraps the allocations at link time, so that a test can
# count them or make a face-buffer growth fail, with no hook in the engine.
add_executable(test_scene
  ${CMAKE_CURRENT_SOURCE_DIR}/test_tscene.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/test_tscene_shade_sort.cpp)
target_link_libraries(test_scene PRIVATE pelvaro_engine pelvaro_test_alloc GTest::gtest_main)
target_compile_definitions(test_scene PRIVATE ${PELVARO_TEST_DEFINES})
gtest_discover_tests(test_scene PROPERTIES LABELS scene)
