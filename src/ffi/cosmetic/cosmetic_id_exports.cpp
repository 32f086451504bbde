// The 64-bit ids a host derives exactly as the library does: the key of an effect event, the
// wearer id of an event or of an actor standing in for a wearer, and the seed of a pair of
// wearers. They read no state and need no renderer. The salts are part of the interface: a host
// that computes the same ids on its own side must get the same numbers.
#include <jni.h>

#include <algorithm>
#include <cstdint>

#include "brisklume/brisklume.h"
#include "effects/engine/effect_reference.hpp"
#include "util/hash.hpp"

using namespace brisklume;

namespace {

constexpr std::uint64_t kActorSalt = 0xb73667f4d74a41e3ULL;
constexpr std::uint64_t kPairSalt = 0x8c2dea0a2b68fc98ULL;

std::uint64_t actor_wearer(std::uint64_t seed, std::uint8_t kind) {
  std::uint64_t h = splitmix64_mix(seed + kSplitMix64Gamma);
  h = splitmix64_mix(h ^ kActorSalt);
  return splitmix64_mix(h ^ (kind + 3 * kSplitMix64Gamma));
}

// Symmetric in the two wearers, so both sides of a pair find the same seed.
std::uint64_t pair_seed(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
  std::uint64_t h = splitmix64_mix(std::min(a, b) + kSplitMix64Gamma);
  h = splitmix64_mix(h ^ (std::max(a, b) + 2 * kSplitMix64Gamma));
  return splitmix64_mix(h ^ ((c ^ kPairSalt) + 3 * kSplitMix64Gamma));
}

// A Java kind keeps its low 8 bits.
std::uint8_t java_kind(jint kind) {
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(kind) & 0xFFu);
}

}  // namespace

extern "C" {

BRISKLUME_API std::uint64_t cosmetic_event_key(std::uint64_t seed, std::uint8_t kind,
                                               std::uint32_t index, std::uint32_t extra) noexcept {
  return event_key(seed, kind, index, extra);
}

// The key of the event without an extra word.
BRISKLUME_API std::uint64_t cosmetic_event_wearer(std::uint64_t seed, std::uint8_t kind,
                                                  std::uint32_t index) noexcept {
  return event_key(seed, kind, index, 0);
}

BRISKLUME_API std::uint64_t cosmetic_actor_wearer(std::uint64_t seed, std::uint8_t kind) noexcept {
  return actor_wearer(seed, kind);
}

BRISKLUME_API std::uint64_t cosmetic_pair_seed(std::uint64_t a, std::uint64_t b,
                                               std::uint64_t c) noexcept {
  return pair_seed(a, b, c);
}

JNIEXPORT jlong JNICALL Java_org_corvinel_brisklume_Renderer_nEventKey(JNIEnv*, jclass, jlong seed,
                                                                       jint kind, jint index,
                                                                       jint extra) noexcept {
  return static_cast<jlong>(cosmetic_event_key(static_cast<std::uint64_t>(seed), java_kind(kind),
                                               static_cast<std::uint32_t>(index),
                                               static_cast<std::uint32_t>(extra)));
}

JNIEXPORT jlong JNICALL Java_org_corvinel_brisklume_Renderer_nEventWearer(JNIEnv*, jclass,
                                                                          jlong seed, jint kind,
                                                                          jint index) noexcept {
  return static_cast<jlong>(cosmetic_event_wearer(static_cast<std::uint64_t>(seed), java_kind(kind),
                                                  static_cast<std::uint32_t>(index)));
}

JNIEXPORT jlong JNICALL Java_org_corvinel_brisklume_Renderer_nActorWearer(JNIEnv*, jclass,
                                                                          jlong seed,
                                                                          jint kind) noexcept {
  return static_cast<jlong>(
      cosmetic_actor_wearer(static_cast<std::uint64_t>(seed), java_kind(kind)));
}

JNIEXPORT jlong JNICALL Java_org_corvinel_brisklume_Renderer_nPairSeed(JNIEnv*, jclass, jlong a,
                                                                       jlong b, jlong c) noexcept {
  return static_cast<jlong>(cosmetic_pair_seed(
      static_cast<std::uint64_t>(a), static_cast<std::uint64_t>(b), static_cast<std::uint64_t>(c)));
}

}  // extern "C"
