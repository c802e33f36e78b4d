# Installation: the surfkit library with its public headers in their folders, a
# CMake package (find_package(surfkit CONFIG), target surfkit::surfkit), and the
# programs twosurf and surfimg.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(SURFKIT_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/surfkit)

# The headers use C++20; a program that links the package is compiled with it too.
target_compile_features(surfkit PUBLIC cxx_std_20)

install(TARGETS surfkit EXPORT surfkitTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Headers keep their folders under include/surfkit (the target's install include
# directory), as the sources include them: "view/real.h". A folder's private
# header (*_local.h, or one whose first line says "name.h: private") stays out.
set(surfkit_header_dirs)
foreach(source ${SURFKIT_SOURCES})
  file(RELATIVE_PATH relative ${CMAKE_CURRENT_SOURCE_DIR} ${source})
  get_filename_component(dir ${relative} DIRECTORY)
  list(APPEND surfkit_header_dirs ${dir})
endforeach()
list(REMOVE_DUPLICATES surfkit_header_dirs)
foreach(dir ${surfkit_header_dirs})
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h)
  foreach(header ${headers})
    file(STRINGS ${header} first_line LIMIT_COUNT 1)
    if(NOT header MATCHES "_local\\.h$" AND NOT first_line MATCHES "^// [A-Za-z0-9_]+\\.h: private")
      install(FILES ${header} DESTINATION include/surfkit/${dir})
    endif()
  endforeach()
endforeach()

# A static surfkit hands its private link libraries on to the program: when the
# window back end links SDL2, the package must find SDL2 before its targets load.
get_target_property(surfkit_type surfkit TYPE)
get_target_property(surfkit_links surfkit LINK_LIBRARIES)
set(SURFKIT_PACKAGE_NEEDS_SDL2 OFF)
if(surfkit_type STREQUAL "STATIC_LIBRARY" AND surfkit_links MATCHES "(^|;)SDL2::")
  set(SURFKIT_PACKAGE_NEEDS_SDL2 ON)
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
if(TARGET surfimg)
  list(APPEND surfkit_programs surfimg)
endif()
if(surfkit_type STREQUAL "SHARED_LIBRARY")
  # The installed programs find a shared surfkit beside them, wherever the prefix is.
  set_target_properties(${surfkit_programs} PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
endif()
install(TARGETS ${surfkit_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
