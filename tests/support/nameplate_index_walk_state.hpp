#pragma once
// The state the parts of the nameplate index walk share: the bundle, the faults found so far and
// the checks every part makes (an index into a list, a colour reference, a program of a kind).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "nameplate/format/nameplate_bundle.hpp"

namespace brisklume::testing {

class IndexWalk {
 public:
  explicit IndexWalk(const NameplateBundle& bundle) : bundle_(bundle) {}

  const NameplateBundle& bundle() const { return bundle_; }
  std::vector<std::string> take_faults() { return std::move(faults_); }

  // Records "<where>: <what>" when `holds` is false; gives `holds`.
  bool expect(bool holds, const std::string& where, std::string_view what);
  // `value` must be below `size`, the length of the list called `list`.
  bool index(const std::string& where, std::size_t value, std::size_t size, std::string_view list);

  bool layer(const std::string& where, std::size_t value);
  bool sprite(const std::string& where, std::size_t value);
  bool slot(const std::string& where, std::size_t value);
  // A tone, a literal colour of the bundle or a sample along a slot's ramp.
  void color(const std::string& where, ColorRef ref);
  // Each of `refs` as a colour, at "<where>[i]".
  void colors(const std::string& where, std::span<const ColorRef> refs);
  // A program of the bundle's list, compiled as `kind`.
  void program(const std::string& where, std::size_t value, ProgramKind kind);

  // Frames of sprite sheet `sheet`, 0 for an index past the list.
  std::size_t sheet_frames(std::size_t sheet) const;

 private:
  const NameplateBundle& bundle_;
  std::vector<std::string> faults_{};
};

// "<where>[i]"
std::string at_index(const std::string& where, std::size_t i);

// Each breakpoint's max above its min, and its sprite among the sheets.
void walk_breakpoints(IndexWalk& walk, const std::string& where,
                      const std::vector<WidthBreakpoint>& breakpoints);

void walk_layers(IndexWalk& walk);
void walk_animations(IndexWalk& walk);
void walk_materials(IndexWalk& walk);

}  // namespace brisklume::testing
