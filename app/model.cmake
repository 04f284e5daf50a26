# pelvaro_model: the test application's state, commands and frame steps
# without a window; the FLTK window and pelvaro-cli both drive it.
add_library(pelvaro_model STATIC ${CMAKE_CURRENT_LIST_DIR}/AppModel.cpp)
target_link_libraries(pelvaro_model PUBLIC pelvaro_engine_gl pelvaro_import3ds pelvaro_engine OpenGL::OpenGL)
target_sources(pelvaro_model PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ModelFit.cpp ${CMAKE_CURRENT_LIST_DIR}/HeadlessApp.cpp)
