/*
 * Finds a sprite sheet by name, reading and checking its JSON text the first time and answering
 * from the context's lists afterwards. read_sprite_sheet reserves the entry, then a one-use
 * SheetReader turns the file into colours and cells, and the result replaces the empty sheet at
 * the same index. Inside the reader the colours come first, since their sorted keys translate the
 * characters of the rows; then the frame size is taken from the first frame and imposed on the
 * others. Problems that leave more to check only mark the reader as failed, so that further ones
 * are still reported.
 */
#include "nameplate/format/sprite_sheet_reader.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "asset/json_text.hpp"
#include "container/bundle_files.hpp"
#include "json/json_members.hpp"
#include "nameplate/format/color_ref.hpp"
#include "nameplate/format/field_readers.hpp"
#include "util/fault.hpp"
#include "util/utf8.hpp"
#include "util/white_space.hpp"

namespace brisklume {

namespace {

constexpr std::array<std::string_view, 3> kSpriteKeys = {"colors", "rows", "frames"};

// The scalar value at `pos`, advancing past it. The JSON reader only lets valid UTF-8 through;
// a stray byte would still be one character.
char32_t next_character(std::string_view text, std::size_t& pos) {
  // Sheets are nearly all ASCII art: a byte below 0x80 is a whole character.
  if (const auto byte = static_cast<unsigned char>(text[pos]); byte < 0x80) {
    ++pos;
    return byte;
  }
  if (const std::optional<char32_t> scalar = decode_utf8(text, pos)) return *scalar;
  // Moving on by one byte even here guarantees that the loops over a text end.
  ++pos;
  return kReplacementCharacter;
}

// Counts characters, not bytes: "aé." is four bytes but three characters, and three is what the
// frame width is compared with.
std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); ++count) next_character(text, pos);
  return count;
}

// A colour key is one character, neither "." nor white space.
std::optional<char32_t> color_key(std::string_view key) {
  std::size_t pos = 0;
  if (key.empty()) return std::nullopt;
  const char32_t c = next_character(key, pos);
  // pos has moved past one character, so any rest means the key is too long: "ab" leaves it at 1
  // of 2, while the two-byte "é" reaches the end.
  if (pos != key.size() || c == kSpriteTransparentKey || is_white_space(c)) return std::nullopt;
  return c;
}

// Links a key character to its colour once keys_ is sorted apart from colors_: "b" read first and
// "a" second end up as a with 1, then b with 0.
struct KeyedColor {
  char32_t key;
  std::uint8_t index;  // its place among the valid colours
};

// One sheet file being read; `failed` once anything makes the sheet unusable.
class SheetReader {
 public:
  SheetReader(NameplateLoadContext& context, IssueLocation file)
      : context_(context), file_(std::move(file)) {}

  std::optional<SpriteSheet> read(std::string_view name, JsonValue root);

 private:
  void push_sprite(Issue issue) { push_issue(context_.report(), std::move(issue)); }
  Issue sprite_issue(const LazyLocation& at) const {
    return new_error_issue(at, IssueCode::sprite);
  }

  void read_colors(std::optional<JsonValue> colors);
  // Every frame's rows; none when the shape, count or size is wrong.
  std::optional<std::vector<std::vector<std::string_view>>> read_frames(JsonValue root);
  std::optional<std::vector<std::uint8_t>> read_frame(const std::vector<std::string_view>& rows,
                                                      const LazyLocation& at);
  std::optional<std::uint8_t> pixel(char32_t c) const;

  NameplateLoadContext& context_;
  IssueLocation file_;
  // Tested only at the end of read(); until then reading goes on to gather further issues.
  bool failed_ = false;
  std::vector<ColorRef> colors_{};
  std::vector<KeyedColor> keys_{};  // sorted by key
  // Both sizes are set by read_frames, which has to succeed before read_frame can use them.
  std::uint8_t width_ = 0;
  std::uint8_t height_ = 0;
  std::string_view frames_key_{};  // "rows" or "frames"
  bool single_frame_ = false;
};

void SheetReader::read_colors(std::optional<JsonValue> colors) {
  const LazyLocation at = LazyLocation(file_).member("colors");
  if (!colors || !colors->is_object()) {
    push_sprite(sprite_issue(at));
    // read() still goes on to the rows, where with no keys any character but "." counts as
    // unknown.
    failed_ = true;
    return;
  }
  if (colors->size() > kSpriteMaxColors) {
    push_sprite(with_value_detail(
        with_value_detail(sprite_issue(at), "count", static_cast<double>(colors->size())), "limit",
        static_cast<double>(kSpriteMaxColors)));
    failed_ = true;
  }
  for (const JsonMember member : colors->members()) {
    const LazyLocation member_at = at.member(member.key);
    const std::optional<char32_t> key = color_key(member.key);
    if (!key) {
      push_sprite(with_name_detail(sprite_issue(member_at), "key", member.key));
      // A bad entry is dropped without failing the sheet here; the sheet fails later if a row uses
      // a character left without a colour.
      continue;
    }
    const std::optional<std::string_view> text = member.value.string_value();
    if (!text) {
      push_sprite(sprite_issue(member_at));
      continue;
    }
    const ColorRefRead read = read_color_ref(context_, *text, false);
    if (const auto color =
            accept_color_ref(context_.report(), read, member_at, IssueCode::sprite)) {
      // A sheet of more colours than the limit fails, so the capped index is never drawn.
      keys_.push_back(
          {*key, static_cast<std::uint8_t>(std::min(colors_.size(), kSpriteMaxColors))});
      // Added after its key, so that the size taken above is this colour's own index.
      colors_.push_back(*color);
    }
  }
  // Object keys are distinct, so are their characters.
  std::sort(keys_.begin(), keys_.end(),
            [](const KeyedColor& a, const KeyedColor& b) { return a.key < b.key; });
}

