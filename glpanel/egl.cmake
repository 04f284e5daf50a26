# pelvaro_egl: a headless OpenGL context (EGL on the surfaceless platform, a
# pbuffer as the colour buffer) and PNG output of what it read back. Used by
# pelvaro-cli and the GL tests; needs no display server.
add_library(pelvaro_egl STATIC ${CMAKE_CURRENT_LIST_DIR}/EglContext.cpp ${CMAKE_CURRENT_LIST_DIR}/EglPng.cpp)
target_link_libraries(pelvaro_egl PUBLIC OpenGL::OpenGL OpenGL::EGL PRIVATE PkgConfig::STB)
