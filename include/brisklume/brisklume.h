/* brisklume: player cosmetics and animated nameplates for a Java game client, as data to draw.
 *
 * The C functions of the library. Every function that returns a count or a length returns it
 * (0 or more) on success, BRISKLUME_STATUS_BAD_ARGUMENT when the caller passed something
 * unusable and BRISKLUME_STATUS_CORE_FAILURE when the core failed; functions that return a handle
 * return null on failure. Texts are UTF-8, given as a pointer and a byte length; a length of 0
 * is the empty text whatever the pointer. Texts the library hands back are a pointer and a byte
 * length too, never terminated by a zero byte. A yes/no result or argument is a C `bool`.
 *
 * A fault inside the library's core work (std::bad_alloc included) is caught and reported as
 * BRISKLUME_STATUS_CORE_FAILURE with the operation's fixed message and one line on the standard
 * error stream; nothing is thrown into the caller. A few functions say next to them that they
 * report it otherwise (some loaders as -1 with their message, posing as -1 without one). A
 * fault outside that work ends the process. */
#ifndef BRISKLUME_BRISKLUME_H
#define BRISKLUME_BRISKLUME_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#if defined(BRISKLUME_BUILDING_LIBRARY)
#define BRISKLUME_API __attribute__((visibility("default")))
#else
#define BRISKLUME_API
#endif

/* No function throws into its caller; C++ callers see that in the declarations. */
#if defined(__cplusplus)
#define BRISKLUME_NOEXCEPT noexcept
#else
#define BRISKLUME_NOEXCEPT
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum { BRISKLUME_STATUS_BAD_ARGUMENT = -1, BRISKLUME_STATUS_CORE_FAILURE = -2 };

/* ---- Memory shared with the host ---- */

/* A new uninitialised block of `len` bytes from the library's heap; null when `len` is 0 or the
 * heap refuses the request. */
BRISKLUME_API void* alloc(uint32_t len) BRISKLUME_NOEXCEPT;
/* Frees a block from alloc. Does nothing when `ptr` is null or `len` is 0; otherwise only
 * whether `len` is zero matters. */
BRISKLUME_API void dealloc(void* ptr, uint32_t len) BRISKLUME_NOEXCEPT;

/* ---- Texts and errors of the cosmetic_ functions ----
 * Each thread has its own text and error. A cosmetic_ function that produces a text returns its
 * byte length and leaves the text for cosmetic_text; one that fails returns -1 or -2 and leaves
 * its message for cosmetic_error and cosmetic_error_len. A successful call never changes the
 * error and a failed call never changes the text. */

/* The calling thread's last text; never null (nothing may be read through it when the text is
 * empty). Valid until the next successful text-producing call on this thread or the thread's
 * end. */
BRISKLUME_API const uint8_t* cosmetic_text(void) BRISKLUME_NOEXCEPT;
/* The calling thread's last error message; never null. A later successful call leaves it as it
 * is, so it tells what the last failure was, not whether the last call failed: read it right
 * after a call that returned -1 or -2. The pointer is valid until the next failing cosmetic_
 * call on this thread or the thread's end. */
BRISKLUME_API const uint8_t* cosmetic_error(void) BRISKLUME_NOEXCEPT;
/* The byte length of that message; 0 while no call on this thread has failed. */
BRISKLUME_API int32_t cosmetic_error_len(void) BRISKLUME_NOEXCEPT;

/* ---- Cosmetic assets ----
 * A cosmetic asset is a parsed cosmetic bundle, read without a renderer. It never changes after
 * the parse, so any number of threads may call these functions on one asset at once; its
 * reference count is the only thing that moves. A renderer that installs the asset keeps the
 * bundle alive on its own, so the asset may be freed right after installing. Failures return -1
 * (a bad argument) or -2 (the core failed) and leave the message for cosmetic_error; nothing
 * checks that a handle is live. */
typedef struct BrisklumeCosmeticAsset BrisklumeCosmeticAsset;

/* cosmetic_asset_status: the bundle loaded (asset), loaded with errors in mode 1 (draft), was
 * skipped for a newer format or capabilities the host lacks, is invalid, or was loose files
 * without a manifest (legacy). Only asset and draft hold a bundle to read. */
enum {
  BRISKLUME_ASSET_STATUS_ASSET = 0,
  BRISKLUME_ASSET_STATUS_DRAFT = 1,
  BRISKLUME_ASSET_STATUS_SKIPPED = 2,
  BRISKLUME_ASSET_STATUS_INVALID = 3,
  BRISKLUME_ASSET_STATUS_LEGACY = 4
};

/* Parse modes: 0 keeps only errors and refuses a bundle with any; 1 keeps every issue and a
 * bundle with errors as a draft. */
enum { BRISKLUME_PARSE_ERRORS_ONLY = 0, BRISKLUME_PARSE_KEEP_ALL = 1 };

/* Parses the bundle bytes (normally a zip archive) into a new asset holding one reference, or
 * null on failure. `capabilities` is UTF-8 text naming the features the host can show, one name
 * a line; empty lines are dropped and nothing is trimmed (a carriage return stays in the name).
 * A bundle requiring a name the list lacks is skipped. A null pointer with length 0 means the
 * library's own list of 15 names, kept as it is: nameplate, nameplate_materials,
 * nameplate_flags, nameplate_particles, nameplate_paths, nameplate_letters,
 * nameplate_owned_text, nameplate_reactions, nameplate_one_shots, nameplate_schedules,
 * nameplate_palette_animation, nameplate_masks, nameplate_body_art, reactions, palettes. Of the
 * cosmetic names it holds only reactions and palettes, so without a text a cosmetic bundle that
 * requires anything else comes back skipped. The cosmetic capability names a manifest's
 * "requires" uses (and the analysis report lists as the ones a bundle really uses) are:
 * controllers, springs, effects, particles, trails, sounds, reactions, palettes, custom_colors,
 * rigs, pets, roles, events. A host that can show more passes its full list; any text given,
 * even an empty one, replaces the default completely. `identity` is stored in the bundle
 * unchanged. */
BRISKLUME_API BrisklumeCosmeticAsset* cosmetic_parse(const uint8_t* bundle, uint32_t bundle_len,
                                                     uint32_t mode, const uint8_t* capabilities,
                                                     uint32_t capabilities_len,
                                                     uint64_t identity) BRISKLUME_NOEXCEPT;
/* One of the BRISKLUME_ASSET_STATUS_ values. */
BRISKLUME_API uint32_t cosmetic_asset_status(const BrisklumeCosmeticAsset* asset)
    BRISKLUME_NOEXCEPT;
/* Releases one reference; the last frees the asset. A null asset does nothing. */
BRISKLUME_API void cosmetic_asset_free(BrisklumeCosmeticAsset* asset) BRISKLUME_NOEXCEPT;

/* The bundle's textures as stored. `info_out`, when not null, receives width, height and 1 for a
 * palette-indexed texture (0 otherwise); the result is 4 x width x height, the byte size of the
 * texture in RGBA. */
