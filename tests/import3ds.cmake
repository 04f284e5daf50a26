# The .3ds reader: small files from the tests' chunk writer, the real files of
# PELVARO_MODELS_DIR, pelvaro-cli trace, and a replay of the fuzzing corpus.
add_executable(test_t3dsreader
  ${CMAKE_CURRENT_SOURCE_DIR}/test_t3dsreader.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/test_t3dsreader_models.cpp)
target_link_libraries(test_t3dsreader PRIVATE pelvaro_import3ds pelvaro_test_support GTest::gtest_main)
target_compile_definitions(test_t3dsreader PRIVATE ${PELVARO_TEST_DEFINES})
gtest_discover_tests(test_t3dsreader PROPERTIES LABELS import3ds)

add_executable(test_t3dsreader_cli ${CMAKE_CURRENT_SOURCE_DIR}/test_t3dsreader_cli.cpp)
target_link_libraries(test_t3dsreader_cli PRIVATE pelvaro_import3ds pelvaro_test_support GTest::gtest_main)
target_compile_definitions(test_t3dsreader_cli PRIVATE ${PELVARO_TEST_DEFINES}
                           PELVARO_CLI="$<TARGET_FILE:pelvaro-cli>")
add_dependencies(test_t3dsreader_cli pelvaro-cli)
gtest_discover_tests(test_t3dsreader_cli PROPERTIES LABELS import3ds)

# Every input kept from fuzzing, loaded again by the reader built with
# AddressSanitizer and UndefinedBehaviorSanitizer (its own copy of the reader
# and of the mesh code, so the sanitizers see every access).
# The sources are those of the fuzz target (tests/fuzz/load3ds-sources.txt).
set(PELVARO_FUZZ_SOURCE_LIST ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/load3ds-sources.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PELVARO_FUZZ_SOURCE_LIST})
file(STRINGS ${PELVARO_FUZZ_SOURCE_LIST} PELVARO_FUZZ_SOURCE_PATTERNS REGEX "^[^#]")
set(PELVARO_REPLAY_SOURCES)
foreach(pattern IN LISTS PELVARO_FUZZ_SOURCE_PATTERNS)
  file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${pattern})
  if(NOT found)
    message(FATAL_ERROR "${PELVARO_FUZZ_SOURCE_LIST}: nothing matches ${pattern}")
  endif()
  list(APPEND PELVARO_REPLAY_SOURCES ${found})
endforeach()
add_executable(fuzz_corpus_replay ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/replay_inputs.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz_load3ds.cpp
               ${PELVARO_REPLAY_SOURCES})
set(PELVARO_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
target_compile_options(fuzz_corpus_replay PRIVATE ${PELVARO_SANITIZE})
target_link_options(fuzz_corpus_replay PRIVATE ${PELVARO_SANITIZE})
add_test(NAME fuzz_corpus_replay
         COMMAND fuzz_corpus_replay ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus)
set_tests_properties(fuzz_corpus_replay PROPERTIES LABELS "import3ds;fuzz")
