# The test application's window: in-process form tests under a private Xvfb,
# and the end-to-end run of build/pelvaro driven by xdotool (screenshots are
# kept in <build>/gui-artifacts).
add_executable(test_mainform ${CMAKE_CURRENT_LIST_DIR}/test_mainform.cpp)
target_link_libraries(test_mainform PRIVATE pelvaro_mainform pelvaro_test_xvfb pelvaro_test_support GTest::gtest_main)
target_compile_definitions(test_mainform PRIVATE ${PELVARO_TEST_DEFINES})
add_test(NAME mainform COMMAND test_mainform)
set_tests_properties(mainform PROPERTIES LABELS app)

add_test(NAME gui_end_to_end
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/gui/run_gui_test.sh $<TARGET_FILE:pelvaro>
                 ${CMAKE_BINARY_DIR}/gui-artifacts)
set_tests_properties(gui_end_to_end PROPERTIES LABELS gui TIMEOUT 180)

add_executable(test_window_text ${CMAKE_CURRENT_LIST_DIR}/test_window_text.cpp)
target_link_libraries(test_window_text PRIVATE pelvaro_mainform pelvaro_test_xvfb PkgConfig::FONTS GTest::gtest_main)
add_test(NAME window_text COMMAND test_window_text)
set_tests_properties(window_text PROPERTIES LABELS app)

# Random clicks, drags and keys over the running window for a bounded time,
# with a fixed seed (printed on failure for a replay).
add_test(NAME gui_random_input
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/gui/run_random_input.sh $<TARGET_FILE:pelvaro>
                 ${CMAKE_BINARY_DIR}/gui-artifacts ${PELVARO_MODELS_DIR} 20261216 25)
set_tests_properties(gui_random_input PROPERTIES LABELS gui TIMEOUT 240)

# Ctrl+F fits a model shown by Load Model: a real file through the real file
# dialog, xdotool's keys, the panel's pixels (skipped without the models).
add_test(NAME gui_fit_model
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/gui/run_fit_test.sh $<TARGET_FILE:pelvaro> ${CMAKE_BINARY_DIR}/gui-artifacts
                 ${PELVARO_MODELS_DIR} ${PELVARO_REQUIRE_MODELS_VALUE})
set_tests_properties(gui_fit_model PROPERTIES LABELS gui TIMEOUT 120 SKIP_RETURN_CODE 77)

# Load Model's trace reaches standard output only where it was redirected
# (a file, a pipe), not a terminal or a closed output; the file dialog starts
# in the current folder (a real file through the real dialog, skipped without
# the models).
add_test(NAME gui_load_model_trace
         COMMAND ${CMAKE_CURRENT_LIST_DIR}/gui/run_trace_test.sh $<TARGET_FILE:pelvaro> $<TARGET_FILE:pelvaro-cli>
                 ${CMAKE_BINARY_DIR}/gui-artifacts ${PELVARO_MODELS_DIR} ${PELVARO_REQUIRE_MODELS_VALUE})
set_tests_properties(gui_load_model_trace PROPERTIES LABELS gui TIMEOUT 240 SKIP_RETURN_CODE 77)

# Without an X display the program says so in its own words and exits with 1.
add_test(NAME pelvaro_without_display COMMAND ${CMAKE_CURRENT_LIST_DIR}/gui/run_without_display.sh $<TARGET_FILE:pelvaro>)
set_tests_properties(pelvaro_without_display PROPERTIES LABELS app TIMEOUT 60)