BRISKLUME_API int32_t cosmetic_texture_count(const BrisklumeCosmeticAsset* asset)
    BRISKLUME_NOEXCEPT;
BRISKLUME_API int32_t cosmetic_texture_info(const BrisklumeCosmeticAsset* asset, uint32_t index,
                                            uint32_t* info_out) BRISKLUME_NOEXCEPT;

/* The bundle's sound files (Ogg Vorbis, as stored; a sound without a file has length 0). A null
 * `out` gives the length only; otherwise the file is copied when `out_capacity` holds it. */
BRISKLUME_API int32_t cosmetic_sound_count(const BrisklumeCosmeticAsset* asset) BRISKLUME_NOEXCEPT;
BRISKLUME_API int32_t cosmetic_sound(const BrisklumeCosmeticAsset* asset, uint32_t index,
                                     uint8_t* out, uint32_t out_capacity) BRISKLUME_NOEXCEPT;

/* The images of the bundle's particle effects and trails, RGBA as stored, never recoloured. The
 * info call writes what cosmetic_texture_info writes and returns the stored byte length; a null
 * `rgba_out` gives that length only. */
BRISKLUME_API int32_t cosmetic_effect_texture_count(const BrisklumeCosmeticAsset* asset)
    BRISKLUME_NOEXCEPT;
BRISKLUME_API int32_t cosmetic_effect_texture_info(const BrisklumeCosmeticAsset* asset,
                                                   uint32_t index,
                                                   uint32_t* info_out) BRISKLUME_NOEXCEPT;
BRISKLUME_API int32_t cosmetic_effect_texture(const BrisklumeCosmeticAsset* asset, uint32_t index,
                                              uint8_t* rgba_out,
                                              uint32_t rgba_capacity) BRISKLUME_NOEXCEPT;

/* ---- Reports of a cosmetic asset ----
 * Each returns the byte length of a compact JSON text, and the bytes are read through
 * cosmetic_text before the next text call on the thread. Keys come in a fixed order; 32-bit
 * values are widened and every number is written in its shortest form, null when not finite. */

/* The description: identity (as a string), kind, attachment, model, textures, palette, clips,
 * controllers, reactions, effects, pet and emote settings. -1 with "the bundle did not load: it
 * is {status}" for an asset without a bundle. */
BRISKLUME_API int32_t cosmetic_asset_meta_json(const BrisklumeCosmeticAsset* asset)
    BRISKLUME_NOEXCEPT;
/* What the bundle costs: capabilities used, quads, bones, spring bones, worst-case live
 * particles, trail points, per-wearer record bytes and texture bytes. -1 without a bundle (as
 * above), -2 with "the core failed analysing this bundle". */
BRISKLUME_API int32_t cosmetic_asset_analyze_json(const BrisklumeCosmeticAsset* asset)
    BRISKLUME_NOEXCEPT;
/* Why the parse ended as it did: status, skip reason, legacy files and every recorded issue.
 * Works for every status and never fails. */
BRISKLUME_API int32_t cosmetic_asset_issues_json(const BrisklumeCosmeticAsset* asset)
    BRISKLUME_NOEXCEPT;
/* The library's published limits, {"limits":{"cape_download_bytes":16777216,...}}; the same text
 * on every call. Never fails. */
BRISKLUME_API int32_t cosmetic_constants_json(void) BRISKLUME_NOEXCEPT;

/* ---- Painted textures and their keys ----
 * A palette-indexed texture is painted in `colorway` (-1: none; else below the bundle's number of
 * colorways) with `custom_count` custom colours: custom_slots[i] (a palette slot 0 to 255) takes
 * custom_rgb[i] (0xRRGGBB; the top byte is ignored), the last pair of a slot counting. Lists may
 * be null when the count is 0. A texture without index map is returned as stored.
 *
 * The key names the painted result: two requests of one bundle that paint the same pixels (the
 * same pairs in any order, with or without earlier pairs of a slot) get the same key, so a host
 * can cache painted textures by it. 0 with the key stored through `key_out`, or -1 with the
 * message ("key_out is null", "no colorway 3, the bundle has 1", "no palette slot 256", ...). */
BRISKLUME_API int32_t cosmetic_texture_key(const BrisklumeCosmeticAsset* asset, uint32_t texture,
                                           int32_t colorway, const uint32_t* custom_slots,
                                           const uint32_t* custom_rgb, uint32_t custom_count,
                                           uint64_t* key_out) BRISKLUME_NOEXCEPT;
/* The painted texture, RGBA rows top to bottom: the byte length 4 x width x height (a null
 * `rgba_out` gives it without painting), -1 for the checks of cosmetic_texture_key and for an
 * `rgba_capacity` below the length, -2 with "the core failed resolving this texture". */
BRISKLUME_API int32_t cosmetic_resolve_texture(const BrisklumeCosmeticAsset* asset,
                                               uint32_t texture, int32_t colorway,
                                               const uint32_t* custom_slots,
                                               const uint32_t* custom_rgb, uint32_t custom_count,
                                               uint8_t* rgba_out,
                                               uint32_t rgba_capacity) BRISKLUME_NOEXCEPT;

/* ---- Bundles without an asset ---- */

/* The identity of a bundle's bytes, to pass to cosmetic_parse: FNV-1a 64 of the bytes, XOR the
 * length, through the SplitMix64 finaliser. 0 with "bundle is null with a length of {}" for a
 * null pointer with a length. */
BRISKLUME_API uint64_t cosmetic_bundle_identity(const uint8_t* bundle,
                                                uint32_t bundle_len) BRISKLUME_NOEXCEPT;

/* A loose bundle's file names, one a line (every line counts, empty ones too; a null or
 * non-UTF-8 text is no names), classified by name alone. bundle_part gives the line of the
 * geometry (part 0), the first other JSON file (1), the texture (2) or the texture sheet (any
 * other part), or -1 for none. bundle_controllers gives the number of controller files and
 * writes the first min(number, out_capacity) of their lines into `out` when it is not null.
 * Neither reports anything else. */
BRISKLUME_API int32_t bundle_part(const uint8_t* names, uint32_t names_len,
                                  uint32_t part) BRISKLUME_NOEXCEPT;
BRISKLUME_API int32_t bundle_controllers(const uint8_t* names, uint32_t names_len, int32_t* out,
                                         uint32_t out_capacity) BRISKLUME_NOEXCEPT;

/* ---- Renderers ----
 * A renderer holds the cosmetic scene of one host view. It is used by one thread at a time. A
 * failing call stores its message in the renderer's error text; a successful call leaves it.
 * A pointer into a buffer the renderer owns is valid until the next call on that renderer. */
typedef struct BrisklumeRenderer BrisklumeRenderer;

/* A new, empty renderer. Running out of memory here ends the process. */
BRISKLUME_API BrisklumeRenderer* renderer_new(void) BRISKLUME_NOEXCEPT;
/* Frees the renderer and everything it holds. A null renderer is accepted and does nothing, so a
 * second close on the host side is harmless once it has cleared its pointer. */
