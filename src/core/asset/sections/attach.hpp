#pragma once
// What a cosmetic hangs on: the manifest's "attach" names a rig (the player, a generic actor, a
// boat, a minecart or a horse), the rig bone the cosmetic follows and the rig part it replaces.
// With a bone, the model's free top-level bones are hung under that bone. Pets are also warned
// about Molang that reads an owner query without "owner.".
#include <string_view>

#include "asset/cosmetic_bundle.hpp"
#include "issues/issue_report.hpp"
#include "json/json_value.hpp"
#include "model/geometry_model.hpp"
#include "molang/names.hpp"

namespace brisklume {

struct BundleLoad;

// The attach settings of the manifest, checked and with names normalised: rig actor for a pet
// without "attach", the player otherwise; on any rig problem the player with nothing else.
AttachSettings read_attach_settings(JsonValue manifest, BundleKind kind, IssueReport& report);

// Hangs the model's top-level bones that name no outside parent under `bone`, moving them and
// everything below them by `offset`. Bones hanging from an outside parent are left alone.
void hang_model_on_bone(GeometryModel& model, std::string_view bone, const ModelVec3& offset);

// One pet_plain_query warning for each owner query (or its "_time" timer) that the bundle's
// Molang read as a plain query, in owner query order.
void check_pet_plain_queries(const MolangNames& names, IssueReport& report);

void load_attach_section(BundleLoad& load);

}  // namespace brisklume
