# The OpenGL panel under private X servers the tests start themselves: a
# 24-bit Xvfb with GLX, and an 8-bit one without (context creation fails).
add_executable(test_openglpanel ${CMAKE_CURRENT_LIST_DIR}/test_openglpanel.cpp)
target_link_libraries(test_openglpanel PRIVATE pelvaro_glpanel pelvaro_test_xvfb GTest::gtest_main)
target_compile_definitions(test_openglpanel PRIVATE ${PELVARO_TEST_DEFINES})
add_test(NAME openglpanel COMMAND test_openglpanel)
set_tests_properties(openglpanel PROPERTIES LABELS panel)

add_executable(test_openglpanel_nogl ${CMAKE_CURRENT_LIST_DIR}/test_openglpanel_nogl.cpp)
target_link_libraries(test_openglpanel_nogl PRIVATE pelvaro_mainform pelvaro_test_xvfb GTest::gtest_main)
target_compile_definitions(test_openglpanel_nogl PRIVATE ${PELVARO_TEST_DEFINES})
add_test(NAME openglpanel_nogl COMMAND test_openglpanel_nogl)
set_tests_properties(openglpanel_nogl PROPERTIES LABELS panel)