BRISKLUME_API void renderer_free(BrisklumeRenderer* renderer) BRISKLUME_NOEXCEPT;
/* The renderer's last error message (empty before any failure); never null. A later successful
 * call leaves it as it is, so it tells what the last failure was, not whether the last call
 * failed: read it right after a call that reported one. The pointer is valid until the next
 * failing call on the renderer or its release. */
BRISKLUME_API const uint8_t* renderer_error(const BrisklumeRenderer* renderer) BRISKLUME_NOEXCEPT;
/* The byte length of that message; 0 before any failure. */
BRISKLUME_API int32_t renderer_error_len(const BrisklumeRenderer* renderer) BRISKLUME_NOEXCEPT;

/* ---- Loading slots ----
 * A renderer draws numbered slots 0 to 255; a larger slot fails with "no slot {}, the last is
 * 255". Every check runs before anything changes, so a failed call leaves the renderer as it was.
 * Texts are UTF-8 byte ranges; a length of 0 is the empty text whatever the pointer. */

/* Installs a parsed asset (item, pet, emote or effect) into the slot. The slot keeps its own
 * reference to the bundle, so the asset may be freed right after. An emote loaded into the slot
 * of renderer_load_player drives the player model. Checks the handle ("the asset handle is
 * null"), then the slot, then that the asset holds a bundle ("the bundle did not load: it is
 * skipped"). 0, -1 for those and for an asset over the per-wearer limits ("the asset declares 65
 * variables, the limit is 64"), -2 when the core failed. */
BRISKLUME_API int32_t renderer_load_asset(BrisklumeRenderer* renderer, uint32_t slot,
                                          const BrisklumeCosmeticAsset* asset) BRISKLUME_NOEXCEPT;
/* As renderer_load_asset; an emote then drives the model of `slot`, and when `second_slot` is
 * another slot (negative: none) its own model is shown there too, driven by `slot`. A second slot
 * that existed before the call is emptied once the install has succeeded, also for an asset
 * that is no emote. */
BRISKLUME_API int32_t renderer_load_emote(BrisklumeRenderer* renderer, uint32_t slot,
                                          int32_t second_slot,
                                          const BrisklumeCosmeticAsset* asset) BRISKLUME_NOEXCEPT;
/* The built-in player, slim arms when `slim` is non-zero; the slot becomes the player's slot. A
 * bad slot stores its message and does nothing else. */
BRISKLUME_API void renderer_load_player(BrisklumeRenderer* renderer, uint32_t slot,
                                        int32_t slim) BRISKLUME_NOEXCEPT;
/* The built-in cape or elytra with a texture sheet: frames of the frame size stacked top to
 * bottom in the texture; a name ending in "<n>ms.sheet" (50 to 5000) shows each frame n ms,
 * else 0.1 s. A texture width of 0 is one frame. Returns the frame count (1 or more), or -1 for a
 * bad slot. A null or non-UTF-8 name is the empty name. */
BRISKLUME_API int32_t renderer_load_cape(BrisklumeRenderer* renderer, uint32_t slot,
                                         uint32_t frame_width, uint32_t frame_height,
                                         uint32_t texture_width, uint32_t texture_height,
                                         const uint8_t* texture_name,
                                         uint32_t texture_name_len) BRISKLUME_NOEXCEPT;
BRISKLUME_API int32_t renderer_load_elytra(BrisklumeRenderer* renderer, uint32_t slot,
                                           uint32_t frame_width, uint32_t frame_height,
                                           uint32_t texture_width, uint32_t texture_height,
                                           const uint8_t* texture_name,
                                           uint32_t texture_name_len) BRISKLUME_NOEXCEPT;
/* A Bedrock geometry text worn on a body slot (cape, backpack, glasses, wings, left_hand,
 * right_hand, hat, aura, boots, shoulder, pet; case-sensitive), following the rig bone named by
 * `follow` when that is given. Both texture sizes non-zero let the texture be a sheet of frames.
 * 0, or -1 with the message (also when the core failed). */
BRISKLUME_API int32_t renderer_load_cosmetic(BrisklumeRenderer* renderer, uint32_t slot,
                                             const uint8_t* geometry, uint32_t geometry_len,
                                             const uint8_t* body_slot, uint32_t body_slot_len,
                                             const uint8_t* follow, uint32_t follow_len,
                                             uint32_t texture_width,
                                             uint32_t texture_height) BRISKLUME_NOEXCEPT;
/* One Bedrock animation document in place of the slot's asset; only its first animation is kept.
 * It drives whatever model the slot holds, now or later. The document is read as strictly as a
 * manifest bundle's, which refuses much that game files use: Molang with `this`, `c.` names,
 * float suffixes such as `180.0f` or `math.pi` is refused ("molang: unknown name `this`", ...),
 * and so is JSON with comments. More than 64 `variable.` names fail with "molang: {}
 * `variable.` names, the limit is 64". 0, or -1 with the message (also when the core failed). */
BRISKLUME_API int32_t renderer_load_animation(BrisklumeRenderer* renderer, uint32_t slot,
                                              const uint8_t* animation,
                                              uint32_t animation_len) BRISKLUME_NOEXCEPT;
/* An animation document with `count` controller files: `names` names them, one a line (every
 * piece counts, a final line feed adds an empty name); `data` holds them back to back and
 * `sizes` gives each one's byte length. `wanted` names the controllers to keep, one a line (all
 * when empty). The controller files are read as strictly as the animation document (see
 * renderer_load_animation). 0, or -1 with the message (also when the core failed). */
BRISKLUME_API int32_t renderer_load_controllers(BrisklumeRenderer* renderer, uint32_t slot,
                                                const uint8_t* animation, uint32_t animation_len,
                                                const uint8_t* names, uint32_t names_len,
                                                const uint8_t* data, uint32_t data_len,
                                                const uint32_t* sizes, uint32_t count,
                                                const uint8_t* wanted,
                                                uint32_t wanted_len) BRISKLUME_NOEXCEPT;

/* ---- Renderer settings ----
 * Each setter checks its value before it changes anything; a refused value keeps the previous
 * setting and stores its message. */

/* Moves whenever what the renderer draws may have changed (an install, a reset, a visibility
 * change, an elytra pose). A host compares it with the value it saw last to know when to rebuild
 * what depends on the drawn slots. Wraps. */
BRISKLUME_API uint32_t renderer_layout(const BrisklumeRenderer* renderer) BRISKLUME_NOEXCEPT;
/* Whether some installed slot plays something, or (below motion level 2) shows a texture sheet of
 * more than one frame: whether the next frame can look different from this one. */
BRISKLUME_API bool renderer_is_animating(const BrisklumeRenderer* renderer) BRISKLUME_NOEXCEPT;
/* The scene's motion level: 0 full, 1 reduced (springs at half strength, no particles), 2 still
 * (no springs, no effect events, sheets on their first frame). 0, or -1 with "no motion {}". */
