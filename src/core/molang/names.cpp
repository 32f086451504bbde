#include "molang/names.hpp"

#include <algorithm>
#include <utility>

#include "util/fault.hpp"

namespace brisklume {

MolangNames::MolangNames()
    : tables_{Table(text_hash_), Table(text_hash_), Table(text_hash_), Table(text_hash_)} {}

MolangNames::Table& MolangNames::at(MolangNameTable table) {
  return checked_at(tables_, static_cast<std::size_t>(table));
}

const MolangNames::Table& MolangNames::at(MolangNameTable table) const {
  return checked_at(tables_, static_cast<std::size_t>(table));
}

std::optional<std::uint16_t> MolangNames::intern(MolangNameTable table, std::string_view text) {
  Table& entry = at(table);
  if (const auto found = entry.ids.find(text); found != entry.ids.end()) return found->second;
  if (entry.texts.size() >= kMolangNamesPerTable) return std::nullopt;
  // Every step that can fail comes before the first change, so a failed allocation leaves the
  // table as it was and the map and the text list always agree.
  const auto id = static_cast<std::uint16_t>(entry.texts.size());
  std::string copy(text);
  if (entry.texts.size() == entry.texts.capacity()) {
    entry.texts.reserve(std::max<std::size_t>(16, entry.texts.capacity() * 2));
  }
  entry.ids.emplace(copy, id);
  entry.texts.push_back(std::move(copy));
  return id;
}

std::optional<std::uint16_t> MolangNames::find(MolangNameTable table, std::string_view text) const {
  const Table& entry = at(table);
  if (const auto found = entry.ids.find(text); found != entry.ids.end()) return found->second;
  return std::nullopt;
}

const std::string& MolangNames::text(MolangNameTable table, std::uint16_t id) const {
  return checked_at(at(table).texts, id);
}

}  // namespace brisklume
