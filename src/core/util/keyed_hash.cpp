/*
 * Computes SipHash-2-4 and uses it twice: to hash text for callers, and to derive the keys for
 * that hashing. The first request for a key draws one process-wide secret; each request then takes
 * the next number from an atomic counter and hashes it under the secret, once per key half.
 */
#include "util/keyed_hash.hpp"

#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <random>

namespace brisklume {

namespace {

struct SipState {
  std::uint64_t v0;
  std::uint64_t v1;
  std::uint64_t v2;
  std::uint64_t v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }

  // The word enters v3 before the two compression rounds and v0 after them; this order is part of
  // SipHash, and changing it changes every hash.
  void absorb(std::uint64_t word) {
    v3 ^= word;
    round();
    round();
    v0 ^= word;
  }
};

// Up to eight bytes as a little-endian word.
std::uint64_t load_tail_word(const char* bytes, std::size_t count) {
  std::uint64_t word = 0;
  // The direct copy gives the right number only on a little-endian host and for a full word; the
  // loop below builds the same value from single bytes elsewhere.
  if (count == 8 && std::endian::native == std::endian::little) {
    std::memcpy(&word, bytes, 8);
    return word;
  }
  for (std::size_t i = 0; i < count; ++i) {
    word |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  }
  return word;
}

}  // namespace

std::uint64_t siphash24(SipHashKey key, std::string_view bytes) noexcept {
  SipState state{key.k0 ^ 0x736f6d6570736575ULL, key.k1 ^ 0x646f72616e646f6dULL,
                 key.k0 ^ 0x6c7967656e657261ULL, key.k1 ^ 0x7465646279746573ULL};
  // For 19 bytes whole is 16: two full words, then three bytes left over. At most seven can
  // remain, so the length byte never overlaps them.
  const std::size_t whole = bytes.size() / 8 * 8;
  for (std::size_t i = 0; i < whole; i += 8) state.absorb(load_tail_word(bytes.data() + i, 8));
  // The last word holds the remaining bytes and, in its top byte, the length modulo 256.
  const std::uint64_t last = load_tail_word(bytes.data() + whole, bytes.size() - whole) |
                             (static_cast<std::uint64_t>(bytes.size() & 0xFF) << 56);
  state.absorb(last);
  // Marks the end of the message before the four finalisation rounds.
  state.v2 ^= 0xFF;
  for (int i = 0; i < 4; ++i) state.round();
  return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

namespace {

std::atomic<std::uint64_t> g_secret_draws{0};

SipHashKey draw_secret() {
  std::random_device source;
  const auto word = [&source] {
    return (static_cast<std::uint64_t>(source()) << 32) ^ static_cast<std::uint64_t>(source());
  };
  g_secret_draws.fetch_add(1, std::memory_order_relaxed);
  const std::uint64_t k0 = word();
  return SipHashKey{k0, word()};
}

// The count and which half of the key, as the message hashed under the secret.
std::uint64_t derive_word(SipHashKey secret, std::uint64_t count, std::uint8_t half) {
  // The count is written byte by byte, lowest first, and the ninth byte tells the halves apart, so
  // k0 and k1 come from different messages.
  std::array<char, 9> message{};
  for (std::size_t i = 0; i < 8; ++i) message[i] = static_cast<char>(count >> (8 * i));
  message[8] = static_cast<char>(half);
  return siphash24(secret, std::string_view(message.data(), message.size()));
}

}  // namespace

SipHashKey next_siphash_key() {
  static const SipHashKey secret = draw_secret();  // thread-safe first-use initialisation
  static std::atomic<std::uint64_t> keys_made{0};
  // Relaxed order is enough: fetch_add alone gives concurrent callers different counts, and no
  // other data is published through it.
  const std::uint64_t count = keys_made.fetch_add(1, std::memory_order_relaxed);
  return SipHashKey{derive_word(secret, count, 0), derive_word(secret, count, 1)};
}

std::uint64_t siphash_secret_draws() noexcept {
  return g_secret_draws.load(std::memory_order_relaxed);
}

}  // namespace brisklume
