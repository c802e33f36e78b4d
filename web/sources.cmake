# web/: surfkit serve's server and page. The server needs cpp-httplib; without
# it web_server_missing.cpp keeps its calls, which fail saying why (the rest of
# the folder needs nothing but the library).
set(web_dir ${CMAKE_CURRENT_SOURCE_DIR}/web)
target_sources(surfkit PRIVATE
  ${web_dir}/frame_gate.cpp ${web_dir}/web_frame.cpp ${web_dir}/web_request.cpp ${web_dir}/web_token.cpp)
target_sources(surfkit PUBLIC FILE_SET HEADERS BASE_DIRS ${SURFKIT_INCLUDE_DIR} FILES
  ${SURFKIT_INCLUDE_DIR}/surfkit/web/web_server.h)

set(SURFKIT_HAVE_WEB OFF)
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(SURFKIT_HTTPLIB QUIET IMPORTED_TARGET cpp-httplib)
endif()
if(NOT SURFKIT_HTTPLIB_FOUND)
  message(STATUS "surfkit web view (surfkit serve, surfkit.Viewer): OFF (cpp-httplib not found: apt-get install libcpp-httplib-dev)")
  target_sources(surfkit PRIVATE ${web_dir}/web_server_missing.cpp)
  return()
endif()
set(SURFKIT_HAVE_WEB ON)
message(STATUS "surfkit web view (surfkit serve, surfkit.Viewer): ON (cpp-httplib ${SURFKIT_HTTPLIB_VERSION})")

# The page's files become a header of raw string literals, rebuilt when one changes.
set(web_page_files ${web_dir}/page.html ${web_dir}/page.css ${web_dir}/page.js)
set(web_generated ${CMAKE_CURRENT_BINARY_DIR}/web_generated)
file(MAKE_DIRECTORY ${web_generated})
add_custom_command(OUTPUT ${web_generated}/web_page_text.inc
  COMMAND ${CMAKE_COMMAND} "-DINPUTS=${web_page_files}" -DOUTPUT=${web_generated}/web_page_text.inc
          -P ${web_dir}/embed_page.cmake
  DEPENDS ${web_page_files} ${web_dir}/embed_page.cmake
  COMMENT "Embedding the served page" VERBATIM)

target_sources(surfkit PRIVATE ${web_dir}/web_page.cpp ${web_dir}/web_server.cpp ${web_generated}/web_page_text.inc)
set_property(SOURCE ${web_dir}/web_page.cpp APPEND PROPERTY INCLUDE_DIRECTORIES ${web_generated})
# Only the server's file sees the library's header and flags (which must match
# how the library was built); it is linked by its full path, which an installed
# static surfkit hands on as it is.
set_property(SOURCE ${web_dir}/web_server.cpp APPEND PROPERTY INCLUDE_DIRECTORIES ${SURFKIT_HTTPLIB_INCLUDE_DIRS})
set_property(SOURCE ${web_dir}/web_server.cpp APPEND PROPERTY COMPILE_OPTIONS ${SURFKIT_HTTPLIB_CFLAGS_OTHER})
target_link_libraries(surfkit PRIVATE ${SURFKIT_HTTPLIB_LINK_LIBRARIES})
