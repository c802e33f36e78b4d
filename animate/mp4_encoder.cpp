// mp4_encoder.cpp: H.264 in MP4 through FFmpeg's libavformat and libavcodec
// with libx264: yuv420p at even sizes (an odd last row or column repeated),
// so that browsers play it. FFmpeg is loaded only when an MP4 is written.
#include <surfkit/animate/encoder.h>
#include <surfkit/animate/ffmpeg_library.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace surfkit {

namespace {

constexpr int io_buffer_bytes = 64 * 1024;
constexpr int x264_threads = 4;
constexpr const char* x264_lookahead = "10";

std::string av_reason(const FfmpegLibrary& ffmpeg, int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  ffmpeg.av_strerror(error, text, sizeof text);
  return text;
}

// The output stream as FFmpeg's I/O: writes at a position it keeps, and seeks.
struct StreamIo {
  FileStream* stream = nullptr;
  std::int64_t position = 0;
};

// The position is set before each write: FFmpeg's second pass reads the same
// stream at positions of its own.
int write_packet(void* opaque, std::uint8_t* bytes, int count) {
  auto* io = static_cast<StreamIo*>(opaque);
  stream_seek(io->stream, io->position);
  const std::size_t written = stream_write(io->stream, bytes, static_cast<std::size_t>(count));
  io->position += static_cast<std::int64_t>(written);
  return written == static_cast<std::size_t>(count)
             ? count
             : AVERROR(stream_error(io->stream) ? stream_error(io->stream) : EIO);
}

std::int64_t seek_stream(void* opaque, std::int64_t offset, int whence) {
  auto* io = static_cast<StreamIo*>(opaque);
  const std::int64_t size = stream_file_size(io->stream);
  if ((whence & ~AVSEEK_FORCE) == AVSEEK_SIZE) return size < 0 ? AVERROR(EIO) : std::max(size, io->position);
  std::int64_t target = offset;
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET:
      break;
    case SEEK_CUR:
      target = io->position + offset;
      break;
    case SEEK_END:
      target = std::max(size, io->position) + offset;
      break;
    default:
      return AVERROR(EINVAL);
  }
  if (target < 0 || !stream_seek(io->stream, target)) return AVERROR(EINVAL);
  io->position = target;
  return target;
}

int read_packet(void* opaque, std::uint8_t* bytes, int count) {
  auto* io = static_cast<StreamIo*>(opaque);
  stream_seek(io->stream, io->position);
  const std::size_t got = stream_read(io->stream, bytes, static_cast<std::size_t>(count));
  io->position += static_cast<std::int64_t>(got);
  if (got > 0) return static_cast<int>(got);
  return stream_failed(io->stream) ? AVERROR(stream_error(io->stream) ? stream_error(io->stream) : EIO) : AVERROR_EOF;
}

class Mp4Encoder : public FrameEncoder {
 public:
  Mp4Encoder(const FfmpegLibrary& ffmpeg, const EncoderSetup& setup) : ffmpeg_(ffmpeg), setup_(setup) {
    width_ = setup.width + (setup.width & 1);
    height_ = setup.height + (setup.height & 1);
  }
  ~Mp4Encoder() override {
    ffmpeg_.sws_freeContext(scale_);
    ffmpeg_.av_frame_free(&picture_);
    ffmpeg_.av_packet_free(&packet_);
    ffmpeg_.avcodec_free_context(&codec_);
    if (format_) {
      if (format_->pb) {
        ffmpeg_.av_freep(&format_->pb->buffer);
        ffmpeg_.avio_context_free(&format_->pb);
      }
      ffmpeg_.avformat_free_context(format_);
    }
  }

