#pragma once
// A variant's parameter values: the bundle's values with the members of the variant's "params"
// object laid over them. A variant that sets no value holds the bundle's own list (shared); one
// that does gets a list of its own. Parameter names are found through a hash of the names, made
// once for all the variants of a bundle.
//
//   const VariantParamReader params(context.params);
//   variant.params = params.read(context, variant_object->find("params"), variant_location);
//
// Every bad member is one error `variant` at it and keeps the bundle's value. A bundle with more
// parameters than the limit is refused for that count, after its variants are read: its variants
// keep the bundle's values, so that thousands of variants each setting one of thousands of
// parameters cannot copy the list thousands of times.
#include <optional>
#include <vector>

#include "issues/issue_location.hpp"
#include "json/json_value.hpp"
#include "nameplate/format/load_context.hpp"
#include "nameplate/nameplate_param.hpp"
#include "util/name_positions.hpp"
#include "util/shared_list.hpp"

namespace brisklume {

class VariantParamReader {
 public:
  // Keeps a view of `params`, which must outlive the reader unchanged.
  explicit VariantParamReader(const std::vector<NameplateParam>& params);

  // `params` is the variant's "params" member, none when it has none.
  SharedList<double> read(NameplateLoadContext& context, std::optional<JsonValue> params,
                          const IssueLocation& variant_location) const;

 private:
  const std::vector<NameplateParam>& params_;
  NamePositions positions_;
  SharedList<double> bundle_values_;
};

}  // namespace brisklume
