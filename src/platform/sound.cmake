# Sound output on OpenAL Soft.
pkg_check_modules(OPENAL REQUIRED IMPORTED_TARGET openal)
find_package(Threads REQUIRED)
target_sources(flak_platform PRIVATE ${CMAKE_CURRENT_LIST_DIR}/sound_openal.cpp)
target_link_libraries(flak_platform PRIVATE PkgConfig::OPENAL Threads::Threads)
