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
 * error stream; nothing is thrown into the caller. A fault outside that work ends the process. */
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
/* The calling thread's last error message; never null. Valid until the next failing cosmetic_
 * call on this thread or the thread's end. */
BRISKLUME_API const uint8_t* cosmetic_error(void) BRISKLUME_NOEXCEPT;
/* The byte length of that message; 0 while no call on this thread has failed. */
BRISKLUME_API int32_t cosmetic_error_len(void) BRISKLUME_NOEXCEPT;

/* ---- Renderers ----
 * A renderer holds the cosmetic scene of one host view. It is used by one thread at a time. A
 * failing call stores its message in the renderer's error text; a successful call leaves it. */
typedef struct BrisklumeRenderer BrisklumeRenderer;

/* A new, empty renderer. Running out of memory here ends the process. */
BRISKLUME_API BrisklumeRenderer* renderer_new(void) BRISKLUME_NOEXCEPT;
/* Frees the renderer and everything it holds. A null renderer is accepted and does nothing, so a
 * second close on the host side is harmless once it has cleared its pointer. */
BRISKLUME_API void renderer_free(BrisklumeRenderer* renderer) BRISKLUME_NOEXCEPT;
/* The renderer's last error message (empty before any failure); never null. Valid until the next
 * failing call on the renderer or its release. */
BRISKLUME_API const uint8_t* renderer_error(const BrisklumeRenderer* renderer) BRISKLUME_NOEXCEPT;
/* The byte length of that message; 0 before any failure. */
BRISKLUME_API int32_t renderer_error_len(const BrisklumeRenderer* renderer) BRISKLUME_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* BRISKLUME_BRISKLUME_H */
