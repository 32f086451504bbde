/* Loads the shipped library at run time, as a host that binds its functions by name does, and
 * looks up every C function of the cosmetic side. Fails with the names it cannot find. */
#include <dlfcn.h>
#include <stddef.h>
#include <stdio.h>

/* The lookup is by exact string, so a function that is renamed or no longer exported shows up only
   when this program runs, not when it compiles. A C function added to the cosmetic side needs its
   name here to be covered. The JNI entry points are not part of the list. */
static const char* const kNames[] = {
    /* memory and the per-thread texts */
    "alloc", "dealloc", "cosmetic_text", "cosmetic_error", "cosmetic_error_len",
    /* cosmetic assets */
    "cosmetic_parse", "cosmetic_asset_status", "cosmetic_asset_free", "cosmetic_texture_count",
    "cosmetic_texture_info", "cosmetic_sound_count", "cosmetic_sound",
    "cosmetic_effect_texture_count", "cosmetic_effect_texture_info", "cosmetic_effect_texture",
    "cosmetic_asset_meta_json", "cosmetic_asset_analyze_json", "cosmetic_asset_issues_json",
    "cosmetic_constants_json", "cosmetic_texture_key", "cosmetic_resolve_texture",
    "cosmetic_bundle_identity", "bundle_part", "bundle_controllers",
    /* renderers and loading */
    "renderer_new", "renderer_free", "renderer_error", "renderer_error_len", "renderer_load_asset",
    "renderer_load_emote", "renderer_load_player", "renderer_load_cape", "renderer_load_elytra",
    "renderer_load_cosmetic", "renderer_load_animation", "renderer_load_controllers",
    /* settings, slots, inputs, ids and questions */
    "renderer_layout", "renderer_is_animating", "renderer_set_motion", "renderer_set_physics",
    "renderer_set_rig", "renderer_set_light_level", "renderer_play", "renderer_play_f64",
    "renderer_stop", "renderer_set_scale", "renderer_set_visible", "renderer_set_elytra_pose",
    "renderer_clear", "renderer_set_query", "renderer_set_game_part", "renderer_clear_game_parts",
    "renderer_set_seed_wearer", "renderer_set_signal_override", "renderer_forget_wearer",
    "renderer_query_id", "renderer_part_id", "renderer_host_variable_id", "renderer_locator_id",
    "renderer_part_delta", "renderer_controller_state", "renderer_pose", "renderer_pose_f64",
    /* frames and wearer records */
    "renderer_frame", "renderer_frame_f64", "renderer_frame_wearers",
    "renderer_frame_wearers_shaped", "cosmetic_input_layout", "renderer_output_layout",
    "renderer_wearer_input_stride", "renderer_wearer_output_stride", "renderer_wearer_bytes",
    "renderer_wearer_count",
    /* mesh builds */
    "renderer_build", "renderer_build_f64", "renderer_build_mesh", "renderer_build_skin",
    /* output buffers */
    "renderer_positions", "renderer_vertex_count", "renderer_uvs", "renderer_colors",
    "renderer_indices", "renderer_runs", "renderer_run_count", "renderer_mesh_positions",
    "renderer_mesh_normals", "renderer_mesh_uvs", "renderer_mesh_glow", "renderer_mesh_runs",
    "renderer_mesh_run_count", "renderer_skin_positions", "renderer_skin_normals",
    "renderer_skin_uvs", "renderer_skin_glow", "renderer_skin_bones", "renderer_skin_runs",
    "renderer_skin_run_count", "renderer_skin_bone_count", "renderer_skin_transforms",
    "renderer_skin_offsets",
    /* effects */
    "renderer_effect_events", "renderer_effect_event_floats", "renderer_effect_geometry",
    "renderer_sample_effect_rings", "renderer_break_rings", "renderer_has_effects",
    "renderer_effect_texture_count", "renderer_effect_texture", "renderer_fire_effect",
    "renderer_set_effect_colors",
    /* deterministic ids */
    "cosmetic_event_key", "cosmetic_event_wearer", "cosmetic_actor_wearer", "cosmetic_pair_seed"};

/* Derived from the array, so adding a name needs no second edit. An enum constant is an int
   constant expression in C, which serves both as the loop bound and for the %d conversions. */
enum { kNameCount = sizeof(kNames) / sizeof(kNames[0]) };

int main(int argc, char** argv) {
  /* Exit code 2 marks wrong usage, and 1 marks a library that cannot be loaded or lacks names. */
  if (argc != 2) {
    fprintf(stderr, "usage: %s LIBRARY\n", argv[0]);
    return 2;
  }
  /* RTLD_NOW resolves the library's own undefined functions at once, so a missing dependency fails
     here and not at some later call. RTLD_LOCAL keeps its symbols out of the global scope; the
     lookups below go through the handle and do not need them there. */
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) {
    /* dlerror describes the latest failure of the dl functions, so it is read before any other of
       them is called. */
    fprintf(stderr, "c_exports_test: %s\n", dlerror());
    return 1;
  }
  int missing = 0;
  for (size_t i = 0; i < kNameCount; ++i) {
    /* A miss is counted and the loop goes on, so one run lists every missing name. */
    if (dlsym(library, kNames[i]) == NULL) {
      fprintf(stderr, "c_exports_test: missing %s\n", kNames[i]);
      ++missing;
    }
  }
  /* The reports below use only the counts held in this program, so the library can be closed
     first. */
  dlclose(library);
  if (missing > 0) {
    fprintf(stderr, "c_exports_test: %d of %d functions missing\n", missing, (int)kNameCount);
    return 1;
  }
  printf("c_exports_test: all %d functions found\n", (int)kNameCount);
  return 0;
}
