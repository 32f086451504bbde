#pragma once
// The process-wide cache of Java strings for texts asked for every frame (state names, texture
// keys): a hit costs one map lookup and one new local reference. It holds at most 4096 entries,
// is never emptied, and its global references are never deleted.
#include <jni.h>

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

#include "util/keyed_hash.hpp"

namespace brisklume::ffi {

class InternedStringCache {
 public:
  static constexpr std::size_t kMaxEntries = 4096;

  // The one cache of the process, built on first use and never torn down.
  static InternedStringCache& instance();

  // A local reference to a Java string equal to `text`, or null when it cannot be made.
  jstring intern(JNIEnv* env, std::string_view text);

  std::size_t size();

 private:
  std::mutex mutex_;
  KeyedTextMap<jobject> strings_;  // texts come from bundles: keyed against collisions
};

jstring intern_java_string(JNIEnv* env, std::string_view text);

}  // namespace brisklume::ffi
