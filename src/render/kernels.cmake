# The line–ellipsoid and ray–triangle kernels: the plain and SSE versions and their choice.
target_sources(flak_render PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/kernels_plain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/kernels_sse.cpp)
