/*
 * Runs the whole-bundle checks in an order their data needs: capabilities are collected before
 * being compared with the manifest, and the wearer record is checked against the same counts that
 * are returned to the caller.
 */
#include "nameplate/format/closing_checks.hpp"

#include "nameplate/format/bundle_capabilities.hpp"
#include "nameplate/format/colorway_tones.hpp"
#include "nameplate/format/wearer_record_counts.hpp"

namespace brisklume {

WearerRecordCounts run_closing_checks(NameplateLoadContext& context,
                                      const NameplateAnimations& animations,
                                      std::span<const NameplateVariant> variants) {
  check_colorway_tones(context);
  collect_capabilities(context, animations, variants);
  check_required_capabilities(context);
  const WearerRecordCounts counts = wearer_record_counts(context, animations);
  check_wearer_record(context, counts);
  return counts;
}

}  // namespace brisklume
