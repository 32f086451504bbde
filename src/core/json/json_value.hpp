#pragma once
// Parsed JSON documents. A JsonDocument owns one arena that holds every value of the document;
// JsonValue is a small view (arena pointer and index) that stays valid while the document lives,
// even if the document object is moved.
//
// Object members keep their insertion order; a repeated key keeps its first position and takes
// the last value. Numbers keep their kind: a non-negative integer is unsigned 64-bit, a negative
// integer is signed 64-bit, and anything else (a fraction, an exponent, -0, an integer beyond
// 64 bits) is a double.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brisklume {

enum class JsonKind : std::uint8_t {
  null,
  boolean,
  unsigned_integer,
  negative_integer,
  floating,
  string,
  array,
  object,
};

// Objects with more members than this get a key-sorted index, so that a lookup in a hostile
// object of tens of thousands of members costs a binary search instead of a scan.
inline constexpr std::uint32_t kJsonLinearLookupMembers = 16;

namespace json_detail {

struct Node {
  JsonKind kind = JsonKind::null;
  std::uint32_t count = 0;    // string bytes, array elements or object members
  std::uint64_t payload = 0;  // scalar bits, or where the contents start (see Arena)
};

struct Member {
  std::uint32_t key_offset;
  std::uint32_t key_size;
  std::uint32_t value;  // node index
};

// All storage of one document. Strings live in `text`; an array node's payload is the index of
// its first entry in `elements`; an object node's payload holds the index of its first entry in
// `members` (low 32 bits) and, for large objects, of its first entry in `member_order` (high 32
// bits), which lists the object's member indices sorted by key.
struct Arena {
  std::vector<Node> nodes;
  std::vector<Member> members;
  std::vector<std::uint32_t> elements;
  std::vector<std::uint32_t> member_order;
  std::string text;

  std::string_view slice(std::uint32_t offset, std::uint32_t size) const {
    return std::string_view(text).substr(offset, size);
  }
  std::string_view key(const Member& member) const {
    return slice(member.key_offset, member.key_size);
  }
};

}  // namespace json_detail

struct JsonMember;

// The accessors that readers call once per value are defined here, so that walking a document
// costs no call per value.
class JsonValue {
 public:
  JsonValue(const json_detail::Arena* arena, std::uint32_t node) : arena_(arena), node_(node) {}

  JsonKind kind() const { return raw().kind; }
  bool is_null() const { return kind() == JsonKind::null; }
  bool is_bool() const { return kind() == JsonKind::boolean; }
  bool is_number() const {
    const JsonKind k = kind();
    return k == JsonKind::unsigned_integer || k == JsonKind::negative_integer ||
           k == JsonKind::floating;
  }
  bool is_integer() const {  // unsigned or negative integer kind
    const JsonKind k = kind();
    return k == JsonKind::unsigned_integer || k == JsonKind::negative_integer;
  }
  bool is_string() const { return kind() == JsonKind::string; }
  bool is_array() const { return kind() == JsonKind::array; }
  bool is_object() const { return kind() == JsonKind::object; }

  // Each gives nothing when the value is not of a fitting kind.
  std::optional<bool> bool_value() const {
    if (!is_bool()) return std::nullopt;
    return raw().payload != 0;
  }
  std::optional<std::string_view> string_value() const {
    if (!is_string()) return std::nullopt;
    return arena_->slice(static_cast<std::uint32_t>(raw().payload), raw().count);
  }
  std::optional<std::uint64_t> u64_value() const;  // the unsigned integer kind only
  std::optional<std::int64_t> i64_value() const;   // integers that fit in 64 signed bits
  std::optional<double> number_value() const {     // any number, as the nearest double
    const json_detail::Node& node = raw();
    switch (node.kind) {
      case JsonKind::unsigned_integer:
        return static_cast<double>(node.payload);
      case JsonKind::negative_integer:
        return static_cast<double>(std::bit_cast<std::int64_t>(node.payload));
      case JsonKind::floating:
        return std::bit_cast<double>(node.payload);
      default:
        return std::nullopt;
    }
  }

  // Elements of an array or members of an object; 0 for anything else.
  std::size_t size() const { return is_array() || is_object() ? raw().count : 0; }