// A binary search, which works only because read_colors sorts keys_ by character. "." needs no
// entry, as color_key refuses it as a key.
std::optional<std::uint8_t> SheetReader::pixel(char32_t c) const {
  if (c == kSpriteTransparentKey) return kSpriteCellTransparent;
  const auto found = std::lower_bound(
      keys_.begin(), keys_.end(), c, [](const KeyedColor& a, char32_t key) { return a.key < key; });
  if (found == keys_.end() || found->key != c) return std::nullopt;
  return found->index;
}

std::optional<std::vector<std::vector<std::string_view>>> SheetReader::read_frames(JsonValue root) {
  const std::optional<JsonValue> rows = root.find("rows");
  const std::optional<JsonValue> frames = root.find("frames");
  // Equal means that both or neither were given; exactly one must be.
  if (rows.has_value() == frames.has_value()) {
    push_sprite(sprite_issue(file_));
    return std::nullopt;
  }
  single_frame_ = rows.has_value();
  frames_key_ = single_frame_ ? "rows" : "frames";
  const LazyLocation frames_at = LazyLocation(file_).member(frames_key_);
  const JsonValue value = single_frame_ ? *rows : *frames;
  std::vector<std::vector<std::string_view>> list;
  bool shaped = single_frame_ || value.is_array();
  if (single_frame_) {
    std::optional<std::vector<std::string_view>> frame = read_string_rows(value);
    if (frame) list.push_back(std::move(*frame));
    shaped = frame.has_value();
  } else if (shaped) {
    // The count is not checked yet, so the reservation is capped at the limit.
    list.reserve(std::min(value.size(), kSpriteMaxFrames));
    for (const JsonValue element : value.elements()) {
      std::optional<std::vector<std::string_view>> frame = read_string_rows(element);
      if (!frame) {
        shaped = false;
        break;
      }
      list.push_back(std::move(*frame));
    }
  }
  if (!shaped) {
    push_sprite(sprite_issue(frames_at));
    return std::nullopt;
  }
  if (list.empty() || list.size() > kSpriteMaxFrames) {
    push_sprite(with_value_detail(
        with_value_detail(sprite_issue(frames_at), "count", static_cast<double>(list.size())),
        "limit", static_cast<double>(kSpriteMaxFrames)));
    return std::nullopt;
  }
  // The first frame sets the size for the sheet. The test for 0 rows keeps front() from being
  // called on an empty list.
  const std::size_t height = list.front().size();
  const std::size_t width = height == 0 ? 0 : character_count(list.front().front());
  if (width < 1 || width > kSpriteMaxSize || height < 1 || height > kSpriteMaxSize) {
    Issue issue = with_value_detail(sprite_issue(frames_at), "width", static_cast<double>(width));
    issue = with_value_detail(std::move(issue), "height", static_cast<double>(height));
    push_sprite(with_value_detail(std::move(issue), "limit", static_cast<double>(kSpriteMaxSize)));
    return std::nullopt;
  }
  width_ = static_cast<std::uint8_t>(width);
  height_ = static_cast<std::uint8_t>(height);
  return list;
}

std::optional<std::vector<std::uint8_t>> SheetReader::read_frame(
    const std::vector<std::string_view>& rows, const LazyLocation& at) {
  // This has to come before any cell is written: the exact counts are what keep the cell index
  // inside width_ * height_.
  const bool sized =
      rows.size() == height_ && std::all_of(rows.begin(), rows.end(), [&](std::string_view row) {
        return character_count(row) == width_;
      });
  if (!sized) {
    Issue issue = with_value_detail(sprite_issue(at), "width", width_);
    push_sprite(with_value_detail(std::move(issue), "height", height_));
    return std::nullopt;
  }
  std::vector<std::uint8_t> cells(std::size_t{width_} * height_, kSpriteCellTransparent);
  bool clean = true;
  std::size_t cell = 0;
  for (const std::string_view row : rows) {
    const std::size_t row_end = cell + width_;
    for (std::size_t pos = 0; pos < row.size(); ++cell) {
      const std::size_t start = pos;
      const char32_t c = next_character(row, pos);
      const std::optional<std::uint8_t> index = pixel(c);
      if (!index) {
        push_sprite(with_name_detail(sprite_issue(at), "key", row.substr(start, pos - start)));
        clean = false;
        break;
      }
      cells[cell] = *index;
    }
    // After an unknown character the row is left early, so the index jumps to the next row's
    // start: at width 3, stopping at cell 1 goes on at 3. A bad row thus reports its first unknown
    // character only.
    cell = row_end;
  }
  if (!clean) return std::nullopt;
  return cells;
}

