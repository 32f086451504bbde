/* Compiles as C11 against the public header, links with the shipped library and calls its C
 * functions the way a C host would. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "brisklume/brisklume.h"

static int failures = 0;

static void expect(int condition, const char* what) {
  if (!condition) {
    fprintf(stderr, "c_header_test: %s\n", what);
    ++failures;
  }
}

static void status_words(void) {
  expect(BRISKLUME_STATUS_BAD_ARGUMENT == -1, "bad argument is -1");
  expect(BRISKLUME_STATUS_CORE_FAILURE == -2, "core failure is -2");
}

static void memory_blocks(void) {
  expect(alloc(0) == NULL, "alloc(0) gives null");
  uint8_t* block = (uint8_t*)alloc(16);
  expect(block != NULL, "alloc(16) gives a block");
  if (block != NULL) {
    memset(block, 0x5A, 16);
    dealloc(block, 0); /* a length of 0 frees nothing: the block stays usable */
    expect(block[15] == 0x5A, "dealloc with length 0 leaves the block");
    dealloc(block, 16);
  }
  dealloc(NULL, 8);
}

static void thread_texts(void) {
  expect(cosmetic_text() != NULL, "cosmetic_text is never null");
  expect(cosmetic_error() != NULL, "cosmetic_error is never null");
  expect(cosmetic_error_len() == 0, "no error before any failure");
}

static void renderers(void) {
  BrisklumeRenderer* renderer = renderer_new();
  expect(renderer != NULL, "renderer_new gives a renderer");
  expect(renderer_error(renderer) != NULL, "renderer_error is never null");
  expect(renderer_error_len(renderer) == 0, "a new renderer has no error");
  renderer_free(renderer);
  renderer_free(NULL);
}

int main(void) {
  status_words();
  memory_blocks();
  thread_texts();
  renderers();
  return failures == 0 ? 0 : 1;
}
