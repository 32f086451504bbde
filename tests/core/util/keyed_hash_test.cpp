#include "util/keyed_hash.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// The published SipHash-2-4 vectors: key bytes 00..0f, message bytes 00, 01, ... of each length.
TEST(KeyedHash, SipHash24MatchesThePublishedVectors) {
  const SipHashKey key{0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL};
  const struct {
    std::size_t length;
    std::uint64_t hash;
  } cases[] = {
      {0, 0x726fdb47dd0e0e31ULL},  {1, 0x74f839c593dc67fdULL},  {2, 0x0d6c8009d9a94f5aULL},
      {3, 0x85676696d7fb7e2dULL},  {4, 0xcf2794e0277187b7ULL},  {5, 0x18765564cd99a68dULL},
      {6, 0xcbc9466e58fee3ceULL},  {7, 0xab0200f58b01d137ULL},  {8, 0x93f5f5799a932462ULL},
      {15, 0xa129ca6149be45e5ULL}, {63, 0x958a324ceb064572ULL},
  };
  std::string message;
  for (int i = 0; i < 64; ++i) message.push_back(static_cast<char>(i));
  for (const auto& c : cases) {
    EXPECT_EQ(siphash24(key, std::string_view(message).substr(0, c.length)), c.hash)
        << "length " << c.length;
  }
}

TEST(KeyedHash, EachHasherGetsItsOwnKey) {
  // Two random 128-bit keys agree with a chance of 2^-128; equal hashes of several texts under
  // two hashers would mean a shared or constant key.
  const KeyedTextHash first;
  const KeyedTextHash second;
  int equal = 0;
  for (const char* text : {"", "speed", "q.anim_time", "textures/cape.png"}) {
    equal += first(text) == second(text) ? 1 : 0;
  }
  EXPECT_LT(equal, 4);
  const KeyedTextHash copy = first;
  EXPECT_EQ(copy("speed"), first("speed"));
}

// Keys come from one secret drawn once: tables made afterwards, on any thread, cost no further
// read of the random source, and no two of them share a key half.
TEST(KeyedHash, TablesAfterTheFirstDrawNothingAndShareNoKey) {
  const KeyedTextMap<int> first_table;
  ASSERT_EQ(siphash_secret_draws(), 1u);

  constexpr int kThreads = 4;
  constexpr int kKeysPerThread = 500;
  std::vector<std::vector<SipHashKey>> keys(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&keys, t] {
      for (int i = 0; i < kKeysPerThread; ++i) keys[t].push_back(next_siphash_key());
    });
  }
  for (std::thread& thread : threads) thread.join();
  const KeyedTextSet later_table;
  EXPECT_EQ(siphash_secret_draws(), 1u);

  std::set<std::uint64_t> halves;
  for (const auto& made : keys) {
    for (const SipHashKey& key : made) {
      halves.insert(key.k0);
      halves.insert(key.k1);
    }
  }
  EXPECT_EQ(halves.size(), std::size_t{2} * kThreads * kKeysPerThread);
}

TEST(KeyedHash, TablesFindStringKeysByView) {
  KeyedTextMap<int> ids;
  ids.emplace("speed", 1);
  ids.emplace(std::string("sp\0eed", 6), 2);
  const std::string_view view = "speed";
  ASSERT_NE(ids.find(view), ids.end());
  EXPECT_EQ(ids.find(view)->second, 1);
  EXPECT_EQ(ids.find(std::string_view("sp\0eed", 6))->second, 2);
  EXPECT_EQ(ids.find(std::string_view("spee")), ids.end());

  KeyedTextSet seen;
  EXPECT_TRUE(seen.insert("a").second);
  EXPECT_FALSE(seen.insert("a").second);
  EXPECT_TRUE(seen.contains(std::string_view("a")));
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
