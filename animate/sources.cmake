# animate/: surfkit animate's frames and encoders. Each encoder is built only
# where its library is found: GIF through giflib (libgif-dev), MP4 through
# FFmpeg (libavcodec-dev libavformat-dev libswscale-dev, with libx264), WebP
# through libwebp (libwebp-dev). None of them is linked: each is loaded when its
# first file is written, by the soname of the library the build found, since
# mapping FFmpeg's ninety libraries would slow the start of every program, and
# giflib and libwebp add some 1.5 ms to it (bench/run_startup_bench.sh counts the
# libraries mapped and times the start).
option(SURFKIT_ANIMATE_GIF "Write animated GIF when giflib is found" ON)
option(SURFKIT_ANIMATE_MP4 "Write MP4 when FFmpeg's libavcodec, libavformat and libswscale are found" ON)
option(SURFKIT_ANIMATE_WEBP "Write animated WebP when libwebp is found" ON)

set(animate_dir ${CMAKE_CURRENT_LIST_DIR})
target_sources(surfkit PRIVATE
  ${animate_dir}/animate.cpp ${animate_dir}/encoders.cpp ${animate_dir}/figure_frames.cpp ${animate_dir}/frame_plan.cpp
  ${animate_dir}/median_cut.cpp ${animate_dir}/screen_frames.cpp)
target_sources(surfkit PUBLIC FILE_SET HEADERS BASE_DIRS ${SURFKIT_INCLUDE_DIR} FILES
  ${SURFKIT_INCLUDE_DIR}/surfkit/animate/animate.h ${SURFKIT_INCLUDE_DIR}/surfkit/animate/frame_plan.h)

find_package(PkgConfig QUIET)
set(have_gif 0)
set(have_mp4 0)
set(have_webp 0)
if(SURFKIT_ANIMATE_GIF)
  find_package(GIF 5 QUIET)
  if(GIF_FOUND)
    set(have_gif 1)
    target_sources(surfkit PRIVATE ${animate_dir}/gif_encoder.cpp)
    target_include_directories(surfkit PRIVATE ${GIF_INCLUDE_DIRS})
  else()
    message(STATUS "giflib (libgif-dev) not found: surfkit animate writes no GIF")
  endif()
endif()
if(SURFKIT_ANIMATE_MP4 AND PkgConfig_FOUND)
  pkg_check_modules(SURFKIT_AV QUIET libavformat libavcodec libswscale libavutil)
  if(SURFKIT_AV_FOUND)
    set(have_mp4 1)
    # Only FFmpeg's headers are used here: animate/ffmpeg_library.cpp loads the
    # libraries at run time, when an MP4 is written.
    target_sources(surfkit PRIVATE ${animate_dir}/mp4_encoder.cpp ${animate_dir}/ffmpeg_library.cpp)
    target_include_directories(surfkit PRIVATE ${SURFKIT_AV_INCLUDE_DIRS})
    target_link_libraries(surfkit PRIVATE ${CMAKE_DL_LIBS})
  endif()
endif()
if(SURFKIT_ANIMATE_MP4 AND NOT have_mp4)
  message(STATUS "FFmpeg (libavcodec-dev libavformat-dev libswscale-dev) not found: surfkit animate writes no MP4")
endif()
if(SURFKIT_ANIMATE_WEBP AND PkgConfig_FOUND)
  pkg_check_modules(SURFKIT_WEBP QUIET libwebp libwebpmux)
  if(SURFKIT_WEBP_FOUND)
    set(have_webp 1)
    target_sources(surfkit PRIVATE ${animate_dir}/webp_encoder.cpp)
    target_include_directories(surfkit PRIVATE ${SURFKIT_WEBP_INCLUDE_DIRS})
  endif()
endif()
if(SURFKIT_ANIMATE_WEBP AND NOT have_webp)
  message(STATUS "libwebp (libwebp-dev) not found: surfkit animate writes no WebP")
endif()
set_property(SOURCE ${animate_dir}/encoders.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             SURFKIT_ANIMATE_GIF=${have_gif} SURFKIT_ANIMATE_MP4=${have_mp4} SURFKIT_ANIMATE_WEBP=${have_webp})

# The sonames giflib and libwebp are loaded by: each library file found, to its
# major version (libgif.so -> libgif.so.7.2.0 -> "libgif.so.7").
function(surfkit_sonames out)
  set(names "")
  foreach(library ${ARGN})
    get_filename_component(real ${library} REALPATH)
    get_filename_component(file ${real} NAME)
    string(REGEX REPLACE "^(.*[.]so[.][0-9]+).*$" "\\1" soname ${file})
    list(APPEND names "\"${soname}\"")
  endforeach()
  list(JOIN names "," joined)
  set(${out} ${joined} PARENT_SCOPE)
endfunction()
if(have_gif OR have_webp)
  target_sources(surfkit PRIVATE ${animate_dir}/codec_libraries.cpp)
  target_link_libraries(surfkit PRIVATE ${CMAKE_DL_LIBS})
  set(codec_definitions SURFKIT_ANIMATE_GIF=${have_gif} SURFKIT_ANIMATE_WEBP=${have_webp})
  if(have_gif)
    surfkit_sonames(gif_soname ${GIF_LIBRARIES})
    list(APPEND codec_definitions "SURFKIT_GIF_SONAME=${gif_soname}")
  endif()
  if(have_webp)
    surfkit_sonames(webp_sonames ${SURFKIT_WEBP_LINK_LIBRARIES})
    list(APPEND codec_definitions "SURFKIT_WEBP_SONAMES=${webp_sonames}")
  endif()
  set_property(SOURCE ${animate_dir}/codec_libraries.cpp APPEND PROPERTY COMPILE_DEFINITIONS ${codec_definitions})
endif()
message(STATUS "surfkit animate: GIF ${have_gif}, MP4 ${have_mp4}, WebP ${have_webp}")
# For the tests, which decode what was written with the same libraries.
set(SURFKIT_ANIMATE_HAVE_GIF ${have_gif})
set(SURFKIT_ANIMATE_HAVE_MP4 ${have_mp4})
