/* brisklume: player cosmetics and animated nameplates for a Java game client, as data to draw.
 *
 * The C functions of the library. Every function that returns a count or a length returns it
 * (0 or more) on success, BRISKLUME_STATUS_BAD_ARGUMENT when the caller passed something
 * unusable and BRISKLUME_STATUS_CORE_FAILURE when the core failed; functions that return a handle
 * return null on failure. Texts are UTF-8, given as a pointer and a byte length; a length of 0
 * is the empty text whatever the pointer. */
#ifndef BRISKLUME_BRISKLUME_H
#define BRISKLUME_BRISKLUME_H

#include <stddef.h>
#include <stdint.h>

#if defined(BRISKLUME_BUILDING_LIBRARY)
#define BRISKLUME_API __attribute__((visibility("default")))
#else
#define BRISKLUME_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum { BRISKLUME_STATUS_BAD_ARGUMENT = -1, BRISKLUME_STATUS_CORE_FAILURE = -2 };

#ifdef __cplusplus
}
#endif

#endif /* BRISKLUME_BRISKLUME_H */
