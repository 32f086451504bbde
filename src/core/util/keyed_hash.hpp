#pragma once
// The keyed hash of every hash table whose keys come from outside (names in bundles, Molang
// source, texts a host hands over): SipHash-2-4 under a key of the table's own. Crafted keys
// cannot be made to collide without the key, so no input can turn a table's lookups into linear
// scans.
//
//   KeyedTextMap<std::uint16_t> ids;                  // std::unordered_map<std::string, ...>
//   ids.emplace("speed", 0);
//   ids.find(std::string_view("speed"));               // no std::string made for the lookup
//   KeyedTextSet seen;                                 // std::unordered_set<std::string>
//   std::unordered_map<std::string_view, int, KeyedTextHash> views;   // keys owned elsewhere
//
// The process draws one 128-bit secret from the operating system's random source
// (std::random_device), once, on the first table made by any thread; a draw costs microseconds,
// and a bundle load makes several tables. Each table's key is SipHash of that secret and a
// process-wide count of the keys handed out, so every table still gets a key of its own that
// cannot be told without the secret, at the cost of two short hashes. A copied table keeps its
// source's key.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace brisklume {

struct SipHashKey {
  std::uint64_t k0 = 0;
  std::uint64_t k1 = 0;
};

// SipHash-2-4 of `bytes` under `key`, the key's two words read as its little-endian halves.
std::uint64_t siphash24(SipHashKey key, std::string_view bytes) noexcept;

// A key no table has had before in this process, derived from the process secret (drawn on the
// first call). Safe to call from any thread.
SipHashKey next_siphash_key();

// How many times this process has read the operating system's random source for keys: 0 before
// the first key, 1 ever after.
std::uint64_t siphash_secret_draws() noexcept;

// The hasher of text-keyed tables: keyed when made, and transparent, so that a table of
// std::string keys is searched with a std::string_view.
class KeyedTextHash {
 public:
  using is_transparent = void;

  KeyedTextHash() : key_(next_siphash_key()) {}
  explicit KeyedTextHash(SipHashKey key) : key_(key) {}

  std::size_t operator()(std::string_view text) const noexcept {
    return static_cast<std::size_t>(siphash24(key_, text));
  }

 private:
  SipHashKey key_;
};

template <class Value>
using KeyedTextMap = std::unordered_map<std::string, Value, KeyedTextHash, std::equal_to<>>;
using KeyedTextSet = std::unordered_set<std::string, KeyedTextHash, std::equal_to<>>;

}  // namespace brisklume
