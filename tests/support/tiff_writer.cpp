/*
 * Builds little-endian TIFF bytes frame by frame: each frame's pixel strip, then its
 * bits-per-sample values, then its directory, with the previous link patched to point at the new
 * directory.
 */
#include "tiff_writer.h"

#include <fstream>
#include <iterator>

namespace kelvo_test {
namespace {

// Little-endian order, matching the "II" byte-order mark of the header.
void Put16(std::vector<unsigned char>& out, std::uint32_t v) {
  out.push_back(static_cast<unsigned char>(v & 0xFF));
  out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}
void Put32(std::vector<unsigned char>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void Patch32(std::vector<unsigned char>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
}

constexpr std::uint16_t kShort = 3;
constexpr std::uint16_t kLong = 4;

}  // namespace

TiffFrame SolidFrame(std::uint32_t width, std::uint32_t height, std::uint32_t rgba) {
  TiffFrame frame;
  frame.width = width;
  frame.height = height;
  frame.pixels.assign(static_cast<std::size_t>(width) * height, rgba);
  return frame;
}

std::vector<unsigned char> EncodeTiff(const std::vector<TiffFrame>& frames) {
  std::vector<unsigned char> out = {'I', 'I', 42, 0};
  // Position of the first directory offset in the header; with no frames it stays 0.
  std::size_t nextLink = out.size();
  Put32(out, 0);
  for (const TiffFrame& frame : frames) {
    const auto stripOffset = static_cast<std::uint32_t>(out.size());
    for (std::uint32_t p : frame.pixels) {
      // Writes each pixel high byte first, so 0xRRGGBBAA comes out as R, G, B, A.
      out.push_back(static_cast<unsigned char>(p >> 24));
      out.push_back(static_cast<unsigned char>(p >> 16));
      out.push_back(static_cast<unsigned char>(p >> 8));
      out.push_back(static_cast<unsigned char>(p));
    }
    const auto stripBytes = static_cast<std::uint32_t>(out.size() - stripOffset);
    // Pads to an even offset so the bits values and directory start on a word boundary, as TIFF
    // expects.
    if (out.size() % 2 != 0) out.push_back(0);
    const auto bitsOffset = static_cast<std::uint32_t>(out.size());
    // Four samples per pixel at 8 bits each; the directory points to these values because four
    // shorts do not fit in an entry.
    for (int i = 0; i < 4; ++i) Put16(out, 8);

    const auto ifd = static_cast<std::uint32_t>(out.size());
    // Links the header, or the previous frame's next-directory field, to this directory.
    Patch32(out, nextLink, ifd);
    struct Field {
      std::uint16_t tag, type;
      std::uint32_t count, value;
    };
    // Worked example for a 1x1 frame: strip at 8 with 4 bytes, bits at 12, directory at 20; width,
    // height, strip offset and byte count come from the frame.
    const Field fields[] = {
        {256, kLong, 1, frame.width},  {257, kLong, 1, frame.height}, {258, kShort, 4, bitsOffset},
        {259, kShort, 1, 1},           {262, kShort, 1, 2},           {273, kLong, 1, stripOffset},
        {277, kShort, 1, 4},           {278, kLong, 1, frame.height}, {279, kLong, 1, stripBytes},
        {284, kShort, 1, 1},           {338, kShort, 1, 2},
    };
    Put16(out, static_cast<std::uint32_t>(std::size(fields)));
    for (const Field& f : fields) {
      Put16(out, f.tag);
      Put16(out, f.type);
      Put32(out, f.count);
      // A single short is stored left-justified in the four-byte value field, followed by two zero
      // bytes.
      if (f.type == kShort && f.count == 1) {
        Put16(out, f.value);
        Put16(out, 0);
      } else {
        Put32(out, f.value);
      }
    }
    // Remembers where this directory's link is, so the next frame can patch it; the last frame's
    // link stays 0 and ends the chain.
    nextLink = out.size();
    Put32(out, 0);
  }
  return out;
}

bool WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // False when opening or writing the file failed.
  return static_cast<bool>(out);
}

}  // namespace kelvo_test
