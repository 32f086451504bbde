#include "container/raw_inflate.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace brisklume {
namespace {

// Raw deflate: negative window bits tell zlib there is no header or trailer.
constexpr int kRawDeflateWindowBits = -15;

// Output is inflated and checked in pieces of this size, so that the CRC-32 reads each piece
// while it is still in cache.
constexpr std::uint32_t kInflatePiece = 64 * 1024;

// One inflate stream per thread, set up once and reset for each entry: setting one up allocates
// zlib's state, which costs more than inflating a small entry.
class ThreadInflater {
 public:
  ThreadInflater() = default;
  ~ThreadInflater() {
    if (ready_) inflateEnd(&stream_);
  }
  ThreadInflater(const ThreadInflater&) = delete;
  ThreadInflater& operator=(const ThreadInflater&) = delete;

  // A stream at the start of a new input, or nothing when zlib cannot set one up.
  z_stream* fresh_stream() {
    if (!ready_) {
      stream_ = z_stream{};
      ready_ = inflateInit2(&stream_, kRawDeflateWindowBits) == Z_OK;
      return ready_ ? &stream_ : nullptr;
    }
    return inflateReset(&stream_) == Z_OK ? &stream_ : nullptr;
  }

 private:
  z_stream stream_{};
  bool ready_ = false;
};

// The CRC-32 of no bytes, where every computation starts.
constexpr std::uint32_t kCrc32Start = 0;

std::uint32_t extend_crc32(std::uint32_t crc, const std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    const std::size_t piece = std::min<std::size_t>(size, std::numeric_limits<uInt>::max());
    crc = static_cast<std::uint32_t>(crc32(crc, bytes, static_cast<uInt>(piece)));
    bytes += piece;
    size -= piece;
  }
  return crc;
}

}  // namespace

std::optional<InflatedBytes> inflate_raw_with_crc(std::span<const std::uint8_t> data,
                                                  std::uint32_t expected_size) {
  static_assert(sizeof(uInt) >= sizeof(std::uint32_t));
  if (data.size() > std::numeric_limits<uInt>::max()) return std::nullopt;
  // A stream too short to reach the declared size fails before the buffer exists.
  if (expected_size > std::uint64_t{data.size()} * kDeflateMaxExpansion) return std::nullopt;
  thread_local ThreadInflater inflater;
  z_stream* const stream = inflater.fresh_stream();
  if (stream == nullptr) return std::nullopt;
  // zlib never writes through next_in; the cast only satisfies its pre-const interface.
  stream->next_in = const_cast<Bytef*>(data.data());
  stream->avail_in = static_cast<uInt>(data.size());

  InflatedBytes out{std::vector<std::uint8_t>(expected_size), kCrc32Start};
  std::uint32_t produced = 0;
  while (produced < expected_size) {
    stream->next_out = out.bytes.data() + produced;
    stream->avail_out = std::min(expected_size - produced, kInflatePiece);
    const uInt room = stream->avail_out;
    const int status = inflate(stream, Z_NO_FLUSH);
    const uInt piece = room - stream->avail_out;
    out.crc = extend_crc32(out.crc, out.bytes.data() + produced, piece);
    produced += piece;
    if (status == Z_STREAM_END) {
      if (produced != expected_size) return std::nullopt;
      return out;
    }
    // Z_BUF_ERROR here means the input ran out before the stream ended.
    if (status != Z_OK) return std::nullopt;
  }

  // The declared size is reached; the stream must end without producing another byte.
  std::uint8_t extra = 0;
  stream->next_out = &extra;
  stream->avail_out = 1;
  const int status = inflate(stream, Z_NO_FLUSH);
  if (status != Z_STREAM_END || stream->avail_out != 1) return std::nullopt;
  return out;
}

std::optional<std::vector<std::uint8_t>> inflate_raw_exact(std::span<const std::uint8_t> data,
                                                           std::uint32_t expected_size) {
  std::optional<InflatedBytes> inflated = inflate_raw_with_crc(data, expected_size);
  if (!inflated) return std::nullopt;
  return std::move(inflated->bytes);
}

std::uint32_t zip_crc32(std::span<const std::uint8_t> data) {
  return extend_crc32(kCrc32Start, data.data(), data.size());
}

}  // namespace brisklume
