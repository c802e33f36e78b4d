# animate/: surfkit animate's frames and encoders. Each encoder is built only
# where its library is found: GIF through giflib (libgif-dev), MP4 through
# FFmpeg (libavcodec-dev libavformat-dev libswscale-dev, with libx264), WebP
# through libwebp (libwebp-dev). GIF's and WebP's libraries are linked by their
# paths, so that an installed static surfkit needs no imported targets of ours;
# FFmpeg is not linked at all but loaded when an MP4 is written, since mapping its
# ninety libraries would slow the start of every program (bench/run_startup_bench.sh
# counts the libraries mapped and times the start).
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
    target_link_libraries(surfkit PRIVATE ${GIF_LIBRARIES})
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
    target_link_libraries(surfkit PRIVATE ${SURFKIT_WEBP_LINK_LIBRARIES})
  endif()
endif()
if(SURFKIT_ANIMATE_WEBP AND NOT have_webp)
  message(STATUS "libwebp (libwebp-dev) not found: surfkit animate writes no WebP")
endif()
set_property(SOURCE ${animate_dir}/encoders.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             SURFKIT_ANIMATE_GIF=${have_gif} SURFKIT_ANIMATE_MP4=${have_mp4} SURFKIT_ANIMATE_WEBP=${have_webp})
message(STATUS "surfkit animate: GIF ${have_gif}, MP4 ${have_mp4}, WebP ${have_webp}")
# For the tests, which decode what was written with the same libraries.
set(SURFKIT_ANIMATE_HAVE_GIF ${have_gif})
set(SURFKIT_ANIMATE_HAVE_MP4 ${have_mp4})
