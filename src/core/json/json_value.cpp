#include "json/json_value.hpp"

#include <algorithm>
#include <bit>

#include "util/fault.hpp"

namespace brisklume {

bool JsonValue::is_number() const {
  const JsonKind k = kind();
  return k == JsonKind::unsigned_integer || k == JsonKind::negative_integer ||
         k == JsonKind::floating;
}

bool JsonValue::is_integer() const {
  const JsonKind k = kind();
  return k == JsonKind::unsigned_integer || k == JsonKind::negative_integer;
}

std::optional<bool> JsonValue::bool_value() const {
  if (!is_bool()) return std::nullopt;
  return raw().payload != 0;
}

std::optional<std::string_view> JsonValue::string_value() const {
  if (!is_string()) return std::nullopt;
  return arena_->slice(static_cast<std::uint32_t>(raw().payload), raw().count);
}

std::optional<std::uint64_t> JsonValue::u64_value() const {
  if (kind() != JsonKind::unsigned_integer) return std::nullopt;
  return raw().payload;
}

std::optional<std::int64_t> JsonValue::i64_value() const {
  const std::uint64_t bits = raw().payload;
  switch (kind()) {
    case JsonKind::unsigned_integer:
      if (bits > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
      return static_cast<std::int64_t>(bits);
    case JsonKind::negative_integer:
      return std::bit_cast<std::int64_t>(bits);
    default:
      return std::nullopt;
  }
}

std::optional<double> JsonValue::number_value() const {
  const std::uint64_t bits = raw().payload;
  switch (kind()) {
    case JsonKind::unsigned_integer:
      return static_cast<double>(bits);
    case JsonKind::negative_integer:
      return static_cast<double>(std::bit_cast<std::int64_t>(bits));
    case JsonKind::floating:
      return std::bit_cast<double>(bits);
    default:
      return std::nullopt;
  }
}

std::size_t JsonValue::size() const {
  return is_array() || is_object() ? raw().count : 0;
}

JsonValue JsonValue::at(std::size_t index) const {
  check(is_array() && index < raw().count, "JSON array index out of range");
  return JsonValue(arena_, checked_at(arena_->elements, raw().payload + index));
}

JsonMember JsonValue::member_at(std::size_t index) const {
  check(is_object() && index < raw().count, "JSON member index out of range");
  const json_detail::Member& member =
      checked_at(arena_->members, static_cast<std::uint32_t>(raw().payload) + index);
  return JsonMember{arena_->key(member), JsonValue(arena_, member.value)};
}

std::optional<JsonValue> JsonValue::find(std::string_view key) const {
  if (!is_object()) return std::nullopt;
  const json_detail::Node& node = raw();
  const auto first = static_cast<std::uint32_t>(node.payload);
  const auto* members = arena_->members.data() + first;
  if (node.count <= kJsonLinearLookupMembers) {
    for (std::uint32_t i = 0; i < node.count; ++i) {
      if (arena_->key(members[i]) == key) return JsonValue(arena_, members[i].value);
    }
    return std::nullopt;
  }
  const auto* order = arena_->member_order.data() + (node.payload >> 32);
  const auto* found = std::lower_bound(order, order + node.count, key,
                                       [&](std::uint32_t index, std::string_view k) {
                                         return arena_->key(arena_->members[index]) < k;
                                       });
  if (found == order + node.count) return std::nullopt;
  const json_detail::Member& member = arena_->members[*found];
  if (arena_->key(member) != key) return std::nullopt;
  return JsonValue(arena_, member.value);
}

JsonValue::Elements JsonValue::elements() const {
  return Elements(*this, is_array() ? raw().count : 0);
}

JsonValue::Members JsonValue::members() const {
  return Members(*this, is_object() ? raw().count : 0);
}

}  // namespace brisklume
