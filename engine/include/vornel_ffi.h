/* The engine's C interface. Every call that takes arguments takes one
 * NUL-terminated UTF-8 JSON text; every text answer is newly allocated and must
 * be handed back to vornel_free_string. Successful answers are {"ok":…},
 * failures {"err":"message"}. */
#ifndef VORNEL_FFI_H
#define VORNEL_FFI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define VORNEL_EXPORT __attribute__((visibility("default")))

typedef struct VornelSession VornelSession;

VORNEL_EXPORT void vornel_free_string(char *text);
VORNEL_EXPORT void vornel_free_bytes(uint8_t *bytes, size_t len);

#ifdef __cplusplus
}
#endif

#endif
