#pragma once
// The dialect issues of a parsed nameplate: one error per material layer and node kind that the
// dialect cannot express, code dialect_unsupported at "layers/<id>.json#material" with the names
// "dialect" and "node". Layers in manifest order, kinds ascending within a layer; a layer whose
// material index is out of range gives none.
#include <vector>

#include "issues/issue.hpp"
#include "nameplate/format/nameplate_bundle.hpp"
#include "nameplate/material/shader_dialect.hpp"

namespace brisklume {

std::vector<Issue> material_dialect_issues(const NameplateBundle& bundle, ShaderDialect dialect);

// "core_330" .. "sksl"; a number above 5 is a Fault.
std::string_view shader_dialect_name(ShaderDialect dialect);

}  // namespace brisklume
