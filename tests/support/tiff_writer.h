// A minimal writer of uncompressed RGBA TIFF files, for pictures made by tests (and broken
// copies of them that no image library would write).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kelvo_test {

struct TiffFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBBAA, row by row from the top
};

// A frame filled with one colour.
TiffFrame SolidFrame(std::uint32_t width, std::uint32_t height, std::uint32_t rgba);

// The bytes of a little-endian TIFF with one directory per frame.
std::vector<unsigned char> EncodeTiff(const std::vector<TiffFrame>& frames);

bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes);

}  // namespace kelvo_test
