# pelvaro_glutil: the panel's utilities that stand on their own: bitmap files
# (our reader and writer), printing through CUPS, the extension query and
# the X display's depth.
find_package(Cups REQUIRED)

add_library(pelvaro_glutil STATIC
  ${CMAKE_CURRENT_LIST_DIR}/BmpTexture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BmpDecode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PanelPrint.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Extensions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DisplayDepth.cpp)
target_include_directories(pelvaro_glutil PUBLIC ${FLTK_INCLUDE_DIR})
target_link_libraries(pelvaro_glutil PUBLIC ${FLTK_LIBRARIES} Cups::Cups OpenGL::GL X11::X11)
