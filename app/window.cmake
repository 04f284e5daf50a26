# The test application's window: pelvaro_mainform (the widget kit, the form
# with its controls and handlers, and the program's objects, dialogs and
# message loop; linked by the tests too) and the program pelvaro.
add_library(pelvaro_mainform STATIC ${CMAKE_CURRENT_LIST_DIR}/FormWidgets.cpp ${CMAKE_CURRENT_LIST_DIR}/MainFormUnit.cpp
                                    ${CMAKE_CURRENT_LIST_DIR}/Application.cpp ${CMAKE_CURRENT_LIST_DIR}/Display.cpp)
target_link_libraries(pelvaro_mainform PUBLIC pelvaro_glpanel pelvaro_model)

add_executable(pelvaro ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(pelvaro PRIVATE pelvaro_mainform)
set_target_properties(pelvaro PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
