# Installing into a temporary prefix and packaging, run as a user would. The
# third argument says whether the programs carry the sanitizers; the real
# models feed the MIME and thumbnailer checks.
if(PELVARO_WITH_SANITIZERS)
  set(PELVARO_INSTRUMENTED instrumented)
else()
  set(PELVARO_INSTRUMENTED plain)
endif()
add_test(NAME install_and_package
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/install/test_install.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR}
                 ${PELVARO_INSTRUMENTED} ${PELVARO_MODELS_DIR} ${PELVARO_REQUIRE_MODELS_VALUE})
set_tests_properties(install_and_package PROPERTIES LABELS install TIMEOUT 300)
