# cmake --install into a temporary prefix, then a program of its own project and
# the examples built and run against the installed package (see tests/install/).
set(surfkit_with_surfimg OFF)
if(TARGET surfimg)
  set(surfkit_with_surfimg ON)
endif()
# The one list of public headers: the library's header file set, as installed paths.
get_target_property(surfkit_public_headers surfkit HEADER_SET)
list(TRANSFORM surfkit_public_headers REPLACE "^${SURFKIT_INCLUDE_DIR}/" "")
list(SORT surfkit_public_headers)
string(REPLACE ";" "\n" surfkit_public_header_lines "${surfkit_public_headers}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/public_headers.txt "${surfkit_public_header_lines}\n")
surfkit_add_test(NAME install_and_use_package LABELS install TIMEOUT 300
  COMMAND ${CMAKE_COMMAND}
          -DBUILD_DIR=${PROJECT_BINARY_DIR}
          -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/install_test
          -DCONSUMER_DIR=${CMAKE_CURRENT_SOURCE_DIR}/install
          -DEXAMPLES_DIR=${PROJECT_SOURCE_DIR}/examples
          -DREADME=${PROJECT_SOURCE_DIR}/README.md
          -DPUBLIC_HEADERS=${CMAKE_CURRENT_BINARY_DIR}/public_headers.txt
          -DGENERATOR=${CMAKE_GENERATOR}
          -DCXX_COMPILER=${CMAKE_CXX_COMPILER}
          -DCONFIG=$<CONFIG>
          -DWITH_SURFIMG=${surfkit_with_surfimg}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/install/run_install_test.cmake)
