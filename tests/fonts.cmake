# Display-list fonts: face matching and outline geometry without GL, then the
# fonts themselves in a headless EGL context.
add_executable(test_fonts
  ${CMAKE_CURRENT_SOURCE_DIR}/test_fonts_outline.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/test_fonts_gl.cpp)
target_link_libraries(test_fonts PRIVATE pelvaro_glfonts pelvaro_offscreen GTest::gtest_main)
target_compile_definitions(test_fonts PRIVATE ${PELVARO_TEST_DEFINES})
gtest_discover_tests(test_fonts PROPERTIES LABELS fonts)

# The panel's text members.
add_executable(test_fonts_panel ${CMAKE_CURRENT_SOURCE_DIR}/test_fonts_panel.cpp)
target_link_libraries(test_fonts_panel PRIVATE pelvaro_glpanel pelvaro_offscreen GTest::gtest_main)
gtest_discover_tests(test_fonts_panel PROPERTIES LABELS fonts)
