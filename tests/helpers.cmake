# Helpers shared by several test programs, all in tests/support/.

# Allocation failures on demand (FailingAllocations.h). The wrap options
# travel with the library: a program that links it has its malloc, calloc and
# realloc calls routed through the helper.
add_library(pelvaro_test_alloc STATIC ${CMAKE_CURRENT_LIST_DIR}/support/FailingAllocations.cpp)
target_link_options(pelvaro_test_alloc INTERFACE
  -Wl,--wrap=malloc -Wl,--wrap=calloc -Wl,--wrap=realloc)

# A private Xvfb on a free display number, and the child-process plumbing the
# other test servers share (XvfbServer.h, XvfbEnvironment.h).
add_library(pelvaro_test_xvfb STATIC ${CMAKE_CURRENT_LIST_DIR}/support/XvfbServer.cpp)

# The reader's trace captured in memory (TraceCapture.h). The other helpers
# there are headers only.
add_library(pelvaro_test_support STATIC ${CMAKE_CURRENT_LIST_DIR}/support/TraceCapture.cpp)
target_link_libraries(pelvaro_test_support PUBLIC pelvaro_import3ds)
