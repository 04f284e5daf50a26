# Installing into a temporary prefix and packaging, run as a user would.
add_test(NAME install_and_package
         COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/install/test_install.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
set_tests_properties(install_and_package PROPERTIES LABELS install TIMEOUT 300)
