# Fails when the shared library exports a defined symbol other than the Java natives and the
# C functions of the public families; a C++ symbol, JNI_OnLoad or a leaked template would show.
execute_process(COMMAND nm -D --defined-only "${LIBRARY}"
  OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(unexpected "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] (.+)$")
    set(name "${CMAKE_MATCH_1}")
    if(NOT name MATCHES "^(Java_org_corvinel_brisklume_[A-Za-z0-9_]+|alloc|dealloc|(bundle|cosmetic|renderer|nameplate|nameplates)_[a-z0-9_]+)$")
      list(APPEND unexpected "${name}")
    endif()
  endif()
endforeach()
if(unexpected)
  message(FATAL_ERROR "unexpected exported symbols: ${unexpected}")
endif()

# The C functions and natives a host links against, each defined code under its plain C name.
set(required
  alloc dealloc cosmetic_text cosmetic_error cosmetic_error_len
  renderer_new renderer_free renderer_error renderer_error_len
  Java_org_corvinel_brisklume_Renderer_nCreate Java_org_corvinel_brisklume_Renderer_nFree
  Java_org_corvinel_brisklume_Renderer_nError
  cosmetic_parse cosmetic_asset_status cosmetic_asset_free cosmetic_texture_count
  cosmetic_texture_info cosmetic_sound_count cosmetic_sound cosmetic_effect_texture_count
  cosmetic_effect_texture_info cosmetic_effect_texture
  Java_org_corvinel_brisklume_CosmeticAsset_nParse Java_org_corvinel_brisklume_CosmeticAsset_nStatus
  Java_org_corvinel_brisklume_CosmeticAsset_nFree
  Java_org_corvinel_brisklume_CosmeticAsset_nTextureCount
  Java_org_corvinel_brisklume_CosmeticAsset_nTextureInfo
  Java_org_corvinel_brisklume_CosmeticAsset_nSoundCount
  Java_org_corvinel_brisklume_CosmeticAsset_nSound
  Java_org_corvinel_brisklume_CosmeticAsset_nEffectTextureCount
  Java_org_corvinel_brisklume_CosmeticAsset_nEffectTextureInfo
  Java_org_corvinel_brisklume_CosmeticAsset_nEffectTexture
  renderer_load_asset renderer_load_emote renderer_load_player renderer_load_cape
  renderer_load_elytra renderer_load_cosmetic renderer_load_animation renderer_load_controllers
  Java_org_corvinel_brisklume_Renderer_nLoadAsset Java_org_corvinel_brisklume_Renderer_nLoadEmote
  Java_org_corvinel_brisklume_Renderer_nLoadPlayer Java_org_corvinel_brisklume_Renderer_nLoadCape
  Java_org_corvinel_brisklume_Renderer_nLoadElytra
  Java_org_corvinel_brisklume_Renderer_nLoadCosmetic
  Java_org_corvinel_brisklume_Renderer_nLoadAnimation
  Java_org_corvinel_brisklume_Renderer_nLoadControllers
  cosmetic_asset_meta_json cosmetic_asset_analyze_json cosmetic_asset_issues_json
  cosmetic_constants_json cosmetic_texture_key cosmetic_resolve_texture cosmetic_bundle_identity
  bundle_part bundle_controllers
  Java_org_corvinel_brisklume_CosmeticAsset_nMetaJson
  Java_org_corvinel_brisklume_CosmeticAsset_nAnalyzeJson
  Java_org_corvinel_brisklume_CosmeticAsset_nIssuesJson
  Java_org_corvinel_brisklume_CosmeticAsset_nTextureKey
  Java_org_corvinel_brisklume_CosmeticAsset_nResolveTexture
  Java_org_corvinel_brisklume_Renderer_nBundlePart
  Java_org_corvinel_brisklume_Renderer_nBundleControllers
  renderer_layout renderer_is_animating renderer_set_motion renderer_set_physics renderer_set_rig
  renderer_set_light_level renderer_play renderer_play_f64 renderer_stop renderer_set_scale
  renderer_set_visible renderer_set_elytra_pose renderer_clear renderer_set_query
  renderer_set_game_part renderer_clear_game_parts renderer_set_seed_wearer
  renderer_set_signal_override renderer_forget_wearer renderer_query_id renderer_part_id
  renderer_host_variable_id renderer_locator_id renderer_part_delta renderer_controller_state
  renderer_pose renderer_pose_f64
  renderer_frame renderer_frame_f64 renderer_frame_wearers renderer_frame_wearers_shaped
  cosmetic_input_layout renderer_output_layout renderer_wearer_input_stride
  renderer_wearer_output_stride renderer_wearer_bytes renderer_wearer_count
  Java_org_corvinel_brisklume_Renderer_nLayout
  Java_org_corvinel_brisklume_Renderer_nSetMotion
  Java_org_corvinel_brisklume_Renderer_nSetPhysics
  Java_org_corvinel_brisklume_Renderer_nSetRig
  Java_org_corvinel_brisklume_Renderer_nSetLightLevel
  Java_org_corvinel_brisklume_Renderer_nPlay
  Java_org_corvinel_brisklume_Renderer_nStop
  Java_org_corvinel_brisklume_Renderer_nSetScale
  Java_org_corvinel_brisklume_Renderer_nSetVisible
  Java_org_corvinel_brisklume_Renderer_nSetElytraPose
  Java_org_corvinel_brisklume_Renderer_nClear
  Java_org_corvinel_brisklume_Renderer_nSetQuery
  Java_org_corvinel_brisklume_Renderer_nSetGamePart
  Java_org_corvinel_brisklume_Renderer_nClearGameParts
  Java_org_corvinel_brisklume_Renderer_nSetSeedWearer
  Java_org_corvinel_brisklume_Renderer_nSetSignalOverride
  Java_org_corvinel_brisklume_Renderer_nForgetWearer
  Java_org_corvinel_brisklume_Renderer_nQueryId
  Java_org_corvinel_brisklume_Renderer_nPartId
  Java_org_corvinel_brisklume_Renderer_nHostVariableId
  Java_org_corvinel_brisklume_Renderer_nLocatorId
  Java_org_corvinel_brisklume_Renderer_nPartDelta
  Java_org_corvinel_brisklume_Renderer_nPartDeltaInto
  Java_org_corvinel_brisklume_Renderer_nControllerState
  Java_org_corvinel_brisklume_Renderer_nPose
  Java_org_corvinel_brisklume_Renderer_nPoseF64
  Java_org_corvinel_brisklume_Renderer_nFault)
# Effect outputs, effect requests and the deterministic ids.
list(APPEND required
  renderer_effect_events renderer_effect_event_floats renderer_effect_geometry
  renderer_sample_effect_rings renderer_break_rings renderer_has_effects
  renderer_effect_texture_count renderer_effect_texture renderer_fire_effect
  renderer_set_effect_colors cosmetic_event_key cosmetic_event_wearer cosmetic_actor_wearer
  cosmetic_pair_seed
  Java_org_corvinel_brisklume_Renderer_nEffectEvents
  Java_org_corvinel_brisklume_Renderer_nEffectEventFloats
  Java_org_corvinel_brisklume_Renderer_nEffectGeometry
  Java_org_corvinel_brisklume_Renderer_nBreakRings
  Java_org_corvinel_brisklume_Renderer_nHasEffects
  Java_org_corvinel_brisklume_Renderer_nEffectTextureCount
  Java_org_corvinel_brisklume_Renderer_nEffectTexture
  Java_org_corvinel_brisklume_Renderer_nFireEffect
  Java_org_corvinel_brisklume_Renderer_nSetEffectColors
  Java_org_corvinel_brisklume_Renderer_nEventKey
  Java_org_corvinel_brisklume_Renderer_nEventWearer
  Java_org_corvinel_brisklume_Renderer_nActorWearer
  Java_org_corvinel_brisklume_Renderer_nPairSeed)
# The mesh builds and their output buffers.
list(APPEND required
  renderer_build_mesh Java_org_corvinel_brisklume_Renderer_nBuildMesh)
set(missing "")
foreach(name IN LISTS required)
  if(NOT symbols MATCHES "(^|\n)[0-9a-fA-F]+ T ${name}(\n|$)")
    list(APPEND missing "${name}")
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "missing exported functions: ${missing}")
endif()
message(STATUS "exports: only the Java natives and C functions")
