# Text: the glyph atlas rendered by FreeType from the face fontconfig finds, and the texts
# drawn from it; the four game fonts live with the display.
pkg_check_modules(FLAK_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FLAK_FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
target_sources(flak_render PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/font.cpp
  ${CMAKE_CURRENT_LIST_DIR}/font_atlas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/font_face.cpp)
target_link_libraries(flak_render PRIVATE PkgConfig::FLAK_FREETYPE PkgConfig::FLAK_FONTCONFIG)
