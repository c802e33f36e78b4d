# twosurf's initialised data stays small: the frame buffer (300 KB) and every other
# large record belong in zero-initialised storage, which takes no room in the
# program file. Sanitizer builds, whose globals carry extra data, are not checked.
find_program(SURFKIT_SIZE_TOOL size)
if(SURFKIT_SIZE_TOOL AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  surfkit_add_test(NAME twosurf_initialised_data LABELS unit
    COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/initialised_data.sh ${SURFKIT_SIZE_TOOL} $<TARGET_FILE:twosurf> 65536)
endif()
