#pragma once

// Kernels that convert half floats per texel are compiled twice on x86-64,
// once for processors with the half-float and FMA instructions, and the
// loader picks the one the processor runs. Builds under AddressSanitizer keep
// the one portable version, whichever compiler made them (clang does not say
// so through the macro gcc defines).
#if defined(__SANITIZE_ADDRESS__)
#define VORNEL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORNEL_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(__x86_64__) && !defined(VORNEL_ADDRESS_SANITIZER)
#define VORNEL_CPU_DISPATCH 1
#define VORNEL_KERNEL_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define VORNEL_KERNEL_CLONES
#endif
