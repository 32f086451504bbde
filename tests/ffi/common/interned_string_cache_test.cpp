// The interned-string cache on its C++ side, over a stand-in for the virtual machine's string
// functions, used from two threads at once (the ThreadSanitizer build watches this test).
#include "common/interned_string_cache.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brisklume::ffi {
namespace BRISKLUME_TEST_FILE {

// Java strings made by the stand-in: kept for the whole process, since the cache keeps global
// references to them forever.
struct MadeStrings {
  std::mutex mutex;
  std::deque<std::string> texts;
};

MadeStrings& made_strings() {
  static MadeStrings* made = new MadeStrings;
  return *made;
}

jstring JNICALL new_string_utf(JNIEnv*, const char* modified_utf8) {
  MadeStrings& made = made_strings();
  std::lock_guard lock(made.mutex);
  made.texts.emplace_back(modified_utf8);
  return reinterpret_cast<jstring>(&made.texts.back());
}

jobject JNICALL same_reference(JNIEnv*, jobject reference) {
  return reference;
}

jboolean JNICALL no_exception(JNIEnv*) {
  return JNI_FALSE;
}

// A JNIEnv whose only working functions are the ones the cache calls.
struct StandInEnv {
  StandInEnv() {
    table.NewStringUTF = new_string_utf;
    table.NewLocalRef = same_reference;
    table.NewGlobalRef = same_reference;
    table.ExceptionCheck = no_exception;
    env.functions = &table;
  }
  JNINativeInterface_ table{};
  JNIEnv env{};
};

const std::string& text_of(jstring string) {
  return *reinterpret_cast<const std::string*>(string);
}

TEST(InternedStringCache, TwoThreadsShareOneStringPerText) {
  constexpr int kTexts = 64;
  constexpr int kRounds = 50;
  std::vector<jstring> first_seen(kTexts, nullptr);
  std::vector<jstring> seen_by_other(kTexts, nullptr);
  const auto intern_all = [](std::vector<jstring>& seen, bool backwards) {
    StandInEnv stand_in;
    for (int round = 0; round < kRounds; ++round) {
      for (int i = 0; i < kTexts; ++i) {
        const int n = backwards ? kTexts - 1 - i : i;
        const std::string text = "state.cache_test_" + std::to_string(n);
        const jstring string = intern_java_string(&stand_in.env, text);
        ASSERT_NE(string, nullptr);
        ASSERT_EQ(text_of(string), text);
        if (round > 0) {
          ASSERT_EQ(string, seen[n]) << "a cached text gave a new string";
        }
        seen[n] = string;
      }
    }
  };
  std::thread other(intern_all, std::ref(seen_by_other), true);
  intern_all(first_seen, false);
  other.join();
  // Both threads end up with the one string the cache kept for each text.
  EXPECT_EQ(first_seen, seen_by_other);
  EXPECT_GE(InternedStringCache::instance().size(), std::size_t{kTexts});
  EXPECT_LE(InternedStringCache::instance().size(), InternedStringCache::kMaxEntries);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume::ffi
