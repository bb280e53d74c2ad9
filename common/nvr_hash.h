// FNV-1a, 32 bits: a quick hash of bytes for tables, fingerprints and row
// checksums (catches any one changed byte; not for secrets).
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kFnv1aBasis = 2166136261u;

// The hash of n bytes at p, going on from h (kFnv1aBasis to start).
inline uint32_t fnv1a(const void *p, size_t n, uint32_t h = kFnv1aBasis)
{
    const unsigned char *b = static_cast<const unsigned char *>(p);
    for (size_t i = 0; i < n; i++)
        h = (h ^ b[i]) * 16777619u;
    return h;
}
