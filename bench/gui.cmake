# The window's own Start loop: its frame rate per layout on a private Xvfb.
add_executable(pelvaro_gui_fps ${CMAKE_CURRENT_SOURCE_DIR}/gui_fps.cpp)
target_link_libraries(pelvaro_gui_fps PRIVATE pelvaro_mainform pelvaro_test_xvfb)
set_target_properties(pelvaro_gui_fps PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