std::optional<SpriteSheet> SheetReader::read(std::string_view name, JsonValue root) {
  if (!root.is_object()) {
    push_sprite(sprite_issue(file_));
    return std::nullopt;
  }
  check_unknown_keys(context_.report(), file_.file_name, file_.pointer, root, kSpriteKeys);
  read_colors(root.find("colors"));
  std::optional<std::vector<std::vector<std::string_view>>> frames = read_frames(root);
  if (!frames) return std::nullopt;
  std::vector<std::vector<std::uint8_t>> cells;
  cells.reserve(frames->size());
  const LazyLocation frames_at = LazyLocation(file_).member(frames_key_);
  for (std::size_t f = 0; f < frames->size(); ++f) {
    // A single frame is the "rows" value itself; otherwise the issue points at the frame's own
    // element.
    const LazyLocation at = single_frame_ ? frames_at : frames_at.element(f);
    std::optional<std::vector<std::uint8_t>> frame = read_frame((*frames)[f], at);
    if (!frame) {
      // Later frames are still checked. cells is then shorter than frames, which never shows
      // because failed_ discards it.
      failed_ = true;
      continue;
    }
    cells.push_back(std::move(*frame));
  }
  if (failed_) return std::nullopt;
  return assemble_sprite_sheet(std::string(name), std::move(colors_), std::move(cells), width_,
                               height_);
}

}  // namespace

// The views point into the text of the value's document, so they must not outlive it; the sheet
// keeps only cells made from them. An empty array gives an empty list, not none, which leaves its
// refusal to the size checks of the reader.
std::optional<std::vector<std::string_view>> read_string_rows(JsonValue value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<std::string_view> rows;
  rows.reserve(value.size());
  for (const JsonValue element : value.elements()) {
    const std::optional<std::string_view> text = element.string_value();
    if (!text) return std::nullopt;
    rows.push_back(*text);
  }
  return rows;
}

SpriteSheet assemble_sprite_sheet(std::string name, std::vector<ColorRef> colors,
                                  std::vector<std::vector<std::uint8_t>> frames, std::uint8_t width,
                                  std::uint8_t height) {
  return SpriteSheet{.name = std::move(name),
                     .loaded = true,
                     .colors = std::move(colors),
                     .frames = std::move(frames),
                     .frame_width = width,
                     .frame_height = height};
}

// The three containers grow together, so one index serves both lists and the map. The last index
// possible is 65535, which still fits 16 bits.
std::uint16_t add_sprite_entry(NameplateLoadContext& context, std::string_view name) {
  check(context.sprite_names.size() < kMaxSpriteSheets, "the sprite list is full");
  const auto index = static_cast<std::uint16_t>(context.sprite_names.size());
  context.sprite_names.emplace_back(name);
  context.sprites.push_back(SpriteSheet{.name = std::string(name)});
  context.sprite_positions.emplace(name, index);
  return index;
}

SpriteSheetRef read_sprite_sheet(NameplateLoadContext& context, std::string_view name,
                                 const LazyLocation& location) {
  if (const auto seen = context.sprite_positions.find(name);
      seen != context.sprite_positions.end()) {
    // A sheet that failed earlier is found here too, with loaded false, so its file is neither
    // read nor reported again.
    return {context.sprites.at(seen->second).loaded, seen->second};
  }
  // Refused before anything is done with the name: past the limit a bundle may still name a
  // sheet hundreds of thousands of times.
  if (context.sprite_names.size() >= kMaxSpriteSheets) {
    push_issue(context.report(), with_value_detail(new_error_issue(location, IssueCode::sprite),
                                                   "limit", static_cast<double>(kMaxSpriteSheets)));
    return {};
  }
  const std::string reference = location.path();
  ManifestContainer& container = context.reader.container;
  const std::optional<std::string> path =
      id_file_path(container, "sprites", name, "json", reference);
  if (!path) return {};
  // Entered before the file is read, so that a missing or broken file also leaves a remembered
  // name.
  const std::uint16_t index = add_sprite_entry(context, name);

  const std::optional<JsonDocument> document = read_json_document(container, *path, reference);
  if (!document) return {false, index};
  SheetReader reader(context, IssueLocation{*path, ""});
  std::optional<SpriteSheet> sheet = reader.read(name, document->root());
  if (!sheet) return {false, index};
  // Replaces the empty sheet as a whole, and with it the loaded flag that later lookups return.
  context.sprites.at(index) = std::move(*sheet);
  return {true, index};
}

}  // namespace brisklume
