/*
 * Lets libtiff read from or write to memory by giving it callbacks that act on a TiffMemoryStream.
 * The stream pointer serves as both the client handle and the error handler's user data, so
 * position and first error belong to one file. A set sink takes precedence over the source for
 * reads and size as well as writes, which lets libtiff read back what it has written.
 */
#include "core/image_tiff_stream.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vornel {
namespace {

TiffMemoryStream &stream_of(thandle_t handle) { return *static_cast<TiffMemoryStream *>(handle); }

std::uint64_t stream_size(const TiffMemoryStream &stream) {
  return stream.sink ? stream.sink->size() : stream.source.size();
}

tmsize_t read_proc(thandle_t handle, void *buffer, tmsize_t size) {
  TiffMemoryStream &stream = stream_of(handle);
  const std::uint64_t total = stream_size(stream);
  // At or past the end nothing is read; a request that crosses the end is shortened to the bytes
  // left.
  if (size < 0 || stream.position >= total) return 0;
  const std::uint64_t count = std::min<std::uint64_t>(static_cast<std::uint64_t>(size), total - stream.position);
  const std::uint8_t *base = stream.sink ? stream.sink->data() : stream.source.data();
  std::memcpy(buffer, base + stream.position, count);
  stream.position += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t write_proc(thandle_t handle, void *buffer, tmsize_t size) {
  TiffMemoryStream &stream = stream_of(handle);
  if (!stream.sink || size < 0) return -1;
  const std::uint64_t end = stream.position + static_cast<std::uint64_t>(size);
  const auto *bytes = static_cast<const std::uint8_t *>(buffer);
  if (stream.position == stream.sink->size()) {
    // Appending, as nearly every write does: no zero fill before the copy.
    stream.sink->insert(stream.sink->end(), bytes, bytes + size);
  } else {
    // Overwrites earlier bytes or fills in after a seek past the end. With 100 bytes stored,
    // writing 10 at position 120 grows the sink to 130 and leaves bytes 100 to 119 zero.
    if (end > stream.sink->size()) stream.sink->resize(end);
    std::memcpy(stream.sink->data() + stream.position, bytes, static_cast<std::size_t>(size));
  }
  stream.position = end;
  return size;
}

toff_t seek_proc(thandle_t handle, toff_t offset, int whence) {
  TiffMemoryStream &stream = stream_of(handle);
  std::uint64_t base = 0;
  if (whence == SEEK_CUR) base = stream.position;
  if (whence == SEEK_END) base = stream_size(stream);
  // The offset is unsigned, so a negative one works by wrapping: -4 from position 100 gives 96.
  // Positions beyond the end are accepted.
  stream.position = base + offset;
  return stream.position;
}

// The memory belongs to the caller, so there is nothing to release.
int close_proc(thandle_t) { return 0; }

toff_t size_proc(thandle_t handle) { return stream_size(stream_of(handle)); }

// Zero tells libtiff that mapping is unavailable, so it goes through read_proc.
int map_nothing(thandle_t, void **, toff_t *) { return 0; }
void unmap_nothing(thandle_t, void *, toff_t) {}

int keep_error(TIFF *, void *user_data, const char *, const char *format, va_list args) {
  auto &stream = *static_cast<TiffMemoryStream *>(user_data);
  // Later errors are often consequences of the first, so only that one is kept, cut to 511
  // characters.
  if (stream.error.empty()) {
    char message[512];
    std::vsnprintf(message, sizeof message, format, args);
    stream.error = message;
  }
  return 1;
}

int ignore_warning(TIFF *, void *, const char *, const char *, va_list) { return 1; }

}  // namespace

TiffHandle open_tiff_memory(TiffMemoryStream &stream, const char *mode, std::int64_t max_single_alloc) {
  TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, keep_error, &stream);
  TIFFOpenOptionsSetWarningHandlerExtR(options, ignore_warning, nullptr);
  if (max_single_alloc > 0) TIFFOpenOptionsSetMaxSingleMemAlloc(options, max_single_alloc);
  TIFF *tiff = TIFFClientOpenExt("memory", mode, &stream, read_proc, write_proc, seek_proc, close_proc, size_proc,
                                 map_nothing, unmap_nothing, options);
  TIFFOpenOptionsFree(options);
  // Guarantees that a null handle comes with a message.
  if (!tiff && stream.error.empty()) stream.error = "cannot open TIFF data";
  return TiffHandle(tiff);
}

}  // namespace vornel
