# Screenshots: the back buffer read back and written as PNG (zlib does the deflating).
find_package(ZLIB REQUIRED)
target_sources(flak_render PRIVATE ${CMAKE_CURRENT_LIST_DIR}/screenshot.cpp)
target_link_libraries(flak_render PRIVATE ZLIB::ZLIB)
