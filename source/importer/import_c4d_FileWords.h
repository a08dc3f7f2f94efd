// Little-endian words of the scene file, decoded from bytes already fetched: for the reader's
// chunks and the walks of the fanned sections' counts ahead of it.
#pragma once
#include <cstdint>

#include "host/types.h"

inline std::uint32_t UInt32At(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline host::Int32 Int32At(const unsigned char* p) { return static_cast<host::Int32>(UInt32At(p)); }
