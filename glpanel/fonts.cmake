# pelvaro_glfonts: display-list text. fontconfig finds the face, FreeType
# gives bitmaps and outlines, the GLU tessellator fills the outlines.
add_library(pelvaro_glfonts STATIC
    ${CMAKE_CURRENT_LIST_DIR}/FontFace.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FontOutline.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FontLists.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FontOverlay.cpp)
target_link_libraries(pelvaro_glfonts PUBLIC PkgConfig::FONTS PkgConfig::GLU OpenGL::OpenGL)