BRISKLUME_API int32_t renderer_set_motion(BrisklumeRenderer* renderer,
                                          uint32_t level) BRISKLUME_NOEXCEPT;
/* Whose springs move: mode 0 every wearer's, 1 only those of `wearer` (kept whatever the mode),
 * 2 nobody's. 0, or -1 with "no physics mode {}". */
BRISKLUME_API int32_t renderer_set_physics(BrisklumeRenderer* renderer, uint32_t mode,
                                           uint64_t wearer) BRISKLUME_NOEXCEPT;
/* The rig the cosmetics hang on: 0 player, 2 actor, 3 boat, 4 minecart, 5 horse. Only the player
 * rig has body capsules for the springs. 0, or -1 with "no rig {}" (also for 1). */
BRISKLUME_API int32_t renderer_set_rig(BrisklumeRenderer* renderer,
                                       uint32_t rig) BRISKLUME_NOEXCEPT;
/* The block light level (0 to 15, 15 at creation) the posed build lights with; not checked. */
BRISKLUME_API void renderer_set_light_level(BrisklumeRenderer* renderer,
                                            float level) BRISKLUME_NOEXCEPT;

/* ---- Slot state ----
 * None of these returns a status: a slot above 255 stores "no slot {}, the last is 255" and the
 * call does nothing else, so a host that wants to know reads renderer_error. A valid slot that
 * does not exist yet is created empty. */

/* The time on the frame clock from which the slot's play counts (its clip, its texture sheet).
 * renderer_play takes the time as a 32-bit float; renderer_play_f64 keeps full precision. */
BRISKLUME_API void renderer_play(BrisklumeRenderer* renderer, uint32_t slot,
                                 float start) BRISKLUME_NOEXCEPT;
BRISKLUME_API void renderer_play_f64(BrisklumeRenderer* renderer, uint32_t slot,
                                     double start) BRISKLUME_NOEXCEPT;
/* Forgets the play start: the slot no longer plays. */
BRISKLUME_API void renderer_stop(BrisklumeRenderer* renderer, uint32_t slot) BRISKLUME_NOEXCEPT;
/* The slot's uniform scale where it hangs on an outside bone; any value. */
BRISKLUME_API void renderer_set_scale(BrisklumeRenderer* renderer, uint32_t slot,
                                      float scale) BRISKLUME_NOEXCEPT;
/* Non-zero shows the slot. Only a change of the flag moves renderer_layout. */
BRISKLUME_API void renderer_set_visible(BrisklumeRenderer* renderer, uint32_t slot,
                                        int32_t visible) BRISKLUME_NOEXCEPT;
/* Poses the wings ("leftWing", "rightWing") of the model in the slot: kind 1 lowered (sneaking),
 * 2 gliding with `value` from spread (0) to resting (1), anything else at rest. Moves
 * renderer_layout even when the slot holds nothing. */
BRISKLUME_API void renderer_set_elytra_pose(BrisklumeRenderer* renderer, uint32_t slot,
                                            int32_t kind, float value) BRISKLUME_NOEXCEPT;
/* Empties the slot and forgets every wearer's state in it. */
BRISKLUME_API void renderer_clear(BrisklumeRenderer* renderer, uint32_t slot) BRISKLUME_NOEXCEPT;

/* ---- Host inputs between frames ----
 * A name that is null (with any length) or not UTF-8 is taken as the empty name here. A new name
 * is registered and never removed: a host registers a bounded set of names, not one per frame
 * or per wearer. */

/* The value of the host query registered as `name`, kept until the next frame whose query values
 * cover it. */
BRISKLUME_API void renderer_set_query(BrisklumeRenderer* renderer, const uint8_t* name,
                                      uint32_t name_len, float value) BRISKLUME_NOEXCEPT;
/* One game part as a frame's game-part input would give it: the rest pivot, then position,
 * rotation (radians) and scale, in the host's part frame. The next frame overwrites it, or
 * clears its present flag when its input does not cover it. */
BRISKLUME_API void renderer_set_game_part(BrisklumeRenderer* renderer, const uint8_t* name,
                                          uint32_t name_len, float pivot_x, float pivot_y,
                                          float pivot_z, float x, float y, float z,
                                          float rotation_x, float rotation_y, float rotation_z,
                                          float scale_x, float scale_y,
                                          float scale_z) BRISKLUME_NOEXCEPT;
/* Marks every game part as not present; names, ids and transforms stay. */
BRISKLUME_API void renderer_clear_game_parts(BrisklumeRenderer* renderer) BRISKLUME_NOEXCEPT;
/* `wearer` takes the random phases of `seed_wearer`; a wearer seeded by itself drops its pair.
 * At most 64 pairs are kept: a new wearer beyond them drops the oldest pair. */
BRISKLUME_API void renderer_set_seed_wearer(BrisklumeRenderer* renderer, uint64_t wearer,
                                            uint64_t seed_wearer) BRISKLUME_NOEXCEPT;
/* Pins owner signal `channel` (0 to 22) of `target` to `value`; NaN releases it. 0, or -1 with
 * "no signal {}". */
BRISKLUME_API int32_t renderer_set_signal_override(BrisklumeRenderer* renderer, uint64_t target,
                                                   uint32_t channel,
                                                   float value) BRISKLUME_NOEXCEPT;
/* Drops everything the renderer keeps for the wearer: its state in every slot, its effect
 * colours and fired effects, its signal overrides and its seed pair. Whether any slot had state
 * for it. */
BRISKLUME_API bool renderer_forget_wearer(BrisklumeRenderer* renderer,
                                          uint64_t wearer) BRISKLUME_NOEXCEPT;

/* ---- Ids ----
 * Each registers the name when it is new and returns its id, stable for the renderer's life.
 * Registrations are never removed: a host registers a bounded set of names. */

/* The host query and game part ids; a null or non-UTF-8 name is the empty name. Never fail. */
BRISKLUME_API int32_t renderer_query_id(BrisklumeRenderer* renderer, const uint8_t* name,
                                        uint32_t name_len) BRISKLUME_NOEXCEPT;
BRISKLUME_API int32_t renderer_part_id(BrisklumeRenderer* renderer, const uint8_t* name,
                                       uint32_t name_len) BRISKLUME_NOEXCEPT;
/* The id of a host variable; "variable.x", "v.x" and "x" are the same variable. -1 with
 * "name is null with a length of {}" or "the variable name is not utf-8". */
BRISKLUME_API int32_t renderer_host_variable_id(BrisklumeRenderer* renderer, const uint8_t* name,
                                                uint32_t name_len) BRISKLUME_NOEXCEPT;
/* The id of a locator: a locator of an installed model (the first in slot, bone and locator
 * order), else an attach point ("head", ...). It follows later installs. -1 with the messages of
 * renderer_host_variable_id ("the locator name is not utf-8") or "no locator `{}`" (nothing is
 * registered then), -2 with "the core failed finding this locator". */
