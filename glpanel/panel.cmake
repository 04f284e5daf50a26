# pelvaro_glpanel: TOpenGLPanel (Openglpanel*.cpp), its palette and the GLX
# layer. The text and utility members live in OpenglpanelFonts.cpp and
# OpenglpanelUtils.cpp and lean on pelvaro_glfonts and pelvaro_glutil.
file(GLOB PELVARO_GLPANEL_SOURCES CONFIGURE_DEPENDS
     ${CMAKE_CURRENT_SOURCE_DIR}/Openglpanel*.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/Glx*.cpp
     ${CMAKE_CURRENT_SOURCE_DIR}/Palette*.cpp)
add_library(pelvaro_glpanel STATIC ${PELVARO_GLPANEL_SOURCES})
target_include_directories(pelvaro_glpanel PUBLIC ${FLTK_INCLUDE_DIR})
target_link_libraries(pelvaro_glpanel PUBLIC pelvaro_glfonts pelvaro_glutil ${FLTK_LIBRARIES}
                      OpenGL::GLX OpenGL::OpenGL X11::X11)
