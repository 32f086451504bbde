/*
 * Answers typed integer reads and key lookups on a value by reading its node in the shared arena.
 * A value of the wrong kind gives nullopt, not a Fault. A lookup scans small objects and
 * binary-searches large ones through their sorted index, and either way returns a new view on the
 * same arena.
 */
#include "json/json_value.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "util/fault.hpp"

namespace brisklume {

void JsonValue::index_fault(const char* what) {
  raise_fault(what);
}

std::optional<std::uint64_t> JsonValue::u64_value() const {
  if (kind() != JsonKind::unsigned_integer) return std::nullopt;
  return raw().payload;
}

std::optional<std::int64_t> JsonValue::i64_value() const {
  const std::uint64_t bits = raw().payload;
  switch (kind()) {
    case JsonKind::unsigned_integer:
      // 9223372036854775807 still passes; one more would turn negative in the cast, so it gives
      // nullopt.
      if (bits > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
      return static_cast<std::int64_t>(bits);
    case JsonKind::negative_integer:
      return std::bit_cast<std::int64_t>(bits);
    default:
      return std::nullopt;
  }
}

std::optional<JsonValue> JsonValue::find(std::string_view key) const {
  if (!is_object()) return std::nullopt;
  const json_detail::Node& node = raw();
  // The cast drops the high half, which belongs to the sorted index: payload 0x0000000500000020
  // means members from 32 and order entries from 5.
  const auto first = static_cast<std::uint32_t>(node.payload);
  const auto* members = arena_->members.data() + first;
  if (node.count <= kJsonLinearLookupMembers) {
    // Readers look up each key they know in turn, so nearly every member compared is not the one
    // sought: its length or first byte turns it away without a call to memcmp. The parser put
    // every key inside the text.
    const char* text = arena_->text.data();
    for (std::uint32_t i = 0; i < node.count; ++i) {
      const json_detail::Member& member = members[i];
      if (member.key_size != key.size()) continue;
      const char* member_key = text + member.key_offset;
      // The sizes already match, so an empty key is a hit here, before either first byte is read.
      if (key.empty() ||
          (member_key[0] == key[0] && std::memcmp(member_key, key.data(), key.size()) == 0)) {
        return JsonValue(arena_, member.value);
      }
    }
    return std::nullopt;
  }
  const auto* order = arena_->member_order.data() + (node.payload >> 32);
  const auto* found = std::lower_bound(order, order + node.count, key,
                                       [&](std::uint32_t index, std::string_view k) {
                                         // Order entries index the whole members array, so `first`
                                         // is not added. The index must be sorted by this same
                                         // string_view comparison.
                                         return arena_->key(arena_->members[index]) < k;
                                       });
  if (found == order + node.count) return std::nullopt;
  const json_detail::Member& member = arena_->members[*found];
  // lower_bound gives the first key not less than the one sought: looking for "b" among "a" and
  // "c" lands on "c".
  if (arena_->key(member) != key) return std::nullopt;
  return JsonValue(arena_, member.value);
}

}  // namespace brisklume
