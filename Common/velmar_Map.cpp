#include "velmar_Map.h"

#include <string>

std::uint64_t HashString(const host::String& key) {
  std::uint64_t h = 0;
  for (const char c : key.Latin1()) {
    // Bytes count as signed: 128 to 255 add b - 256, which the conversion of the signed byte
    // to uint64 gives modulo 2^64.
    h = h * 31 + static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(c)));
  }
  return h;
}
