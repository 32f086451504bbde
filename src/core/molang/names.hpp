#pragma once
// The name tables that Molang programs are compiled against. Every program refers to variables,
// temps, queries and string literals by dense 16-bit ids from one MolangNames; the evaluator,
// hosts and runtimes look the same names up here. Tables only grow: an id never changes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/keyed_hash.hpp"

namespace brisklume {

// The four tables, by their row number.
enum class MolangNameTable : std::uint8_t {
  kVariables = 0,  // the part after "v." or "variable.", lower-case
  kTemps = 1,      // the part after "t." or "temp.", lower-case
  kQueries = 2,    // the part after "q." or "query.", lower-case
  kStrings = 3,    // string literal texts, exactly as written
};

inline constexpr std::size_t kMolangNameTableCount = 4;
// Ids are 16-bit, so a table holds at most this many names.
inline constexpr std::size_t kMolangNamesPerTable = 65536;

class MolangNames {
 public:
  // Draws the one key of its tables (see util/keyed_hash.hpp).
  MolangNames();

  // The id of `text` in `table`, adding it with the next id when it is new. Fails (nothing
  // changes) only when the text is new and the table already holds kMolangNamesPerTable names.
  std::optional<std::uint16_t> intern(MolangNameTable table, std::string_view text);

  // The id of `text` without adding it.
  std::optional<std::uint16_t> find(MolangNameTable table, std::string_view text) const;

  // How many names the table holds.
  std::size_t count(MolangNameTable table) const { return at(table).texts.size(); }

  // The text of an id; throws a Fault for an id the table does not hold.
  const std::string& text(MolangNameTable table, std::uint16_t id) const;

  // The texts of a table in id order; for kStrings this is the string table (entry n has id n).
  const std::vector<std::string>& texts(MolangNameTable table) const { return at(table).texts; }
  const std::vector<std::string>& strings() const { return texts(MolangNameTable::kStrings); }

  // Programs compiled successfully against these names; the serial of the next one.
  std::uint32_t program_count() const { return program_count_; }
  // Returns the serial for a program that has just compiled and advances the count (wrapping).
  std::uint32_t take_serial() { return program_count_++; }

  // The keyed hash of these tables, for other tables of texts that come with the same source
  // (the compile's warning set), so that they need not draw a key of their own.
  const KeyedTextHash& text_hash() const { return text_hash_; }

 private:
  struct Table {
    explicit Table(const KeyedTextHash& hash) : ids(0, hash) {}
    KeyedTextMap<std::uint16_t> ids;  // names come from bundle text: keyed against collisions
    std::vector<std::string> texts;   // texts[id] is the key whose id is id
  };

  Table& at(MolangNameTable table);
  const Table& at(MolangNameTable table) const;

  KeyedTextHash text_hash_;
  std::array<Table, kMolangNameTableCount> tables_;
  std::uint32_t program_count_ = 0;
};

// Free-function spelling of MolangNames::intern, the form the compiler uses.
inline std::optional<std::uint16_t> intern_name(MolangNames& names, MolangNameTable table,
                                                std::string_view text) {
  return names.intern(table, text);
}

}  // namespace brisklume
