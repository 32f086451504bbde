#include "container/raw_inflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace brisklume {
namespace {

// Output grows in steps instead of being sized to the declared length at once, so that a short
// corrupt stream that claims a large size fails before the large buffer exists.
constexpr std::uint32_t kInflateFirstChunk = 64 * 1024;

// Raw deflate: negative window bits tell zlib there is no header or trailer.
constexpr int kRawDeflateWindowBits = -15;

class InflateStream {
 public:
  InflateStream() { ok_ = inflateInit2(&stream_, kRawDeflateWindowBits) == Z_OK; }
  ~InflateStream() {
    if (ok_) inflateEnd(&stream_);
  }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;

  bool ok() const { return ok_; }
  z_stream& get() { return stream_; }

 private:
  z_stream stream_{};
  bool ok_ = false;
};

}  // namespace

std::optional<std::vector<std::uint8_t>> inflate_raw_exact(std::span<const std::uint8_t> data,
                                                           std::uint32_t expected_size) {
  static_assert(sizeof(uInt) >= sizeof(std::uint32_t));
  if (data.size() > std::numeric_limits<uInt>::max()) return std::nullopt;
  InflateStream holder;
  if (!holder.ok()) return std::nullopt;
  z_stream& stream = holder.get();
  // zlib never writes through next_in; the cast only satisfies its pre-const interface.
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());

  std::vector<std::uint8_t> out(std::min(expected_size, kInflateFirstChunk));
  std::size_t produced = 0;
  for (;;) {
    if (produced == out.size() && out.size() < expected_size) {
      const std::uint64_t grown = std::uint64_t{out.size()} * 2;
      out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(grown, expected_size)));
    }
    if (produced == out.size()) break;  // full: only the end of the stream may follow
    stream.next_out = out.data() + produced;
    stream.avail_out = static_cast<uInt>(out.size() - produced);
    const int status = inflate(&stream, Z_NO_FLUSH);
    produced = out.size() - stream.avail_out;
    if (status == Z_STREAM_END) {
      if (produced != expected_size) return std::nullopt;
      return out;
    }
    // Z_BUF_ERROR here means the input ran out before the stream ended.
    if (status != Z_OK) return std::nullopt;
  }

  // The declared size is reached; the stream must end without producing another byte.
  std::uint8_t extra = 0;
  stream.next_out = &extra;
  stream.avail_out = 1;
  const int status = inflate(&stream, Z_NO_FLUSH);
  if (status != Z_STREAM_END || stream.avail_out != 1) return std::nullopt;
  return out;
}

std::uint32_t zip_crc32(std::span<const std::uint8_t> data) {
  uLong crc = crc32(0L, Z_NULL, 0);
  std::size_t offset = 0;
  while (offset < data.size()) {
    const std::size_t chunk =
        std::min<std::size_t>(data.size() - offset, std::numeric_limits<uInt>::max());
    crc = crc32(crc, data.data() + offset, static_cast<uInt>(chunk));
    offset += chunk;
  }
  return static_cast<std::uint32_t>(crc);
}

}  // namespace brisklume
