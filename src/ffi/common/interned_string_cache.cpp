/*
 * Looks a text up under one mutex and, on a miss, makes the Java string and keeps a global
 * reference to it while there is room.
 */
#include "interned_string_cache.hpp"

#include "java_conversions.hpp"

namespace brisklume::ffi {

InternedStringCache& InternedStringCache::instance() {
  // Deliberately leaked: the cache outlives every thread that may still call into the library.
  static InternedStringCache* cache = new InternedStringCache;
  return *cache;
}

jstring InternedStringCache::intern(JNIEnv* env, std::string_view text) {
  std::lock_guard lock(mutex_);
  if (const auto found = strings_.find(text); found != strings_.end()) {
    // The caller gets a local reference of its own, so deleting it leaves the cached global one
    // valid.
    return static_cast<jstring>(env->NewLocalRef(found->second));
  }
  jstring created = new_java_string(env, text);
  if (created == nullptr || env->ExceptionCheck()) return nullptr;
  // With the cache full the new string is still returned, and the next call for that text makes it
  // again.
  if (strings_.size() < kMaxEntries) {
    if (jobject global = env->NewGlobalRef(created); global != nullptr) {
      strings_.emplace(std::string(text), global);
    }
  }
  return created;
}

std::size_t InternedStringCache::size() {
  std::lock_guard lock(mutex_);
  return strings_.size();
}

jstring intern_java_string(JNIEnv* env, std::string_view text) {
  return InternedStringCache::instance().intern(env, text);
}

}  // namespace brisklume::ffi
