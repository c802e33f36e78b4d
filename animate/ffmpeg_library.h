// ffmpeg_library.h: private to animate/: FFmpeg, loaded at run time. The MP4
// encoder calls FFmpeg only through this table, so that a program that writes
// no MP4 never maps libavcodec and the ninety libraries it pulls in.
#ifndef SURFKIT_ANIMATE_FFMPEG_LIBRARY_H
#define SURFKIT_ANIMATE_FFMPEG_LIBRARY_H

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <surfkit/platform/status.h>

namespace surfkit {

// The libraries, in the order they are opened, by the sonames of the headers
// this build was compiled with.
#define SURFKIT_FFMPEG_NAME_(major) #major
#define SURFKIT_FFMPEG_NAME(library, major) "lib" #library ".so." SURFKIT_FFMPEG_NAME_(major)
#define SURFKIT_FFMPEG_LIBRARIES(X)                                  \
  X(avutil, SURFKIT_FFMPEG_NAME(avutil, LIBAVUTIL_VERSION_MAJOR))    \
  X(swscale, SURFKIT_FFMPEG_NAME(swscale, LIBSWSCALE_VERSION_MAJOR)) \
  X(avcodec, SURFKIT_FFMPEG_NAME(avcodec, LIBAVCODEC_VERSION_MAJOR)) \
  X(avformat, SURFKIT_FFMPEG_NAME(avformat, LIBAVFORMAT_VERSION_MAJOR))

// The functions the MP4 encoder uses, each with the library that defines it.
#define SURFKIT_FFMPEG_FUNCTIONS(X)                                                                                    \
  X(avutil, av_strerror)                                                                                               \
  X(avutil, av_log_set_level) X(avutil, av_d2q) X(avutil, av_opt_set) X(avutil, av_malloc) X(avutil, av_free)          \
      X(avutil, av_freep) X(avutil, av_frame_alloc) X(avutil, av_frame_free) X(avutil, av_frame_get_buffer)            \
          X(avutil, av_frame_make_writable) X(swscale, sws_getContext) X(swscale, sws_scale)                           \
              X(swscale, sws_freeContext) X(avcodec, avcodec_find_encoder_by_name) X(avcodec, avcodec_alloc_context3)  \
                  X(avcodec, avcodec_open2) X(avcodec, avcodec_parameters_from_context) X(avcodec, avcodec_send_frame) \
                      X(avcodec, avcodec_receive_packet) X(avcodec, avcodec_free_context) X(avcodec, av_packet_alloc)  \
                          X(avcodec, av_packet_free) X(avcodec, av_packet_rescale_ts)                                  \
                              X(avformat, avformat_alloc_output_context2) X(avformat, avformat_new_stream)             \
                                  X(avformat, avformat_write_header) X(avformat, av_interleaved_write_frame)           \
                                      X(avformat, av_write_trailer) X(avformat, avformat_free_context)                 \
                                          X(avformat, avio_alloc_context) X(avformat, avio_context_free)               \
                                              X(avformat, avio_flush)

struct FfmpegLibrary {
#define SURFKIT_FFMPEG_POINTER(library, name) decltype(&::name) name = nullptr;
  SURFKIT_FFMPEG_FUNCTIONS(SURFKIT_FFMPEG_POINTER)
#undef SURFKIT_FFMPEG_POINTER
};

// The libraries' names as the build expects them, "libavutil.so.57, ...".
const char* ffmpeg_library_names();

// Loads the libraries on the first call and resolves the whole table; nullptr,
// with a one-line reason naming what is missing, when a library or a function
// is. The libraries stay loaded, and later calls give the same answer.
const FfmpegLibrary* ffmpeg_library(Status& status);

// The same from libraries of the given names (the loading itself, for tests):
// fills table and keeps them loaded when all are found, else closes what it opened.
Status load_ffmpeg_library(const char* const names[4], FfmpegLibrary& table);

}  // namespace surfkit

#endif
