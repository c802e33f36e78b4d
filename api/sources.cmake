# api/: scenes built in C++ and their renderer objects, above every renderer,
# and the one include <surfkit/surfkit.h>.
target_sources(surfkit PRIVATE ${CMAKE_CURRENT_LIST_DIR}/objects.cpp)
if(NOT EXISTS ${SURFKIT_INCLUDE_DIR}/surfkit/surfkit.h)
  file(CREATE_LINK ${CMAKE_CURRENT_LIST_DIR}/surfkit.h ${SURFKIT_INCLUDE_DIR}/surfkit/surfkit.h SYMBOLIC)
endif()
target_sources(surfkit PUBLIC FILE_SET HEADERS BASE_DIRS ${SURFKIT_INCLUDE_DIR} FILES
  ${SURFKIT_INCLUDE_DIR}/surfkit/surfkit.h
  ${SURFKIT_INCLUDE_DIR}/surfkit/api/objects.h)