BRISKLUME_API int32_t renderer_locator_id(BrisklumeRenderer* renderer, const uint8_t* name,
                                          uint32_t name_len) BRISKLUME_NOEXCEPT;

/* ---- Questions and posing ----
 * A question that finds nothing returns -1 and stores no message. */

/* The current pose of the first bone named `bone` (null or non-UTF-8: the empty name) in the
 * slot's model, as 9 floats into `out`: position x, minus position y, position z (model pixels),
 * rotation x, y, z (radians), scale x, y, z. 0, or -1 when there is no such bone; -1 with "out is
 * null" for a null `out`, which is never written through. */
BRISKLUME_API int32_t renderer_part_delta(BrisklumeRenderer* renderer, uint32_t slot,
                                          const uint8_t* bone, uint32_t bone_len,
                                          float* out) BRISKLUME_NOEXCEPT;
/* The state controller `controller` of the slot is in for `wearer`, as of the last frame that
 * drew the wearer: returns the byte length of the state's name and copies the first
 * min(capacity, length) bytes to `buffer` when it is not null; `elapsed_out`, when not null,
 * gets the seconds since the wearer entered the state. -1 when the slot, the wearer, the
 * controller or its state is not there. */
BRISKLUME_API int32_t renderer_controller_state(BrisklumeRenderer* renderer, uint32_t slot,
                                                uint64_t wearer, uint32_t controller,
                                                uint8_t* buffer, uint32_t capacity,
                                                float* elapsed_out) BRISKLUME_NOEXCEPT;

/* Advances the clock to `time` (seconds on the host's frame clock; a time that is not finite
 * leaves it) and runs the frame update of the host's own player without game-part input and
 * without writing outputs, so that the questions above and the posed build see the new pose.
 * renderer_pose takes the time as a 32-bit float. 0, or -1 when the core failed: unlike the
 * other functions a caught fault gives -1 here, not -2, and stores no message (one line goes to
 * the standard error stream). */
BRISKLUME_API int32_t renderer_pose(BrisklumeRenderer* renderer, float time) BRISKLUME_NOEXCEPT;
BRISKLUME_API int32_t renderer_pose_f64(BrisklumeRenderer* renderer,
                                        double time) BRISKLUME_NOEXCEPT;

/* ---- Meshes and output buffers ----
 * Each build leaves its result in buffers the renderer owns. A getter returns a pointer to
 * element 0 (never null; nothing may be read through it when the buffer is empty) that stays
 * valid, with the data behind it unchanged, until the next call that rebuilds that buffer or
 * frees the renderer. A build that catches an internal fault returns -1, stores no message (one
 * line goes to the standard error stream) and may leave part of its result. */

/* The static mesh: the pose at the last frame's time (the clock does not move) baked into quads
 * of four vertices, rebuilt on every call. Space 1 gives blocks (x / 16, -y / 16 + 1.5, -z / 16),
 * any other value model pixels. Per vertex: position and normal (3 floats each; the normal is
 * the face's turned by the bone matrix and made unit length, not corrected for uneven scale),
 * uv (2 floats, on the slot's current sheet frame) and a glow byte (the bone's glow level, 0
 * without one); nothing is culled or lit. Per slot with quads, in slot order, a run of 4 words:
 * slot, first quad, quad count, 1 for a built-in model. Returns the number of quads. */
BRISKLUME_API int32_t renderer_build_mesh(BrisklumeRenderer* renderer,
                                          int32_t space) BRISKLUME_NOEXCEPT;

/* The posed build: a flat picture of the visible slots for a host that paints triangles. It
 * first moves the frame to `time` as renderer_pose_f64 does (the clock, the owner queries and
 * the frame update of the host's own player, which consumes the effects fired for that frame and
 * replaces the frame's effect events; game parts and host query values keep what the last frame
 * or setter stored), then poses every slot and draws each present face through a camera that
 * orbits (0, look_height, 0) at `distance` model pixels, turned by `yaw` about y and then `pitch`
 * about x (degrees, with their own sign), with a vertical field of view of 45 degrees into a
 * `width` x `height` viewport. A face with a corner behind the camera or less than 0.1 in front
 * of it is left out (nothing is clipped); a built-in model shows only the faces turned towards the
 * camera, bundle geometry both sides.
 *
 * The triangles come back to front, so painting them in index order needs no depth buffer:
 * faces are sorted by splitting planes, which cuts faces that straddle one, and then cut by depth
 * until no piece's deepest vertex lies more than 1.08 times as far as its nearest. Hostile
 * geometry cannot make this unbounded: past 2^20 polygons in one build the faces still waiting
 * are drawn as they stand, and a face is cut by depth at most 4,096 times.
 *
 * Per vertex: the screen position (2 floats, pixels from the top-left corner, y downward), the
 * uv (2 floats, on the slot's current sheet frame) and an opaque grey 0xFFgggggg (the light
 * level or the bone's glow, whichever is brighter, and a fixed light). Triangles are 3 16-bit
 * indices each, fanned from each face's first vertex; the picture ends before the first face
 * that would take it past 65536 vertices. Per run of consecutive triangles of one slot, 3 words:
 * slot, first index, index count. Returns the number of index entries (0 when nothing is visible).
 * renderer_build takes the time as a 32-bit float. The skin, the bone transforms and the static
 * mesh are untouched. */
BRISKLUME_API int32_t renderer_build(BrisklumeRenderer* renderer, float yaw, float pitch,
                                     float distance, float look_height, float width, float height,
                                     float time) BRISKLUME_NOEXCEPT;
BRISKLUME_API int32_t renderer_build_f64(BrisklumeRenderer* renderer, float yaw, float pitch,
                                         float distance, float look_height, float width,
                                         float height, double time) BRISKLUME_NOEXCEPT;

/* The posed build's buffers: 2 renderer_vertex_count() floats of positions and of uvs, that many
 * colours, as many indices as the build returned, and 3 renderer_run_count() words of runs. */
BRISKLUME_API const float* renderer_positions(const BrisklumeRenderer* renderer) BRISKLUME_NOEXCEPT;
BRISKLUME_API uint64_t renderer_vertex_count(const BrisklumeRenderer* renderer) BRISKLUME_NOEXCEPT;
BRISKLUME_API const float* renderer_uvs(const BrisklumeRenderer* renderer) BRISKLUME_NOEXCEPT;
BRISKLUME_API const uint32_t* renderer_colors(const BrisklumeRenderer* renderer) BRISKLUME_NOEXCEPT;
BRISKLUME_API const uint16_t* renderer_indices(const BrisklumeRenderer* renderer)
    BRISKLUME_NOEXCEPT;
BRISKLUME_API const int32_t* renderer_runs(const BrisklumeRenderer* renderer) BRISKLUME_NOEXCEPT;
BRISKLUME_API uint32_t renderer_run_count(const BrisklumeRenderer* renderer) BRISKLUME_NOEXCEPT;

/* The static mesh's buffers, for the Q quads renderer_build_mesh returned: 12 Q floats of
 * positions and of normals, 8 Q floats of uvs, 4 Q glow bytes, and 4 renderer_mesh_run_count()
 * words of runs. */
