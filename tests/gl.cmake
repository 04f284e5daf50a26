# Face drawing on a real OpenGL context: headless EGL (Mesa's llvmpipe here),
# so no display server is needed.
add_executable(test_scene_draw ${CMAKE_CURRENT_SOURCE_DIR}/test_scene_draw.cpp)
target_link_libraries(test_scene_draw PRIVATE pelvaro_engine_gl pelvaro_offscreen GTest::gtest_main)
target_compile_definitions(test_scene_draw PRIVATE ${PELVARO_TEST_DEFINES})
gtest_discover_tests(test_scene_draw DISCOVERY_TIMEOUT 60 PROPERTIES LABELS scene)

# The draw submissions beside Draw, compared with Draw's picture byte for byte
# on the application's own scenes.
add_executable(test_draw_submission ${CMAKE_CURRENT_SOURCE_DIR}/test_draw_submission.cpp)
target_link_libraries(test_draw_submission PRIVATE pelvaro_model pelvaro_offscreen GTest::gtest_main)
target_compile_definitions(test_draw_submission PRIVATE ${PELVARO_TEST_DEFINES})
gtest_discover_tests(test_draw_submission DISCOVERY_TIMEOUT 60 PROPERTIES LABELS scene)
