# Files: the reading path, the atomic replace and the data lookup. A library of its own, so
# that the store and the build-time tools use it without the window and device parts.
flak_library(NAME flak_files SOURCES ${CMAKE_CURRENT_LIST_DIR}/file.cpp DEPS flak_core)
target_compile_definitions(flak_files PRIVATE FLAK_DATA_DIR="${FLAK_DATA_DIR}")
target_link_libraries(flak_platform PUBLIC flak_files)
