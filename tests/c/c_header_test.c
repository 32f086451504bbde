/* Compiles as C11 against the public header, links with the shipped library and calls its C
 * functions the way a C host would. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "brisklume/brisklume.h"

/* Shared by all checks of the program; main turns it into the exit code. */
static int failures = 0;

/* Reports and carries on, so one run shows every failed check. It does not stop the caller: a test
   that goes on to use a pointer has to test it for null itself, as memory_blocks and
   cosmetic_assets do. */
static void expect(int condition, const char* what) {
  if (!condition) {
    fprintf(stderr, "c_header_test: %s\n", what);
    ++failures;
  }
}

static void status_words(void) {
  /* Pins the numbers themselves. A host that binds the functions by name may compare results with
     plain -1 and -2, without this header. */
  expect(BRISKLUME_STATUS_BAD_ARGUMENT == -1, "bad argument is -1");
  expect(BRISKLUME_STATUS_CORE_FAILURE == -2, "core failure is -2");
}

static void memory_blocks(void) {
  expect(alloc(0) == NULL, "alloc(0) gives null");
  uint8_t* block = (uint8_t*)alloc(16);
  expect(block != NULL, "alloc(16) gives a block");
  if (block != NULL) {
    /* Writes the whole block, so all 16 bytes have to be usable, and leaves a pattern for the
       check after the zero-length dealloc. */
    memset(block, 0x5A, 16);
    dealloc(block, 0); /* a length of 0 frees nothing: the block stays usable */
    expect(block[15] == 0x5A, "dealloc with length 0 leaves the block");
    dealloc(block, 16);
  }
  /* Nothing is left to compare afterwards: the check is that a null block with a nonzero length
     returns normally. */
  dealloc(NULL, 8);
}

static void thread_texts(void) {
  expect(cosmetic_text() != NULL, "cosmetic_text is never null");
  expect(cosmetic_error() != NULL, "cosmetic_error is never null");
  /* Holds only while no cosmetic call has failed on this thread, so main runs this test before
     cosmetic_assets, which provokes failures on purpose. */
  expect(cosmetic_error_len() == 0, "no error before any failure");
}

static void renderers(void) {
  BrisklumeRenderer* renderer = renderer_new();
  expect(renderer != NULL, "renderer_new gives a renderer");
  expect(renderer_error(renderer) != NULL, "renderer_error is never null");
  expect(renderer_error_len(renderer) == 0, "a new renderer has no error");
  renderer_free(renderer);
  /* Freeing null has to return without effect, so a host can free a handle it never got. */
  renderer_free(NULL);
}

/* A stored zip archive of one file, manifest.json, written here so that the program needs no
 * zip library: local header, data, central directory entry, end record. */
static const char kManifest[] = "{\"format\":1,\"kind\":\"effect\",\"id\":\"spark\"}";

/* Writes the low `bytes` bytes of value in little-endian order, as zip fields require, and returns
   the offset after them, so calls chain through `at`. For example, 0x04034b50 with 4 bytes becomes
   50 4B 03 04. The count must not exceed 4, the width of value, and the caller provides the room
   in out. */
static size_t put(uint8_t* out, size_t at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + (size_t)i] = (uint8_t)(value >> (8 * i));
  return at + (size_t)bytes;
}

/* The CRC-32 that zip uses, computed bit by bit from the low end, without a table. An empty input
   gives 0, because the starting value is all ones and the result is inverted. */
