#pragma once
// The keyed hash of every hash table whose keys come from outside (names in bundles, Molang
// source, texts a host hands over): SipHash-2-4 under a key drawn from the operating system's
// random source when the table is made. Crafted keys cannot be made to collide without the key,
// so no input can turn a table's lookups into linear scans.
//
//   KeyedTextMap<std::uint16_t> ids;                  // std::unordered_map<std::string, ...>
//   ids.emplace("speed", 0);
//   ids.find(std::string_view("speed"));               // no std::string made for the lookup
//   KeyedTextSet seen;                                 // std::unordered_set<std::string>
//   std::unordered_map<std::string_view, int, KeyedTextHash> views;   // keys owned elsewhere
//
// Each table draws its own key (one std::random_device read), and a copied table keeps its
// source's key; there is no process-wide key. Make tables where that read is affordable: once
// per loaded asset or compile environment, not once per frame.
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

// A fresh key from std::random_device.
SipHashKey random_siphash_key();

// The hasher of text-keyed tables: keyed when made, and transparent, so that a table of
// std::string keys is searched with a std::string_view.
class KeyedTextHash {
 public:
  using is_transparent = void;

  KeyedTextHash() : key_(random_siphash_key()) {}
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