BRISKLUME_API const float* renderer_mesh_positions(const BrisklumeRenderer* renderer)
    BRISKLUME_NOEXCEPT;
BRISKLUME_API const float* renderer_mesh_normals(const BrisklumeRenderer* renderer)
    BRISKLUME_NOEXCEPT;
BRISKLUME_API const float* renderer_mesh_uvs(const BrisklumeRenderer* renderer) BRISKLUME_NOEXCEPT;
BRISKLUME_API const uint8_t* renderer_mesh_glow(const BrisklumeRenderer* renderer)
    BRISKLUME_NOEXCEPT;
BRISKLUME_API const uint32_t* renderer_mesh_runs(const BrisklumeRenderer* renderer)
    BRISKLUME_NOEXCEPT;
BRISKLUME_API uint32_t renderer_mesh_run_count(const BrisklumeRenderer* renderer)
    BRISKLUME_NOEXCEPT;

/* The skin mesh: every present cube face of the visible slots as a quad of four vertices in
 * model pixels, each tagged with the bone that moves it, so that the host draws the pose of a
 * frame by applying that frame's bone transforms. The mesh does not depend on the pose: it is
 * built again only when renderer_layout moved (by this call, a frame, or the layout and stride
 * functions of the wearer records), and between builds its buffers and their pointers stay as
 * they are. Per vertex: position and normal (3 floats each), uv (2 floats, on the first frame of
 * the slot's texture sheet), a glow byte and a bone number (32 bits). Bones are numbered over the
 * visible slots in slot order and then in model order, bones without cubes included; the skin
 * bone count is their number. Per slot with quads, in slot order, a run of 4 words: slot, first
 * quad, quad count, 1 for a built-in model. Returns the number of quads. */
BRISKLUME_API int32_t renderer_build_skin(BrisklumeRenderer* renderer) BRISKLUME_NOEXCEPT;
/* The skin's buffers, for the Q quads renderer_build_skin returned: 12 Q floats of positions and
 * of normals, 8 Q floats of uvs, 4 Q glow bytes and 4 Q bone numbers, and 4
 * renderer_skin_run_count() words of runs. */
BRISKLUME_API const float* renderer_skin_positions(const BrisklumeRenderer* renderer)
    BRISKLUME_NOEXCEPT;
BRISKLUME_API const float* renderer_skin_normals(const BrisklumeRenderer* renderer)
    BRISKLUME_NOEXCEPT;
BRISKLUME_API const float* renderer_skin_uvs(const BrisklumeRenderer* renderer) BRISKLUME_NOEXCEPT;
BRISKLUME_API const uint8_t* renderer_skin_glow(const BrisklumeRenderer* renderer)
    BRISKLUME_NOEXCEPT;
BRISKLUME_API const uint32_t* renderer_skin_bones(const BrisklumeRenderer* renderer)
    BRISKLUME_NOEXCEPT;
BRISKLUME_API const uint32_t* renderer_skin_runs(const BrisklumeRenderer* renderer)
    BRISKLUME_NOEXCEPT;
BRISKLUME_API uint32_t renderer_skin_run_count(const BrisklumeRenderer* renderer)
    BRISKLUME_NOEXCEPT;
/* Read as the last build left it (0 before any); nothing is built. */
BRISKLUME_API uint32_t renderer_skin_bone_count(const BrisklumeRenderer* renderer)
    BRISKLUME_NOEXCEPT;
/* What the last frame of the host's own player (renderer_frame, renderer_frame_f64) wrote: 12
 * floats per skin bone, a 3x4 transform row by row, and one float per skin run, the v offset of
 * the run's current texture-sheet frame, to add to its v coordinates. */
BRISKLUME_API const float* renderer_skin_transforms(const BrisklumeRenderer* renderer)
    BRISKLUME_NOEXCEPT;
BRISKLUME_API const float* renderer_skin_offsets(const BrisklumeRenderer* renderer)
    BRISKLUME_NOEXCEPT;

/* ---- Frames ----
 * Every argument is checked before anything changes: a call refused with -1 leaves the clock,
 * the wearers' state and the frame's events as they were. Arrays are a pointer and a count; a
 * null pointer with a count of 0 is an empty array, with a count above 0 it is refused with
 * "{name} is null with a length of {count}". Output space 1 places every bone and locator
 * matrix in blocks at the host's player origin (x / 16, -y / 16 + 1.5, -z / 16); any other value
 * leaves model pixels. Matrices are 12 floats, 3x4 row by row. */

/* The frame of the host's own player: `part_count` game parts of 12 floats each (rest pivot,
 * position, rotation in radians, scale, in registration order) and `query_count` values of the
 * registered host queries. Returns the skin bone count B; the bone transforms (12 B floats) and
 * the sheet offsets (one per skin run) are then in the renderer's buffers. -1 for a null array
 * ("parts" counts 12 floats per part) or when the core failed; unlike the other functions a
 * caught fault gives -1 here and leaves the error text as it was. renderer_frame takes the time
 * as a 32-bit float. */
BRISKLUME_API int32_t renderer_frame(BrisklumeRenderer* renderer, float time, const float* parts,
                                     uint32_t part_count, const float* queries,
                                     uint32_t query_count, uint32_t space) BRISKLUME_NOEXCEPT;
BRISKLUME_API int32_t renderer_frame_f64(BrisklumeRenderer* renderer, double time,
                                         const float* parts, uint32_t part_count,
                                         const float* queries, uint32_t query_count,
                                         uint32_t space) BRISKLUME_NOEXCEPT;