  // The element at `index` of an array (Fault when out of range or not an array).
  JsonValue at(std::size_t index) const {
    const json_detail::Node& node = raw();
    const std::uint64_t element = node.payload + index;
    if (node.kind != JsonKind::array || index >= node.count || element >= arena_->elements.size()) {
      index_fault("JSON array index out of range");
    }
    return JsonValue(arena_, arena_->elements[element]);
  }
  // The member at `index` of an object, in member order (Fault likewise).
  inline JsonMember member_at(std::size_t index) const;
  // The value of the member with this exact key; nothing when absent or not an object.
  std::optional<JsonValue> find(std::string_view key) const;

  class Elements;
  class Members;
  inline Elements elements() const;  // empty unless an array
  inline Members members() const;    // empty unless an object

 private:
  const json_detail::Node& raw() const { return arena_->nodes[node_]; }
  [[noreturn]] static void index_fault(const char* what);
  template <class, class, class>
  friend class JsonChildRange;

  const json_detail::Arena* arena_;
  // A node index, held in a full word although it fits in 32 bits. The value travels in two
  // registers and is often spilled and reloaded whole: with a 32-bit field, the reload would read
  // 4 bytes the spill never wrote and stall until the store reaches the cache.
  std::uint64_t node_;
};

// One member of an object: its key and its value, both views into the document.
struct JsonMember {
  std::string_view key;
  JsonValue value;
};

JsonMember JsonValue::member_at(std::size_t index) const {
  const json_detail::Node& node = raw();
  const std::uint64_t slot = static_cast<std::uint32_t>(node.payload) + index;
  if (node.kind != JsonKind::object || index >= node.count || slot >= arena_->members.size()) {
    index_fault("JSON member index out of range");
  }
  const json_detail::Member& member = arena_->members[slot];
  return JsonMember{arena_->key(member), JsonValue(arena_, member.value)};
}

// Ranges over the children of one array or object. The children's entries are found and checked
// against the arena once, when the range is made, so that stepping through them costs no lookup
// of the parent.
template <class Derived, class Entry, class Item>
class JsonChildRange {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Item;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Item;

    iterator() = default;
    iterator(const json_detail::Arena* arena, const Entry* entry) : arena_(arena), entry_(entry) {}
    Item operator*() const { return Derived::make_item(arena_, *entry_); }
    iterator& operator++() {
      ++entry_;
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++entry_;
      return before;
    }
    bool operator==(const iterator& other) const { return entry_ == other.entry_; }

   private:
    const json_detail::Arena* arena_ = nullptr;
    const Entry* entry_ = nullptr;
  };

  iterator begin() const { return iterator(arena_, first_); }
  iterator end() const { return iterator(arena_, first_ + size_); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 protected:
  // The `size` entries of `entries` from `first` on (Fault when they run past its end).
  JsonChildRange(const json_detail::Arena* arena, const std::vector<Entry>& entries,
                 std::uint64_t first, std::size_t size)
      : arena_(arena), size_(size) {
    if (first > entries.size() || size > entries.size() - first) {
      JsonValue::index_fault("JSON children out of range");
    }
    first_ = entries.data() + first;
  }

 private:
  const json_detail::Arena* arena_;
  const Entry* first_ = nullptr;
  std::size_t size_;
};

class JsonValue::Elements : public JsonChildRange<Elements, std::uint32_t, JsonValue> {
 public:
  static JsonValue make_item(const json_detail::Arena* arena, std::uint32_t node) {
    return JsonValue(arena, node);
  }

 private:
  friend class JsonValue;
  using JsonChildRange::JsonChildRange;
};

class JsonValue::Members : public JsonChildRange<Members, json_detail::Member, JsonMember> {
 public:
  static JsonMember make_item(const json_detail::Arena* arena, const json_detail::Member& member) {
    return JsonMember{arena->key(member), JsonValue(arena, member.value)};
  }

 private:
  friend class JsonValue;
  using JsonChildRange::JsonChildRange;
};

JsonValue::Elements JsonValue::elements() const {
  if (!is_array()) return Elements(arena_, arena_->elements, 0, 0);
  return Elements(arena_, arena_->elements, raw().payload, raw().count);
}

JsonValue::Members JsonValue::members() const {
  if (!is_object()) return Members(arena_, arena_->members, 0, 0);
  return Members(arena_, arena_->members, static_cast<std::uint32_t>(raw().payload), raw().count);
}

// The owner of one parsed document. Move-only; values stay valid across moves.
class JsonDocument {
 public:
  explicit JsonDocument(std::unique_ptr<const json_detail::Arena> arena)
      : arena_(std::move(arena)) {}

  JsonValue root() const { return JsonValue(arena_.get(), 0); }

 private:
  std::unique_ptr<const json_detail::Arena> arena_;
};

}  // namespace brisklume
