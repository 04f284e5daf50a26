# The panel's utilities: bitmap files, printing through a private cupsd,
# extension queries on a headless context, display depth under Xvfb, and the
# panel's own members on a real panel. Tests that need a server start their
# own (Xvfb on a free display, cupsd on a socket in a temporary folder), so
# they run in parallel with everything else.
find_package(Cups REQUIRED)
add_library(pelvaro_test_servers STATIC ${CMAKE_CURRENT_LIST_DIR}/support/CupsServer.cpp)
target_link_libraries(pelvaro_test_servers PUBLIC pelvaro_test_xvfb Cups::Cups GTest::gtest)

add_executable(test_glutil
  ${CMAKE_CURRENT_LIST_DIR}/test_bmptexture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_bmpdecode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_extensions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_displaydepth.cpp)
target_link_libraries(test_glutil PRIVATE pelvaro_glutil pelvaro_offscreen pelvaro_test_servers
                      GTest::gtest_main)
target_compile_definitions(test_glutil PRIVATE ${PELVARO_TEST_DEFINES})
gtest_discover_tests(test_glutil DISCOVERY_TIMEOUT 60 PROPERTIES LABELS panel TIMEOUT 300)

add_executable(test_print ${CMAKE_CURRENT_LIST_DIR}/test_print.cpp)
target_link_libraries(test_print PRIVATE pelvaro_glutil pelvaro_test_servers GTest::gtest_main)
target_compile_definitions(test_print PRIVATE ${PELVARO_TEST_DEFINES})
gtest_discover_tests(test_print DISCOVERY_TIMEOUT 60 PROPERTIES LABELS print TIMEOUT 300)

add_executable(test_glutil_panel ${CMAKE_CURRENT_LIST_DIR}/test_print_panel.cpp)
target_link_libraries(test_glutil_panel PRIVATE pelvaro_glpanel pelvaro_test_servers GTest::gtest_main)
target_compile_definitions(test_glutil_panel PRIVATE ${PELVARO_TEST_DEFINES})
gtest_discover_tests(test_glutil_panel DISCOVERY_TIMEOUT 60 PROPERTIES LABELS panel TIMEOUT 300)

# The bitmap decoder's fuzzing corpus (tests/fuzz/bmp_corpus), run again
# through the fuzz target by the decoder built with AddressSanitizer and
# UndefinedBehaviorSanitizer.
add_executable(fuzz_bmp_replay ${CMAKE_CURRENT_LIST_DIR}/fuzz/fuzz_bmp.cpp ${CMAKE_CURRENT_LIST_DIR}/fuzz/replay_inputs.cpp
               ${CMAKE_SOURCE_DIR}/glpanel/BmpDecode.cpp)
target_compile_options(fuzz_bmp_replay PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all
                       -fno-omit-frame-pointer)
target_link_options(fuzz_bmp_replay PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all)
add_test(NAME fuzz_bmp_replay COMMAND fuzz_bmp_replay ${CMAKE_CURRENT_LIST_DIR}/fuzz/bmp_corpus)
set_tests_properties(fuzz_bmp_replay PROPERTIES LABELS "panel;fuzz")