/* Wearer records. The input record of one wearer, in floats (P parts, Q queries, V variables):
 *   0            12 P  game parts, as for renderer_frame
 *   12 P         Q     host query values, in registration order
 *   12 P + Q     23    the owner-query values, in their index order
 *   + 23         1     signal bits: a positive finite value, truncated; anything else is 0
 *   + 24         1     motion level: below 0.5 is 0, else rounded, at most 2
 *   + 25         12    root transform (shaped records with root 1; otherwise the identity)
 *   next         V     host variable values, by host variable id
 *   next         2     play (play 1): clip id (negative or not finite: no play), age in seconds
 *   next         5     role (role 1): index 0 to 65535 (else no role), x, y, z, yaw in degrees
 *   next         1     hold (hold 1): on from 0.5
 * The output record (B skin bones, R skin runs, L registered locators):
 *   0            12 B  bone transforms
 *   12 B         R     sheet offsets
 *   12 B + R     12 L  shaped: one transform per locator (zeros for one naming nothing drawn)
 *   next         1     shaped, colorway 1: the palette override of the first slot with one, or -1
 *   next         10 P  shaped, part_deltas 1: per game part the position difference, rotation
 *                      difference (radians), scale ratio and weight; 0,0,0, 0,0,0, 1,1,1, 0
 *                      when nothing moved it
 *   next         1     shaped, play 1: the emote's play value (below)
 * Shaped records with rig 2 (actor) have their bones and locators placed by the wearer's root.
 *
 * The play value is 0 unless the player's slot (renderer_load_player) holds an emote; then it
 * holds the bits of that emote's state for the wearer, a whole number written as a float:
 *   1 (bit 0)      the emote shows (its weight is above 0)
 *   2 (bit 1)      a fading play reached its end
 *   4 (bit 2)      the emote is interrupted: one of bits 4 to 11 is set
 *   8 (bit 3)      fading out after the play ended
 *   16 (bit 4)     the wearer moves and the emote does not allow walking
 *   32 (bit 5)     the wearer moves while sprinting and the emote does not allow sprinting
 *   64 (bit 6)     the wearer sneaks and the emote does not allow crouching
 *   128 (bit 7)    the wearer falls and the emote does not allow falling
 *   256 (bit 8)    the wearer glides and the emote does not allow elytra flight
 *   512 (bit 9)    the wearer swims and the emote does not allow swimming
 *   1024 (bit 10)  the wearer sleeps
 *   2048 (bit 11)  bit 1 of the wearer's signal bits (a hit)
 *   4096 (bit 12)  held: shown at full weight, without fading
 *
 * The sections describe a shaped record, 8 or 9 ints: parts, queries, root (0/1), variables,
 * play (0/1), role (0/1), colorway (0/1), part_deltas (0/1), hold (0/1, 0 when absent). A bad
 * section gives "sections hold {} ints, not 9", "section {name} is {}, not a count" or
 * "section {name} is {}, not 0 or 1".
 *
 * The 9 input layout words: 0 position of the owner values (12 P + Q), 1 of the signal bits,
 * 2 of the motion level, 3 of the root, 4 of the variables, 5 of the play floats, 6 of the role
 * floats, 7 the input stride, 8 the position of the hold float.
 * The 12 output layout words: 0 B, 1 R, 2 L, 3 the colorway flag, 4 the part deltas per record
 * (P with part_deltas 1, else 0), 5 position of the sheet offsets, 6 of the locators, 7 of the
 * colorway, 8 of the part deltas, 9 the output stride, 10 the play flag, 11 position of the play
 * float. Every word stops at 2147483647. */

/* One frame of `count` wearers with plain records of `parts` game parts and `queries` values:
 * the clock advances once, then each wearer is animated with its own state (kept per wearer id)
 * and its record written. Returns B; -1 for a null array ("wearers", "input", "out"), "input
 * holds {} floats, the wearers need {}" or "out holds {} floats, the frame needs {}"; -2 with
 * "the core failed on this frame". Floats past the records are not touched. */
BRISKLUME_API int32_t renderer_frame_wearers(BrisklumeRenderer* renderer, double time,
                                             const uint64_t* wearers, uint32_t count,
                                             const float* input, uint32_t input_len, uint32_t parts,
                                             uint32_t queries, uint32_t space, float* out,
                                             uint32_t out_len) BRISKLUME_NOEXCEPT;
/* The same with shaped records. Checks the sections, then wearers, input and out. */
BRISKLUME_API int32_t renderer_frame_wearers_shaped(BrisklumeRenderer* renderer, double time,
                                                    const uint64_t* wearers, uint32_t count,
                                                    const int32_t* sections, uint32_t section_count,
                                                    const float* input, uint32_t input_len,
                                                    uint32_t space, float* out,
                                                    uint32_t out_len) BRISKLUME_NOEXCEPT;
/* Writes the first min(out_len, 9) input layout words and returns the input stride. Needs no
 * renderer; errors go to cosmetic_error with -1. Unlike renderer_wearer_input_stride, the stride
 * and every word stop at 2147483647 instead of wrapping: a record too long for a buffer shows
 * as a length no buffer has, never as a small one. */
BRISKLUME_API int32_t cosmetic_input_layout(const int32_t* sections, uint32_t section_count,
                                            int32_t* out, uint32_t out_len) BRISKLUME_NOEXCEPT;
/* Brings the skin up to date, writes the first min(out_len, 12) output layout words and returns
 * the output stride; -2 with "the core failed building the skin". */
BRISKLUME_API int32_t renderer_output_layout(BrisklumeRenderer* renderer, const int32_t* sections,
                                             uint32_t section_count, int32_t* out,
                                             uint32_t out_len) BRISKLUME_NOEXCEPT;
/* The plain input stride, queries + 12 parts + 25, wrapping in 32 bits like the host's own
 * arithmetic: parts 357913941 with no queries give 21, not 4294967317. Each frame checks its
 * input length itself, in 64 bits; a host that sizes buffers from counts it does not bound
 * takes the stride from cosmetic_input_layout, which saturates instead. */
BRISKLUME_API uint32_t renderer_wearer_input_stride(uint32_t parts,
                                                    uint32_t queries) BRISKLUME_NOEXCEPT;
/* The plain output stride 12 B + R, after bringing the skin up to date; -2 with "the core failed
 * building the skin". */
BRISKLUME_API int32_t renderer_wearer_output_stride(BrisklumeRenderer* renderer) BRISKLUME_NOEXCEPT;
/* The bytes and the number of the per-wearer rows the renderer keeps (a wearer with state in
 * three slots counts three times). Only live rows count: the rows of a wearer that was forgotten
 * or not drawn for 30 seconds are kept for reuse but no longer counted. */
BRISKLUME_API uint64_t renderer_wearer_bytes(const BrisklumeRenderer* renderer) BRISKLUME_NOEXCEPT;
BRISKLUME_API uint64_t renderer_wearer_count(const BrisklumeRenderer* renderer) BRISKLUME_NOEXCEPT;

/* ---- How slots animate ----
 * Each frame animates every slot for every wearer drawn. A slot whose asset has animation
 * controllers animates only while it has a play (a clip the host plays on it, a pet's role, or
 * the slot's own start): until then its controllers stand still in their initial pose, and so
 * does a pet's generated controller until the host plays the pet's slot. At scene motion level 2
 * a played clip shows its first frame, `query.life_time` reads 0 and no animation events are
 * stepped or reported; a wearer at motion level 2 in a scene that is not is re-animated ten
 * times a second and shows its last pose in between.
 *
 * That saves only the sampling of the slots' clips, their Molang and their reactions between
 * those ticks. Every frame of such a wearer still poses every slot, marks its springs to start
 * again from the animated pose, runs its effect stage (the timers go on, nothing is emitted),
 * and animates in full each slot that ticks animation controllers (a slot with controllers and a
 * play), that the wearer's own play request reaches (unless a pet's stored play already holds
 * it) or that shows a held emote. A throttled wearer can thus cost nearly as much as a full
 * one. */