  Status start() {
    // FFmpeg and x264 would report their settings on standard error.
    ffmpeg_.av_log_set_level(AV_LOG_QUIET);
    const AVCodec* h264 = ffmpeg_.avcodec_find_encoder_by_name("libx264");
    if (!h264) return Status::failure("MP4: this FFmpeg has no libx264 encoder");
    if (ffmpeg_.avformat_alloc_output_context2(&format_, nullptr, "mp4", nullptr) < 0 || !format_)
      return Status::failure("MP4: FFmpeg has no MP4 writer");
    AVStream* stream = ffmpeg_.avformat_new_stream(format_, nullptr);
    codec_ = ffmpeg_.avcodec_alloc_context3(h264);
    picture_ = ffmpeg_.av_frame_alloc();
    packet_ = ffmpeg_.av_packet_alloc();
    if (!stream || !codec_ || !picture_ || !packet_) return Status::failure("MP4: out of memory");
    const AVRational rate = ffmpeg_.av_d2q(setup_.fps, 1000000);
    codec_->width = width_;
    codec_->height = height_;
    codec_->pix_fmt = AV_PIX_FMT_YUV420P;
    codec_->framerate = rate;
    codec_->time_base = av_inv_q(rate);
    codec_->gop_size = 48;
    // x264's own threads: a fixed count, not one for each CPU (which held a frame
    // and its lookahead for each, a quarter of a GB for a 1280 x 960 figure on 15
    // CPUs), so that the file is also the same on every machine.
    codec_->thread_count = x264_threads;
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ffmpeg_.av_opt_set(codec_->priv_data, "preset", "fast", 0);
    ffmpeg_.av_opt_set(codec_->priv_data, "crf", "18", 0);
    // x264 holds this many frames before it encodes one: the last of them are
    // encoded after the drawing ends, alone. The preset's 30 cost a turntable of
    // twosurf at 640 x 480 about 80 ms at its end; 10 give the same PSNR (34.33
    // against 34.35 dB over its frames) in a file 2 % smaller.
    ffmpeg_.av_opt_set(codec_->priv_data, "rc-lookahead", x264_lookahead, 0);
    if (int e = ffmpeg_.avcodec_open2(codec_, h264, nullptr); e < 0)
      return Status::failure("MP4: cannot start the H.264 encoder: " + av_reason(ffmpeg_, e));
    if (int e = ffmpeg_.avcodec_parameters_from_context(stream->codecpar, codec_); e < 0)
      return Status::failure("MP4: " + av_reason(ffmpeg_, e));
    stream->time_base = codec_->time_base;
    stream->avg_frame_rate = rate;
    stream_index_ = stream->index;
    stream_time_base_ = &stream->time_base;

    io_.stream = setup_.out;
    auto* buffer = static_cast<unsigned char*>(ffmpeg_.av_malloc(io_buffer_bytes));
    if (!buffer) return Status::failure("MP4: out of memory");
    format_->pb = ffmpeg_.avio_alloc_context(buffer, io_buffer_bytes, 1, &io_, nullptr, write_packet, seek_stream);
    if (!format_->pb) {
      ffmpeg_.av_free(buffer);
      return Status::failure("MP4: out of memory");
    }
    format_->flags |= AVFMT_FLAG_BITEXACT;  // no encoder version in the file
    // The index (moov) before the frames, so a browser plays the file while it loads:
    // FFmpeg moves it there at the end, reading the file back through open_reader.
    ffmpeg_.av_opt_set(format_->priv_data, "movflags", "+faststart", 0);
    format_->opaque = this;
    format_->io_open = open_reader;
    format_->io_close2 = close_reader;
    if (int e = ffmpeg_.avformat_write_header(format_, nullptr); e < 0)
      return Status::failure("MP4: " + write_reason(e));
    stream_time_base_ = &format_->streams[stream_index_]->time_base;

    picture_->format = AV_PIX_FMT_YUV420P;
    picture_->width = width_;
    picture_->height = height_;
    if (ffmpeg_.av_frame_get_buffer(picture_, 0) < 0) return Status::failure("MP4: out of memory");
    scale_ = ffmpeg_.sws_getContext(width_, height_, AV_PIX_FMT_RGB24, width_, height_, AV_PIX_FMT_YUV420P,
                                    SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
    if (!scale_) return Status::failure("MP4: no RGB to yuv420p conversion");
    return {};
  }

  Status add(const AnimationFrame& frame) override {
    const std::uint8_t* rgb = frame.pixels.data();
    if (frame.indexed) {
      indexed_to_rgb(frame, rgb_);
      rgb = rgb_.data();
    }
    // Padded to even sizes by repeating the last column and row.
    even_.resize(3 * static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    const std::size_t in_row = 3 * static_cast<std::size_t>(frame.width);
    const std::size_t out_row = 3 * static_cast<std::size_t>(width_);
    for (int y = 0; y < height_; ++y) {
      const std::uint8_t* from = rgb + in_row * static_cast<std::size_t>(std::min(y, frame.height - 1));
      std::uint8_t* to = &even_[out_row * static_cast<std::size_t>(y)];
      std::memcpy(to, from, in_row);
      if (width_ > frame.width) std::memcpy(to + in_row, from + in_row - 3, 3);
    }
    if (ffmpeg_.av_frame_make_writable(picture_) < 0) return Status::failure("MP4: out of memory");
    const std::uint8_t* planes[1] = {even_.data()};
    const int strides[1] = {static_cast<int>(out_row)};
    ffmpeg_.sws_scale(scale_, planes, strides, 0, height_, picture_->data, picture_->linesize);
    picture_->pts = frames_++;
    return send(picture_);
  }

  Status finish() override {
    if (Status s = send(nullptr); !s) return s;
    if (int e = ffmpeg_.av_write_trailer(format_); e < 0) return Status::failure("MP4: " + write_reason(e));
    ffmpeg_.avio_flush(format_->pb);
    if (stream_failed(setup_.out))
      return Status::failure(std::string("MP4: cannot write: ") + std::strerror(stream_error(setup_.out)));
    return {};
  }

 private:
  std::string write_reason(int e) const {
    return stream_failed(setup_.out) ? std::string("cannot write: ") + std::strerror(stream_error(setup_.out))
                                     : av_reason(ffmpeg_, e);
  }

  // One frame (or the end, null) into the encoder, and every packet it gives into the file.
  Status send(const AVFrame* frame) {
    if (int e = ffmpeg_.avcodec_send_frame(codec_, frame); e < 0)
      return Status::failure("MP4: cannot encode: " + av_reason(ffmpeg_, e));
    for (;;) {
      const int e = ffmpeg_.avcodec_receive_packet(codec_, packet_);
      if (e == AVERROR(EAGAIN) || e == AVERROR_EOF) return {};
      if (e < 0) return Status::failure("MP4: cannot encode: " + av_reason(ffmpeg_, e));
      ffmpeg_.av_packet_rescale_ts(packet_, codec_->time_base, *stream_time_base_);
      packet_->stream_index = stream_index_;
      if (int w = ffmpeg_.av_interleaved_write_frame(format_, packet_); w < 0)
        return Status::failure("MP4: " + write_reason(w));
    }
  }

  // FFmpeg's second pass: the output opened again, for reading only.
  static int open_reader(AVFormatContext* format, AVIOContext** pb, const char*, int flags, AVDictionary**) {
    auto* self = static_cast<Mp4Encoder*>(format->opaque);
    if (flags != AVIO_FLAG_READ || self->reader_open_) return AVERROR(EINVAL);
    self->reader_io_ = {self->setup_.out, 0};
    auto* buffer = static_cast<unsigned char*>(self->ffmpeg_.av_malloc(io_buffer_bytes));
    if (!buffer) return AVERROR(ENOMEM);
    *pb = self->ffmpeg_.avio_alloc_context(buffer, io_buffer_bytes, 0, &self->reader_io_, read_packet, nullptr,
                                           seek_stream);
    if (!*pb) {
      self->ffmpeg_.av_free(buffer);
      return AVERROR(ENOMEM);
    }
    self->reader_open_ = true;
    return 0;
  }

  static int close_reader(AVFormatContext* format, AVIOContext* pb) {
    auto* self = static_cast<Mp4Encoder*>(format->opaque);
    if (!pb) return 0;
    self->ffmpeg_.av_freep(&pb->buffer);
    self->ffmpeg_.avio_context_free(&pb);
    self->reader_open_ = false;
    return 0;
  }

  const FfmpegLibrary& ffmpeg_;
  EncoderSetup setup_;
  int width_ = 0, height_ = 0;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVFrame* picture_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* scale_ = nullptr;
  StreamIo io_, reader_io_;
  bool reader_open_ = false;
  int stream_index_ = 0;
  const AVRational* stream_time_base_ = nullptr;
  std::int64_t frames_ = 0;
  std::vector<std::uint8_t> rgb_, even_;
};

}  // namespace

std::unique_ptr<FrameEncoder> make_mp4_encoder(const EncoderSetup& setup, Status& status) {
  const FfmpegLibrary* ffmpeg = ffmpeg_library(status);
  if (!ffmpeg) return nullptr;
  auto encoder = std::make_unique<Mp4Encoder>(*ffmpeg, setup);
  status = encoder->start();
  if (!status) return nullptr;
  return encoder;
}

}  // namespace surfkit
