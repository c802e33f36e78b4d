# Installation: the surfkit library with its public headers under surfkit/, a
# CMake package (find_package(surfkit CONFIG), target surfkit::surfkit), and the
# programs twosurf, surfimg and the surfkit command (with surfkit-serve beside it).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(SURFKIT_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/surfkit)

# The headers use C++20; a program that links the package is compiled with it too.
target_compile_features(surfkit PUBLIC cxx_std_20)

# The headers go to include/surfkit/FOLDER, and include/ is the package's include
# directory: a user writes <surfkit/view/real.h>.
install(TARGETS surfkit EXPORT surfkitTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# A static surfkit hands its private link libraries on to the program: when the
# PNG writer links libpng, the package must find it before its targets load. The
# window back end links no SDL2: it is loaded at run time.
get_target_property(surfkit_type surfkit TYPE)
get_target_property(surfkit_links surfkit LINK_LIBRARIES)
set(SURFKIT_PACKAGE_NEEDS_PNG OFF)
if(surfkit_type STREQUAL "STATIC_LIBRARY" AND surfkit_links MATCHES "(^|;)PNG::")
  set(SURFKIT_PACKAGE_NEEDS_PNG ON)
endif()

# The same for the scene reader's toml++ when it is linked rather than built in.
set(SURFKIT_PACKAGE_NEEDS_TOML OFF)
if(surfkit_type STREQUAL "STATIC_LIBRARY" AND surfkit_links MATCHES "(^|;)tomlplusplus::")
  set(SURFKIT_PACKAGE_NEEDS_TOML ON)
endif()

# And for the annotations' and vector figures' cairo and FreeType.
set(SURFKIT_PACKAGE_NEEDS_CAIRO OFF)
if(surfkit_type STREQUAL "STATIC_LIBRARY" AND surfkit_links MATCHES "PkgConfig::SURFKIT_CAIRO_LIBS")
  set(SURFKIT_PACKAGE_NEEDS_CAIRO ON)
endif()

install(EXPORT surfkitTargets NAMESPACE surfkit:: DESTINATION ${SURFKIT_PACKAGE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/surfkitConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/surfkitConfig.cmake
  INSTALL_DESTINATION ${SURFKIT_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/surfkitConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/surfkitConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/surfkitConfigVersion.cmake
  DESTINATION ${SURFKIT_PACKAGE_DIR})

set(surfkit_programs twosurf)
foreach(program surfimg surfkit_command surfkit_serve)
  if(TARGET ${program})
    list(APPEND surfkit_programs ${program})
  endif()
endforeach()
if(surfkit_type STREQUAL "SHARED_LIBRARY")
  # The installed programs find a shared surfkit beside them, wherever the prefix is.
  set_target_properties(${surfkit_programs} PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
endif()
install(TARGETS ${surfkit_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