/* ---- Physics, effects and their events ----
 * A wearer's springs swing only when the wearer is at motion level 0 and the scene below 2 (at
 * half strength at scene level 1), the physics mode is not 2 and, with physics mode 1, the mode's
 * wearer id is the wearer's; otherwise they start again from the animated pose when physics
 * returns. The wearer's root matrix is in model pixels: a root that moves more than 4.0 of them
 * between two spring steps restarts the springs instead of whipping them. Effects run for every
 * wearer; with both motion levels 0 every event passes, when either is 1 only sounds, when
 * either is 2 none (and nothing of the wearer's effects is drawn), though effect timers go on.
 * An effect event is 6 words (the wearer's position in the frame call, the slot, the two words
 * naming what started it, the kind, the index) and 5 floats (x, y, z, volume, pitch). Kind 0 is
 * one of the cosmetic's own particle effects, 1 a sound (the index names it), 2 a vanilla
 * particle burst; the index of a particle names its emitter entry. */

/* ---- Effect outputs ----
 * What the last frame's effects left for the host, readable until the next call that advances
 * the frame (a frame, a pose or a posed build). The event kind word follows the meaning given
 * above; events are copied whole, 6 words or 5 floats each. */

/* The number of events of the last frame; when `out` is not null, also copies the leading whole
 * events that fit in `capacity` words (a capacity below 6 copies nothing). Never fails. */
BRISKLUME_API int32_t renderer_effect_events(const BrisklumeRenderer* renderer, uint32_t* out,
                                             uint32_t capacity) BRISKLUME_NOEXCEPT;
/* The same for the event floats (x, y, z, volume, pitch). */
BRISKLUME_API int32_t renderer_effect_event_floats(const BrisklumeRenderer* renderer, float* out,
                                                   uint32_t capacity) BRISKLUME_NOEXCEPT;
/* The quads of every ring, particle and trail of the last frame for the camera `view` (12
 * floats), 27 floats each, written to `out`; returns the quad count. Call once with a null `out`
 * and length 0 to learn the count, then with 27 floats per quad. -1 with "view is null with a
 * length of {}", "view holds {} floats, not 12", "out is null with a length of {}" or "out holds
 * {} floats, the frame needs {}"; -2 with "the core failed drawing effects". A short `out` may
 * already hold some quads when refused. */
BRISKLUME_API int32_t renderer_effect_geometry(BrisklumeRenderer* renderer, const float* view,
                                               uint32_t view_len, float* out,
                                               uint32_t out_len) BRISKLUME_NOEXCEPT;
/* Brings the rings of every wearer up to date for `view`, at most once a frame (the geometry call
 * does it too when nothing did). 0; -1 with the view messages above; -2 with "the core failed
 * sampling effect rings". */
BRISKLUME_API int32_t renderer_sample_effect_rings(BrisklumeRenderer* renderer, const float* view,
                                                   uint32_t view_len) BRISKLUME_NOEXCEPT;
/* Breaks the rings of `wearer` in every slot that keeps state for it; whether one broke. A core
 * failure breaks nothing, gives false and writes one line to the standard error stream. */
BRISKLUME_API bool renderer_break_rings(BrisklumeRenderer* renderer,
                                        uint64_t wearer) BRISKLUME_NOEXCEPT;

/* ---- Effects of the installed bundles ----
 * Effect textures are numbered slot by slot, each installed bundle's particle effects and then
 * its trails; the numbering changes when a slot is installed or emptied. */

/* Whether some installed bundle has particles, sounds, emitters, trails, named effects or
 * moments. */
BRISKLUME_API bool renderer_has_effects(const BrisklumeRenderer* renderer) BRISKLUME_NOEXCEPT;
BRISKLUME_API int32_t renderer_effect_texture_count(const BrisklumeRenderer* renderer)
    BRISKLUME_NOEXCEPT;
/* Effect texture `index`: its slot into `slot_out` and the first min(capacity, length) bytes of
 * its name into `buffer`, each when not null; returns the name's byte length, or -1 (no message)
 * past the last texture. */
BRISKLUME_API int32_t renderer_effect_texture(const BrisklumeRenderer* renderer, uint32_t index,
                                              int32_t* slot_out, uint8_t* buffer,
                                              uint32_t capacity) BRISKLUME_NOEXCEPT;
/* Queues the named effect `name` for `wearer`'s next frame in every slot whose bundle defines it
 * (at most 256 requests wait; more are dropped) and returns 1 when some slot defines it, also
 * when the queue was full; 0 when none does. -1 with "name is null with a length of {}" or "the
 * effect name is not utf-8". Requests not taken by a frame of the wearer expire after one
 * second. */
BRISKLUME_API int32_t renderer_fire_effect(BrisklumeRenderer* renderer, uint64_t wearer,
                                           const uint8_t* name,
                                           uint32_t name_len) BRISKLUME_NOEXCEPT;
/* The colours `wearer`'s effects are drawn with: a colorway (-1 none) and `count` pairs of palette
 * slot (0 to 255) and RGB (the top 8 bits are ignored). Replaces what the wearer had; colorway -1
 * with no pairs clears it. 0; -1 with "custom_slots is null with a length of {}", "custom_rgb is
 * null with a length of {}", "no colorway {}" or "no palette slot {}" (the slot as a signed
 * 32-bit number), changing nothing. */
BRISKLUME_API int32_t renderer_set_effect_colors(BrisklumeRenderer* renderer, uint64_t wearer,
                                                 int32_t colorway, const uint32_t* custom_slots,
                                                 const uint32_t* custom_rgb,
                                                 uint32_t count) BRISKLUME_NOEXCEPT;

/* ---- Deterministic ids ----
 * Pure functions of their arguments, callable from any thread without a renderer. mix is the
 * SplitMix64 finaliser, G = 0x9E3779B97F4A7C15, all arithmetic modulo 2^64.
 * event_wearer: h = mix(seed + G); h = mix(h ^ 0xB4E0E838FEF3C787);
 *   h = mix(h ^ (((kind << 32) | index) + 3G)).
 * event_key: event_wearer, and when extra is not 0: h = mix(h + G);
 *   h = mix(h ^ 0x0BBB37FB3B64EE53); h = mix(h ^ (extra + 3G)).
 * actor_wearer: h = mix(seed + G); h = mix(h ^ 0xB73667F4D74A41E3); h = mix(h ^ (kind + 3G)).
 * pair_seed: h = mix(min(a, b) + G); h = mix(h ^ (max(a, b) + 2G));
 *   h = mix(h ^ ((c ^ 0x8C2DEA0A2B68FC98) + 3G)); the order of a and b does not matter. */
BRISKLUME_API uint64_t cosmetic_event_key(uint64_t seed, uint8_t kind, uint32_t index,
                                          uint32_t extra) BRISKLUME_NOEXCEPT;
BRISKLUME_API uint64_t cosmetic_event_wearer(uint64_t seed, uint8_t kind,
                                             uint32_t index) BRISKLUME_NOEXCEPT;
BRISKLUME_API uint64_t cosmetic_actor_wearer(uint64_t seed, uint8_t kind) BRISKLUME_NOEXCEPT;
BRISKLUME_API uint64_t cosmetic_pair_seed(uint64_t a, uint64_t b, uint64_t c) BRISKLUME_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* BRISKLUME_BRISKLUME_H */
