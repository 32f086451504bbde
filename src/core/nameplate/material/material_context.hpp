#pragma once
// The working state of one material read, what a material may name in its bundle, the material's
// own settings, and the two issue builders the material stages share.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "issues/issue.hpp"
#include "issues/issue_report.hpp"
#include "molang/names.hpp"
#include "molang/options.hpp"
#include "molang/program.hpp"
#include "nameplate/material/material_node.hpp"
#include "nameplate/nameplate_param.hpp"
#include "nameplate/nameplate_program.hpp"
#include "nameplate/sprite_sheet.hpp"
#include "palette/palette_set.hpp"
#include "util/hash.hpp"

namespace brisklume {

// The nameplate's expressions, which Expr nodes add to: the names every nameplate expression is
// compiled against, the compiled programs (an Expr node keeps the index of its own), and the
// options of a material expression's compile (made by material_expressions: strict, with the
// filter of the queries a material expression may read).
// Expr nodes compile against the nameplate's one name table and file their programs in the
// nameplate's program list as material expressions.
struct MaterialExpressions {
  MolangNames& names;
  std::vector<NameplateProgram>& programs;
  MolangOptions options;
};

inline MaterialExpressions material_expressions(MolangNames& names,
                                                std::vector<NameplateProgram>& programs,
                                                QueryFilter query_filter) {
  return {names, programs, MolangOptions{.query_filter = std::move(query_filter), .strict = true}};
}

// What a material may name, owned by the nameplate reader. Only the expressions change: a
// compiled Expr program stays in their list even when its material is refused later.
struct MaterialLookup {
  const PaletteSet& palettes;                // palette slot references
  std::span<const NameplateParam> params{};  // Param nodes
  std::span<const std::string> textures{};   // names of the bundle textures loaded, in order
  std::span<const SpriteSheet> sprites{};    // Sprite nodes
  const MaterialExpressions& expressions;    // Expr nodes
};

// The material object's own settings, handed to the lowering.
struct MaterialSettings {
  std::uint8_t resolution = 0;  // 0 "pixel", 1 "smooth"
  std::array<std::uint8_t, 4> margins{};
  bool emissive = false;
  std::optional<std::uint32_t> outline{};  // slot * 16 + tone
  std::vector<std::uint32_t> tone_hint_colors{};
  std::vector<std::uint32_t> tone_hint_slots{};  // slot * 16 + tone
};

// The ids of a material's nodes and their indices. A material has at most 64 named nodes, so a
// flat list searched front to back beats a tree; each entry keeps a hash of its id, so that the
// search compares texts only where the hashes agree. The ids view the JSON document being read
// and are dropped with the node list.
class NodeIds {
 public:
  static std::uint64_t hash(std::string_view id) { return fnv1a64(id); }

  std::optional<std::uint32_t> find(std::string_view id) const { return find(id, hash(id)); }
  // `id_hash` is hash(id).
  std::optional<std::uint32_t> find(std::string_view id, std::uint64_t id_hash) const {
    for (const Entry& entry : entries_) {
      if (entry.hash == id_hash && entry.id == id) return entry.node;
    }
    return std::nullopt;
  }
  // Records an id that find() does not know, with its hash.
  void add(std::string_view id, std::uint64_t id_hash, std::uint32_t node) {
    entries_.push_back({id_hash, id, node});
  }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear() { entries_.clear(); }
  void reserve(std::size_t count) { entries_.reserve(count); }

 private:
  struct Entry {
    std::uint64_t hash;
    std::string_view id;
    std::uint32_t node;
  };
  std::vector<Entry> entries_;
};

// One read_material call. The caller makes it with the file's path and the lookup; the reader
// owns the node list and the id map and empties them before it returns.
struct MaterialContext {
  MaterialContext(std::string file_path, const MaterialLookup& names, IssueReport& issues)
      : file(std::move(file_path)), lookup(names), report(issues) {}

  std::vector<MaterialNode> nodes{};
  std::string file;  // the material file's path in the bundle, as issue paths write it
  const MaterialLookup& lookup;
  IssueReport& report;
  // The report's plain errors when the call began: a stage that leaves more has failed. Errors
  // only a full report looks for (unknown keys of the material, of a node, of its "in" and "set")
  // are not among them, so that a material is built alike in both report modes.
  std::size_t errors_at_entry = 0;
  NodeIds ids{};  // node id -> node index

  bool has_new_error() const { return report.plain_error_count() > errors_at_entry; }
};

// An error with `code` and no details at file#pointer (the file alone for an empty pointer).
Issue material_issue(IssueCode code, std::string_view location,
                     std::optional<std::string_view> pointer = std::nullopt);

// Pushes material_issue(code, file, pointer) into the context's report.
void push_material_issue(MaterialContext& context, IssueCode code, std::string_view pointer);

}  // namespace brisklume