static uint32_t crc32_of(const uint8_t* data, size_t length) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < length; ++i) {
    crc ^= data[i];
    /* 0 - (crc & 1) is a mask: all ones when the low bit is set, so the polynomial is mixed in,
       and 0 when it is clear, so the step is a plain shift. The unsigned wraparound is well
       defined. */
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

/* Returns the archive's length. With the 13-byte name and the 41-byte manifest, the local header,
   name and data take 30 + 13 + 41 = 84 bytes, the central entry 46 + 13 = 59 and the end record
   22, so 165 bytes in all. The callers' 256-byte buffers have to grow if the manifest does. */
static size_t manifest_zip(uint8_t* out) {
  static const char name[] = "manifest.json";
  /* The terminating zero of a string literal counts in sizeof but is not part of the name or the
     data. */
  const uint32_t name_len = sizeof name - 1;
  const uint32_t data_len = sizeof kManifest - 1;
  const uint32_t crc = crc32_of((const uint8_t*)kManifest, data_len);
  size_t at = 0;
  at = put(out, at, 0x04034b50u, 4);
  at = put(out, at, 20, 2); /* version needed */
  at = put(out, at, 0, 2);  /* flags */
  at = put(out, at, 0, 2);  /* stored */
  at = put(out, at, 0, 4);  /* time and date */
  at = put(out, at, crc, 4);
  /* Compressed size, then uncompressed size. The entry is stored, so both are the plain length. */
  at = put(out, at, data_len, 4);
  at = put(out, at, data_len, 4);
  at = put(out, at, name_len, 2);
  at = put(out, at, 0, 2);
  memcpy(out + at, name, name_len);
  at += name_len;
  memcpy(out + at, kManifest, data_len);
  at += data_len;
  /* Remembered for the end record, which tells a reader where the central directory starts: offset
     84 here. */
  const size_t central = at;
  at = put(out, at, 0x02014b50u, 4);
  at = put(out, at, 20, 2); /* version made by */
  at = put(out, at, 20, 2);
  at = put(out, at, 0, 2);
  at = put(out, at, 0, 2);
  at = put(out, at, 0, 4);
  /* The checksum, sizes and name length repeat those of the local header; a reader may compare the
     two copies. */
  at = put(out, at, crc, 4);
  at = put(out, at, data_len, 4);
  at = put(out, at, data_len, 4);
  at = put(out, at, name_len, 2);
  at = put(out, at, 0, 2); /* extra */
  at = put(out, at, 0, 2); /* comment */
  at = put(out, at, 0, 2); /* disk */
  at = put(out, at, 0, 2); /* internal attributes */
  at = put(out, at, 0, 4); /* external attributes */
  at = put(out, at, 0, 4); /* local header offset */
  memcpy(out + at, name, name_len);
  at += name_len;
  /* Measured before the end record is written, because the directory size covers only the entry
     and its name: 59 bytes. */
  const size_t central_len = at - central;
  at = put(out, at, 0x06054b50u, 4);
  at = put(out, at, 0, 2);
  at = put(out, at, 0, 2);
  /* The entry count appears twice, for this disk and for the whole archive; both are 1. */
  at = put(out, at, 1, 2);
  at = put(out, at, 1, 2);
  at = put(out, at, (uint32_t)central_len, 4);
  at = put(out, at, (uint32_t)central, 4);
  /* An archive comment of length 0, so the end record is the last thing in the archive. */
  at = put(out, at, 0, 2);
  return at;
}

static void cosmetic_assets(void) {
  uint8_t archive[256];
  const size_t length = manifest_zip(archive);
  /* The 42 stands where reports_and_textures passes the hash of the archive's bytes; parsing has
     to succeed with a number that is not that hash. */
  BrisklumeCosmeticAsset* asset =
      cosmetic_parse(archive, (uint32_t)length, BRISKLUME_PARSE_ERRORS_ONLY, NULL, 0, 42);
  expect(asset != NULL, "cosmetic_parse gives an asset");
  if (asset != NULL) {
    expect(cosmetic_asset_status(asset) == BRISKLUME_ASSET_STATUS_ASSET, "the bundle loaded");
    expect(cosmetic_texture_count(asset) == 0, "no textures");
    expect(cosmetic_sound_count(asset) == 0, "no sounds");
    expect(cosmetic_effect_texture_count(asset) == 0, "no effect textures");
    uint32_t info[3] = {0, 0, 0};
    uint8_t out[4];
    /* With a count of 0 even index 0 is past the end, so each of these reads has to be refused. */
    expect(cosmetic_texture_info(asset, 0, info) == BRISKLUME_STATUS_BAD_ARGUMENT, "no texture 0");
    expect(cosmetic_sound(asset, 0, out, sizeof out) == BRISKLUME_STATUS_BAD_ARGUMENT,
           "no sound 0");
    expect(cosmetic_effect_texture_info(asset, 0, info) == BRISKLUME_STATUS_BAD_ARGUMENT,
           "no effect texture 0");
    expect(cosmetic_effect_texture(asset, 0, NULL, 0) == BRISKLUME_STATUS_BAD_ARGUMENT,
           "no effect texture 0 to copy");
    /* Several calls above fail, and the text must be that of the last one,
       cosmetic_effect_texture. The comparison uses the length and the bytes and does not rely on a
       terminating zero. */
    static const char message[] = "no effect texture 0, the bundle has 0";
    expect(cosmetic_error_len() == (int32_t)(sizeof message - 1) &&
               memcmp(cosmetic_error(), message, sizeof message - 1) == 0,
           "the last failure's message");
    BrisklumeRenderer* renderer = renderer_new();
    expect(renderer_load_asset(renderer, 1, asset) == 0, "renderer_load_asset installs");
    /* Freed straight after the install, while the renderer stays in use: slot 1 must not need the
       caller's handle any more. */
    cosmetic_asset_free(asset);
    expect(renderer_load_emote(renderer, 2, -1, NULL) == BRISKLUME_STATUS_BAD_ARGUMENT,
           "a null emote handle is refused");
    renderer_load_player(renderer, 0, 1);
    static const char sheet[] = "cape.120ms.sheet";
    /* The frame count follows from the heights: a sheet 160 high holds 160 / 32 = 5 frames of
       height 32. */
    expect(renderer_load_cape(renderer, 3, 64, 32, 64, 160, (const uint8_t*)sheet,
                              (uint32_t)(sizeof sheet - 1)) == 5,
           "a cape sheet of 5 frames");
    expect(renderer_load_elytra(renderer, 4, 64, 32, 0, 0, NULL, 0) == 1, "elytra of one frame");
    static const char slot[] = "Hat";
    /* The bundle is null as well, yet the stored message checked below names the slot, so the slot
       name is what gets reported. */
    expect(renderer_load_cosmetic(renderer, 5, NULL, 0, (const uint8_t*)slot,
                                  (uint32_t)(sizeof slot - 1), NULL, 0, 0,
                                  0) == BRISKLUME_STATUS_BAD_ARGUMENT,
           "body slot names are case-sensitive");
    static const char animation[] = "{\"format_version\":\"1.8.0\",\"animations\":{}}";
    expect(renderer_load_animation(renderer, 6, (const uint8_t*)animation,
                                   (uint32_t)(sizeof animation - 1)) == 0,
           "renderer_load_animation loads");
    expect(renderer_load_controllers(renderer, 6, (const uint8_t*)animation,
                                     (uint32_t)(sizeof animation - 1), NULL, 0, NULL, 0, NULL, 0,
                                     NULL, 0) == 0,
           "renderer_load_controllers loads");
    /* The two loads in between succeed, so this also checks that a success does not clear an
       earlier failure's text. */
    static const char refused[] = "unknown body slot `Hat`";
    expect(renderer_error_len(renderer) == (int32_t)(sizeof refused - 1) &&
               memcmp(renderer_error(renderer), refused, sizeof refused - 1) == 0,
           "the renderer keeps the last failure's message");
    renderer_free(renderer);
  }
  expect(cosmetic_parse(archive, (uint32_t)length, 2, NULL, 0, 0) == NULL, "no mode 2");
  cosmetic_asset_free(NULL);
}

/* The JSON call is the argument, so it has already run when cosmetic_text is read here, and the
   pointer is fetched after the text was written. The length is compared first, which keeps memcmp
   within the text and also rejects a negative status. */
static int32_t text_equals(int32_t length, const char* expected) {
  const size_t size = strlen(expected);
  return length == (int32_t)size && memcmp(cosmetic_text(), expected, size) == 0;
}

static void reports_and_textures(void) {
  uint8_t archive[256];
  const size_t length = manifest_zip(archive);
  const uint64_t identity = cosmetic_bundle_identity(archive, (uint32_t)length);
  expect(identity != 0, "cosmetic_bundle_identity hashes the bytes");
  /* With length 0 the pointer must not matter: null and a real buffer give the same identity. */
  expect(cosmetic_bundle_identity(NULL, 0) == cosmetic_bundle_identity(archive, 0),
         "a null pointer with length 0 is the empty bundle");
  BrisklumeCosmeticAsset* asset =
      cosmetic_parse(archive, (uint32_t)length, BRISKLUME_PARSE_KEEP_ALL, NULL, 0, identity);
  expect(asset != NULL, "cosmetic_parse gives an asset");
  if (asset != NULL) {
    expect(text_equals(cosmetic_asset_issues_json(asset),
                       "{\"status\":\"asset\",\"skip\":null,\"legacy\":null,\"issues\":[]}"),
           "cosmetic_asset_issues_json writes the issues report");
    const int32_t meta = cosmetic_asset_meta_json(asset);
    /* Only the start of the report is compared, so later fields can change without breaking this
       check. */
    expect(meta > 0 && memcmp(cosmetic_text(), "{\"id\":\"spark\",", 13) == 0,
           "cosmetic_asset_meta_json describes the bundle");
    const int32_t analysis = cosmetic_asset_analyze_json(asset);
    expect(analysis > 0 && memcmp(cosmetic_text(), "{\"requires\":[],\"quads\":0,", 25) == 0,
           "cosmetic_asset_analyze_json measures the bundle");
    uint64_t key = 0;
    expect(cosmetic_texture_key(asset, 0, -1, NULL, NULL, 0, &key) == BRISKLUME_STATUS_BAD_ARGUMENT,
           "an effect bundle without textures has no texture key");
    expect(cosmetic_texture_key(asset, 0, -1, NULL, NULL, 0, NULL) == BRISKLUME_STATUS_BAD_ARGUMENT,
           "key_out is required");
    expect(cosmetic_resolve_texture(asset, 0, -1, NULL, NULL, 0, NULL, 0) ==
               BRISKLUME_STATUS_BAD_ARGUMENT,
           "no texture to resolve");
    static const char message[] = "no texture 0, the bundle has 0";
    /* The key calls before it fail too; the text has to come from cosmetic_resolve_texture, the
       last failure. */
    expect(cosmetic_error_len() == (int32_t)(sizeof message - 1) &&
               memcmp(cosmetic_error(), message, sizeof message - 1) == 0,
           "the resolve failure's message");
    cosmetic_asset_free(asset);
  }
  const int32_t constants = cosmetic_constants_json();
  expect(constants > 0 && memcmp(cosmetic_text(), "{\"limits\":{\"cape_download_bytes\":", 33) == 0,
         "cosmetic_constants_json publishes the limits");
  static const char names[] = "textures/skin.png\nmodel.geo.json";
  /* The names are separated by newlines and counted from 0, so model.geo.json on the second line
     is 1. */
  expect(bundle_part((const uint8_t*)names, (uint32_t)(sizeof names - 1), 0) == 1,
         "bundle_part finds the geometry");
  /* Filled with -1, which is no line number, so an entry written despite the result of 0 would
     show. */
  int32_t lines[2] = {-1, -1};
  expect(bundle_controllers((const uint8_t*)names, (uint32_t)(sizeof names - 1), lines, 2) == 0 &&
             lines[0] == -1,
         "bundle_controllers finds none");
}

/* Used after && behind the call that should fail, so the text is read once that call has stored
   it. Equal length is required first, so a message that merely starts with the expected words does
   not pass. */
static int error_is(const BrisklumeRenderer* renderer, const char* expected) {
  const size_t size = strlen(expected);
  return renderer_error_len(renderer) == (int32_t)size &&
         memcmp(renderer_error(renderer), expected, size) == 0;
}

/* The settings, slot, input, id and question functions, with names that are null or not UTF-8:
 * the ids and inputs that cannot refuse take them as the empty name, the variable and locator
 * ids refuse them. */
static void renderer_controls(void) {
  /* 0x80 is a continuation byte without a lead byte, and 0xFF never occurs in UTF-8. */
  static const uint8_t not_utf8[] = {0x80, 0xFF};
  static const char head[] = "head";
  BrisklumeRenderer* renderer = renderer_new();
  renderer_load_player(renderer, 0, 0);
  expect(renderer_set_motion(renderer, 3) == BRISKLUME_STATUS_BAD_ARGUMENT &&
             error_is(renderer, "no motion 3"),
         "motion 3 is refused");
  expect(renderer_set_motion(renderer, 1) == 0, "motion 1");
  expect(renderer_set_physics(renderer, 1, UINT64_MAX) == 0, "physics for one wearer");
  expect(renderer_set_rig(renderer, 1) == BRISKLUME_STATUS_BAD_ARGUMENT &&
             error_is(renderer, "no rig 1"),
         "rig 1 is refused");
  expect(renderer_set_rig(renderer, 0) == 0, "the player rig");
  renderer_set_light_level(renderer, 9.0f);

  /* The starting point for the next two checks. Playing, stopping, scaling and setting an
     unchanged visible flag must all leave the number as it is, while the elytra pose and the clear
     together add exactly 2. */
  const uint32_t layout = renderer_layout(renderer);
  renderer_play(renderer, 0, 0.5f);
  renderer_play_f64(renderer, 0, 0.5);
  renderer_stop(renderer, 0);
  renderer_set_scale(renderer, 0, 1.5f);
  renderer_set_visible(renderer, 0, 1);
  expect(renderer_layout(renderer) == layout, "an unchanged visible flag keeps the layout");
  renderer_set_elytra_pose(renderer, 3, 2, 0.5f);
  renderer_clear(renderer, 3);
  expect(renderer_layout(renderer) == layout + 2, "the elytra pose and the reset move the layout");
  /* The result is not looked at here; the refusal is seen through the error text. Slots run from 0
     to 255, so 256 is the first one past the end. */
  renderer_play(renderer, 256, 0.0f);
  expect(error_is(renderer, "no slot 256, the last is 255"), "slot 256 is refused");

  /* A null name with a length and a name that is not UTF-8 are both taken as the empty name by
     these setters. The second call thereby registers the empty game part, which the id check
     further down relies on. */
  renderer_set_query(renderer, NULL, 4, 1.0f);
  renderer_set_game_part(renderer, not_utf8, sizeof not_utf8, 0, 24, 0, 0, 24, 0, 0, 0, 0, 1, 1, 1);
  renderer_clear_game_parts(renderer);
  renderer_set_seed_wearer(renderer, 7, 9);
  expect(renderer_set_signal_override(renderer, 7, 23, 1.0f) == BRISKLUME_STATUS_BAD_ARGUMENT &&
             error_is(renderer, "no signal 23"),
         "channel 23 is refused");
  expect(!renderer_forget_wearer(renderer, 7), "a wearer without rows");

  /* The reference id: the null and the non-UTF-8 name below must find this same entry and not add
     another. */
  const int32_t empty_query = renderer_query_id(renderer, NULL, 0);
  expect(renderer_query_id(renderer, NULL, 5) == empty_query, "a null query name is empty");
  expect(renderer_query_id(renderer, not_utf8, sizeof not_utf8) == empty_query,
         "a non-UTF-8 query name is empty");
  /* The earlier renderer_set_game_part already registered the empty name as the first part, so
     both bad names resolve to id 0. */
  expect(renderer_part_id(renderer, NULL, 5) == 0 &&
             renderer_part_id(renderer, not_utf8, sizeof not_utf8) == 0,
         "the empty game part registered first");
  expect(renderer_host_variable_id(renderer, NULL, 5) == BRISKLUME_STATUS_BAD_ARGUMENT &&
             error_is(renderer, "name is null with a length of 5"),
         "a null variable name is refused");
  expect(renderer_host_variable_id(renderer, not_utf8, sizeof not_utf8) ==
                 BRISKLUME_STATUS_BAD_ARGUMENT &&
             error_is(renderer, "the variable name is not utf-8"),
         "a non-UTF-8 variable name is refused");
  expect(renderer_locator_id(renderer, NULL, 2) == BRISKLUME_STATUS_BAD_ARGUMENT &&
             error_is(renderer, "name is null with a length of 2"),
         "a null locator name is refused");
  expect(
      renderer_locator_id(renderer, not_utf8, sizeof not_utf8) == BRISKLUME_STATUS_BAD_ARGUMENT &&
          error_is(renderer, "the locator name is not utf-8"),
      "a non-UTF-8 locator name is refused");
  /* The two refused names never reached the registration, so this is the first locator and its
     index is 0. */
  expect(renderer_locator_id(renderer, (const uint8_t*)head, 4) == 0, "the head attach point");

  expect(renderer_pose(renderer, 1.0f) == 0 && renderer_pose_f64(renderer, 2.0) == 0,
         "posing runs");
  /* The last failure was the non-UTF-8 locator name. Neither the successful locator lookup nor the
     two poses may overwrite it. */
  expect(error_is(renderer, "the locator name is not utf-8"), "posing leaves the error text");
  float delta[9];
  expect(renderer_part_delta(renderer, 0, (const uint8_t*)head, 4, delta) == 0,
         "the player's head has a delta");
  expect(renderer_part_delta(renderer, 0, NULL, 4, delta) == BRISKLUME_STATUS_BAD_ARGUMENT,
         "a null bone name is the empty name, which no bone has");
  expect(renderer_part_delta(renderer, 0, (const uint8_t*)head, 4, NULL) ==
                 BRISKLUME_STATUS_BAD_ARGUMENT &&
             error_is(renderer, "out is null"),
         "a null out is refused");
  expect(renderer_controller_state(renderer, 0, UINT64_MAX, 0, NULL, 0, NULL) ==
             BRISKLUME_STATUS_BAD_ARGUMENT,
         "the player has no controllers");
  expect(!renderer_is_animating(renderer), "nothing animates");

  /* The strides can be traced: a record without game parts is 25 floats, one game part adds 12 and
     gives 37, and 2 more floats bring this shape to 39. The short-input check below uses the 25. */
  const int32_t sections[9] = {1, 0, 0, 0, 1, 0, 1, 1, 0};
  int32_t words[12];
  const int32_t in_stride = cosmetic_input_layout(sections, 9, words, 9);
  expect(in_stride == 39 && words[7] == 39 && words[5] == 37 &&
             renderer_wearer_input_stride(1, 0) == 37,
         "the input layout of one game part and a play");
  const int32_t out_stride = renderer_output_layout(renderer, sections, 9, words, 12);
  /* The output layout repeats its stride in words[9], as the input layout does in words[7]. */
  expect(out_stride > 0 && words[9] == out_stride, "the output layout");
  const uint64_t wearers[2] = {7, 8};
  float input[2 * 39] = {0};
  /* Sized from the reported stride, two records of floats; the frame call is given the same
     capacity. */
  float* out = calloc(2 * (size_t)out_stride, sizeof(float));
  expect(out != NULL, "room for two records");
  expect(renderer_frame_wearers_shaped(renderer, 3.0, wearers, 2, sections, 9, input, 2 * 39, 1,
                                       out, 2 * (uint32_t)out_stride) >= 0,
         "a shaped frame of two wearers");
  /* Two plain records need 2 * 25 = 50 floats, so 49 is one short. */
  expect(renderer_frame_wearers(renderer, 4.0, wearers, 2, input, 2 * 25 - 1, 0, 0, 1, out, 0) ==
                 BRISKLUME_STATUS_BAD_ARGUMENT &&
             error_is(renderer, "input holds 49 floats, the wearers need 50"),
         "a short input is refused");
  /* The order matters: the first frame has to run, the second has to fail, and only then is the
     text read. One game part is 12 floats, which is the length in the message although the count
     passed is 1. */
  expect(
      renderer_frame(renderer, 5.0f, NULL, 0, NULL, 0, 1) >= 0 &&
          renderer_frame_f64(renderer, 6.0, NULL, 1, NULL, 0, 1) == BRISKLUME_STATUS_BAD_ARGUMENT &&
          error_is(renderer, "parts is null with a length of 12"),
      "single frames");
  expect(renderer_wearer_output_stride(renderer) >= 0, "the plain output stride");
  expect(renderer_wearer_bytes(renderer) >= renderer_wearer_count(renderer), "wearer rows");
  free(out);
  renderer_free(renderer);
}

static void effects_and_ids(void) {
  BrisklumeRenderer* renderer = renderer_new();
  renderer_load_player(renderer, 0, 0);
  expect(!renderer_has_effects(renderer) && renderer_effect_texture_count(renderer) == 0,
         "the player alone has no effects");
  expect(renderer_effect_events(renderer, NULL, 0) == 0 &&
             renderer_effect_event_floats(renderer, NULL, 0) == 0,
         "no events before a frame");
  /* All 12 floats exist; the refused call only states a length of 11, so the length check is
     tested without reading past the array. */
  const float view[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0};
  expect(renderer_effect_geometry(renderer, view, 11, NULL, 0) == BRISKLUME_STATUS_BAD_ARGUMENT &&
             error_is(renderer, "view holds 11 floats, not 12"),
         "a short view is refused");
  /* A null output with capacity 0 asks only for the count, which is 0 as the player alone has no
     effects. */
  expect(renderer_effect_geometry(renderer, view, 12, NULL, 0) == 0, "no quads to count");
  expect(renderer_sample_effect_rings(renderer, view, 12) == 0, "sampling runs");
  expect(!renderer_break_rings(renderer, 1), "no ring to break");
  expect(renderer_effect_texture(renderer, 0, NULL, NULL, 0) == BRISKLUME_STATUS_BAD_ARGUMENT,
         "no effect texture");
  expect(renderer_fire_effect(renderer, 1, (const uint8_t*)"flurry", 6) == 0,
         "no bundle defines the effect");
  /* Two parallel arrays with one entry each; 256 is the first slot past the last valid one, 255. */
  const uint32_t slots[1] = {256};
  const uint32_t rgb[1] = {0};
  expect(
      renderer_set_effect_colors(renderer, 1, 0, slots, rgb, 1) == BRISKLUME_STATUS_BAD_ARGUMENT &&
          error_is(renderer, "no palette slot 256"),
      "a palette slot past 255 is refused");
  renderer_free(renderer);

  /* These functions take no renderer, and equal inputs must give equal ids. The results are pinned
     as full 64-bit values, so any change to the computation fails here. */
  expect(cosmetic_event_wearer(0, 0, 0) == UINT64_C(0x37B49E8E09628F6E), "event wearer");
  expect(cosmetic_event_key(0, 0, 0, 1) == UINT64_C(0x38E70E6638B4AB9C), "event key");
  expect(cosmetic_actor_wearer(0, 0) == UINT64_C(0x5FC059BFE931D94C), "actor wearer");
  expect(cosmetic_pair_seed(2, 1, 3) == UINT64_C(0x127669AD5A7D4ED6), "pair seed");
}

/* thread_texts has to come before cosmetic_assets and the tests after it, because it expects that
   nothing has failed on this thread yet. */
int main(void) {
  status_words();
  memory_blocks();
  thread_texts();
  renderers();
  cosmetic_assets();
  reports_and_textures();
  renderer_controls();
  effects_and_ids();
  return failures == 0 ? 0 : 1;
}
