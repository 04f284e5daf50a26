# The .3ds reader: small files from the tests' chunk writer, the real files of
# PELVARO_MODELS_DIR, pelvaro-cli trace, and a replay of the fuzzing corpus.
add_executable(test_t3dsreader
  ${CMAKE_CURRENT_SOURCE_DIR}/test_t3dsreader.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/test_t3dsreader_models.cpp)
target_link_libraries(test_t3dsreader PRIVATE pelvaro_import3ds pelvaro_test_support GTest::gtest_main)
target_compile_definitions(test_t3dsreader PRIVATE ${PELVARO_TEST_DEFINES})
gtest_discover_tests(test_t3dsreader)

add_executable(test_t3dsreader_cli ${CMAKE_CURRENT_SOURCE_DIR}/test_t3dsreader_cli.cpp)
target_link_libraries(test_t3dsreader_cli PRIVATE pelvaro_import3ds pelvaro_test_support GTest::gtest_main)
target_compile_definitions(test_t3dsreader_cli PRIVATE ${PELVARO_TEST_DEFINES}
                           PELVARO_CLI="$<TARGET_FILE:pelvaro-cli>")
add_dependencies(test_t3dsreader_cli pelvaro-cli)
gtest_discover_tests(test_t3dsreader_cli)

# Every input kept from fuzzing, loaded again by the reader built with
# AddressSanitizer and UndefinedBehaviorSanitizer (its own copy of the reader
# and of the mesh code, so the sanitizers see every access).
# The mesh code is the engine core's files only: the scene's files are not
# needed to load a model.
file(GLOB PELVARO_REPLAY_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/import3ds/*.cpp ${CMAKE_SOURCE_DIR}/engine/T3dobject.cpp ${CMAKE_SOURCE_DIR}/engine/Solids.cpp
  ${CMAKE_SOURCE_DIR}/engine/Tlight.cpp ${CMAKE_SOURCE_DIR}/engine/Matrixunit.cpp)
add_executable(fuzz_corpus_replay ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/replay_inputs.cpp ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz_load3ds.cpp
               ${PELVARO_REPLAY_SOURCES})
set(PELVARO_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
target_compile_options(fuzz_corpus_replay PRIVATE ${PELVARO_SANITIZE})
target_link_options(fuzz_corpus_replay PRIVATE ${PELVARO_SANITIZE})
add_test(NAME fuzz_corpus_replay
         COMMAND fuzz_corpus_replay ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus)
