#pragma once
// Reading animation controller documents ("animation_controllers": identifier -> controller)
// into ControllerDefs, compiling every Molang text into the asset's names:
//
//   const ControllerText files[] = {{"controllers/pet.json", json_text}};
//   std::vector<ControllerDef> read = read_controllers_document(files, names, strict, report);
//   ControllerSet set = select_controllers(std::move(read), requested, report);
//
// The reader never stops at the first problem. Each problem is an error issue at its member path
// ("file#animation_controllers.<id>.states.<state>.transitions"), and a controller that raised
// any issue is left out as a whole while the others of the file are kept. Unknown keys are
// errors here whatever the report's keep_all says, and so are server-side texts: a Molang text
// that starts with "@" or "/" (an event or command) and queries of components or properties.
#include <span>
#include <string_view>
#include <vector>

#include "controller/controller_def.hpp"
#include "issues/issue_report.hpp"
#include "json/json_value.hpp"
#include "molang/names.hpp"

namespace brisklume {

// One controller document: the file name its issues carry and its JSON text.
struct ControllerText {
  std::string_view file_name;
  std::string_view json;
};

// Parses each text within the bundle JSON limits (a text that does not parse adds its one
// issue and nothing else) and reads it; the controllers of all files, in the given order.
std::vector<ControllerDef> read_controllers_document(std::span<const ControllerText> files,
                                                     MolangNames& names, bool strict,
                                                     IssueReport& report);

// A state's animations handed over as a list rather than written into the document: they are
// read in place of the "animations" member of the state of that name, as if it held one
// single-member object per name, the name mapped to weight_prefix followed by its position in
// the list, issues and all. A generated controller may play every clip of a bundle in one state
// so, where writing the list out only to read it back would cost more than all else the load
// does. Past the first two weights, which tell where their position lies in the compiled
// program, each is that program with its own position bound in (MolangProgram::bind_constant),
// taking the serial its compile would take.
struct ListedStateAnimations {
  std::string_view state;
  std::span<const std::string> names;
  std::string_view weight_prefix;
};

// The controllers of one parsed document, in document order; `listed` is read in place of the
// animations of its state.
std::vector<ControllerDef> read_controllers(std::string_view file_name, JsonValue document,
                                            MolangNames& names, bool strict, IssueReport& report,
                                            const ListedStateAnimations* listed = nullptr);

// The query filter of controller Molang: refuses every query whose name contains "component"
// and the queries "property" and "has_property", which read server-side entity data.
bool reject_component_queries(std::string_view query_name);

}  // namespace brisklume
