# The scene reader's TOML parser, toml++: built into the scene sources from its
# headers alone (SURFKIT_TOML_HEADER_ONLY, the default: one shared library fewer
# to load at every start of a program, and the surfkit command can then carry
# its own C++ library, tools/CMakeLists.txt; instrumentation reaches the parser
# too), or the packaged shared library.
option(SURFKIT_TOML_HEADER_ONLY "Build toml++ into the scene reader from its headers" ON)
if(SURFKIT_TOML_HEADER_ONLY)
  find_path(SURFKIT_TOML_INCLUDE_DIR toml++/toml.h REQUIRED)
  target_include_directories(surfkit PRIVATE ${SURFKIT_TOML_INCLUDE_DIR})
  target_compile_definitions(surfkit PUBLIC TOML_HEADER_ONLY=1)
else()
  find_package(tomlplusplus CONFIG REQUIRED)
  target_link_libraries(surfkit PRIVATE tomlplusplus::tomlplusplus)
endif()
