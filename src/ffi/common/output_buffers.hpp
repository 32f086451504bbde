#pragma once
// The renderer's output lists as a C host reads them in place: a pointer to element 0 that is
// never null, also for an empty list (nothing may then be read through it), and counts as the
// fixed-width words of the header.
#include <cstdint>
#include <span>
#include <vector>

#include "util/saturate.hpp"

namespace brisklume::ffi {

template <class T>
const T* first_element(const std::vector<T>& values) {
  static const T nothing{};
  return values.empty() ? &nothing : values.data();
}

// The words of a list of records that are nothing but 32-bit words (runs).
template <class Word, class Record>
const Word* record_words(const std::vector<Record>& records) {
  static_assert(sizeof(Record) % sizeof(Word) == 0 && alignof(Record) == alignof(Word));
  return reinterpret_cast<const Word*>(first_element(records));
}

// The same words as a list, for a copy.
template <class Word, class Record>
std::span<const Word> record_word_list(const std::vector<Record>& records) {
  return {record_words<Word>(records), records.size() * (sizeof(Record) / sizeof(Word))};
}

template <class Record>
std::uint32_t record_count(const std::vector<Record>& records) {
  return saturate_cast<std::uint32_t>(records.size());
}

}  // namespace brisklume::ffi
