#include "velmar_Map.h"

#include <string>

namespace {

// One step of the hash: bytes count as signed, so 128 to 255 add b - 256, which the conversion of
// the signed byte to uint64 gives modulo 2^64.
std::uint64_t Step(std::uint64_t h, char c) {
  return h * 31 + static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(c)));
}

}  // namespace

std::uint64_t HashString(const host::String& key) {
  const std::string& bytes = key.Utf8();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  // An ASCII text is its own 8-bit form, and the keys of the tables are ASCII names: they are hashed
  // straight from their bytes, without building the 8-bit copy. (All bytes are looked at together,
  // without a branch per byte.)
  unsigned char high = 0;
  for (std::size_t i = 0; i < size; ++i) high |= p[i];
  if ((high & 0x80) != 0) {
    std::uint64_t h = 0;
    for (const char c : key.Latin1()) h = Step(h, c);
    return h;
  }
  // Four steps at once: h * 31^4 + b0 * 31^3 + b1 * 31^2 + b2 * 31 + b3 is the same sum modulo 2^64,
  // with one long multiplication chain in place of four.
  constexpr std::uint64_t k31 = 31;
  constexpr std::uint64_t k31p2 = k31 * k31;
  constexpr std::uint64_t k31p3 = k31p2 * k31;
  constexpr std::uint64_t k31p4 = k31p2 * k31p2;
  std::uint64_t h = 0;
  std::size_t i = 0;
  for (; i + 4 <= size; i += 4) {
    h = h * k31p4 + p[i] * k31p3 + p[i + 1] * k31p2 + p[i + 2] * k31 + p[i + 3];
  }
  for (; i < size; ++i) h = Step(h, static_cast<char>(p[i]));
  return h;
}
