// Bitmaps read from TIFF files through libtiff, and the host's icon registry.
#include "host/bitmap.h"

#include <tiffio.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <new>
#include <set>

#include "host/memory.h"
#include "host/testing.h"
#include "internal.h"

namespace host {
namespace {

// Pictures larger than this are refused as out of memory rather than attempted.
constexpr UInt32 kMaxSide = 32768;
// Two limits apply and the pixel count binds first for large square pictures: 8192 × 8192 is
// exactly 2^26 and passes, while 8193 × 8192 is refused although both sides are far below
// kMaxSide.
constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 26;

// libtiff reports problems on stderr by default; the load result is the report here.
void SilenceLibTiff() {
  // The lambda runs once per process, on the first Init, so the handlers are cleared a single
  // time.
  static const bool silenced = [] {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    return true;
  }();
  (void)silenced;
}

// Holding the TIFF in a unique_ptr with this deleter closes the file on every early return of
// Init.
struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};

// An entry uses exactly one of its two fields; a borrowed entry points at the caller's bitmap, so
// GetIcon's answer lasts only as long as that bitmap does.
struct IconEntry {
  std::unique_ptr<Bitmap> copy;  // the host's own cell (ICONFLAG::COPY)
  const Bitmap* borrowed = nullptr;
};

std::map<Int32, IconEntry> g_icons;
// Ids in this set fail RegisterIcon until ResetIcons clears it.
std::set<Int32> g_refusedIcons;

}  // namespace

Bitmap* Bitmap::Alloc() { return NewObj<Bitmap>(); }

void Bitmap::Free(Bitmap*& bmp) { DeleteObj(bmp); }

IMAGERESULT Bitmap::Init(const FileName& name, Int32 frame) {
  // The bitmap is emptied first, so any failed load leaves it zero-sized with no frames.
  width_ = height_ = frames_ = 0;
  pixels_.clear();
  SilenceLibTiff();

  std::error_code ec;
  const std::filesystem::path path(name.Native());
  if (name.IsEmpty() || !std::filesystem::is_regular_file(path, ec)) return IMAGERESULT::NOTEXISTING;

  std::unique_ptr<TIFF, TiffCloser> tif(TIFFOpen(path.c_str(), "r"));
  if (!tif) return IMAGERESULT::WRONGTYPE;

  const auto directories = static_cast<Int64>(TIFFNumberOfDirectories(tif.get()));
  if (directories < 1) return IMAGERESULT::WRONGTYPE;
  // A negative frame reads the first directory; otherwise a frame equal to or beyond the count is
  // refused, e.g. frame 3 of a three-directory file.
  if (frame >= 0) {
    if (frame >= directories || TIFFSetDirectory(tif.get(), static_cast<tdir_t>(frame)) != 1) {
      return IMAGERESULT::WRONGTYPE;
    }
  } else if (TIFFSetDirectory(tif.get(), 0) != 1) {
    return IMAGERESULT::WRONGTYPE;
  }

  uint32_t w = 0, h = 0;
  if (TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w) != 1 || TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h) != 1 ||
      w == 0 || h == 0) {
    return IMAGERESULT::WRONGTYPE;
  }
  if (w > kMaxSide || h > kMaxSide || std::uint64_t{w} * h > kMaxPixels) return IMAGERESULT::OUTOFMEMORY;

  std::vector<uint32_t> raster;
  std::vector<UInt32> pixels;
  // A failed allocation becomes OUTOFMEMORY rather than an exception escaping Init.
  try {
    raster.resize(std::size_t{w} * h);
    pixels.resize(raster.size());
  } catch (const std::bad_alloc&) {
    return IMAGERESULT::OUTOFMEMORY;
  }
  if (TIFFReadRGBAImageOriented(tif.get(), w, h, raster.data(), ORIENTATION_TOPLEFT, 0) != 1) {
    return IMAGERESULT::WRONGTYPE;
  }
  // libtiff hands colours multiplied by alpha; the bitmap keeps them as they were drawn.
  for (std::size_t i = 0; i < raster.size(); ++i) {
    const uint32_t p = raster[i];
    const UInt32 a = TIFFGetA(p);
    // Undoes the premultiplication with rounding, e.g. a = 128, c = 64 gives (16320 + 64) / 128 =
    // 128; opaque and fully transparent pixels keep c, and results are capped at 255.
    const auto straight = [a](UInt32 c) { return a == 0 || a == 255 ? c : std::min<UInt32>(255, (c * 255 + a / 2) / a); };
    pixels[i] = Rgba(straight(TIFFGetR(p)), straight(TIFFGetG(p)), straight(TIFFGetB(p)), a);
  }

  // The members are set only after the whole picture was read.
  width_ = static_cast<Int32>(w);
  height_ = static_cast<Int32>(h);
  frames_ = static_cast<Int32>(directories);
  pixels_ = std::move(pixels);
  return IMAGERESULT::OK;
}

bool Bitmap::Init(Int32 width, Int32 height) {
  if (width <= 0 || height <= 0 || static_cast<UInt32>(width) > kMaxSide || static_cast<UInt32>(height) > kMaxSide ||
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxPixels) {
    return false;
  }
  pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u);
  width_ = width;
  height_ = height;
  frames_ = 1;
  return true;
}

UInt32 Bitmap::GetPixel(Int32 x, Int32 y) const {
  // Reads outside the picture answer 0 instead of touching memory.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
}

void Bitmap::SetPixel(Int32 x, Int32 y, UInt32 rgba) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] = rgba;
}

std::unique_ptr<Bitmap> Bitmap::CopyPart(Int32 x, Int32 y, Int32 w, Int32 h) const {
  const Int64 x0 = std::max<Int64>(x, 0), y0 = std::max<Int64>(y, 0);
  // The sums are taken in Int64 so that a large w or h cannot overflow; the rectangle is clipped,
  // e.g. x = 8, w = 5 on a 10-wide bitmap gives a 2-wide part.
  const Int64 x1 = std::min<Int64>(Int64{x} + w, width_), y1 = std::min<Int64>(Int64{y} + h, height_);
  auto part = std::make_unique<Bitmap>();
  if (x1 <= x0 || y1 <= y0) return part;  // nothing of the rectangle lies inside: an empty picture
  part->Init(static_cast<Int32>(x1 - x0), static_cast<Int32>(y1 - y0));
  for (Int64 row = y0; row < y1; ++row) {
    for (Int64 col = x0; col < x1; ++col) {
      part->SetPixel(static_cast<Int32>(col - x0), static_cast<Int32>(row - y0),
                     GetPixel(static_cast<Int32>(col), static_cast<Int32>(row)));
    }
  }
  part->frames_ = 1;
  return part;
}

bool RegisterIcon(Int32 id, Bitmap* bmp, Int32 x, Int32 y, Int32 w, Int32 h, ICONFLAG flags) {
  // The rectangle must lie wholly inside the bitmap; the Int64 sums keep x + w from overflowing.
  if (g_refusedIcons.count(id) != 0 || bmp == nullptr || w <= 0 || h <= 0 || x < 0 || y < 0 ||
      Int64{x} + w > bmp->GetWidth() || Int64{y} + h > bmp->GetHeight()) {
    return false;
  }
  IconEntry entry;
  if (flags == ICONFLAG::COPY) {
    entry.copy = bmp->CopyPart(x, y, w, h);
  } else {
    entry.borrowed = bmp;
  }
  // Registering an id again replaces its entry, freeing any copy it held.
  g_icons[id] = std::move(entry);
  return true;
}

const Bitmap* GetIcon(Int32 id) {
  const auto it = g_icons.find(id);
  if (it == g_icons.end()) return nullptr;
  // An entry with its own copy answers that copy; otherwise the borrowed bitmap.
  return it->second.copy ? it->second.copy.get() : it->second.borrowed;
}

ICONFLAG GetIconFlags(Int32 id) {
  const auto it = g_icons.find(id);
  return it != g_icons.end() && it->second.copy ? ICONFLAG::COPY : ICONFLAG::NONE;
}

namespace internal {
void ResetIcons() {
  // Both maps are cleared, so refusals set by RefuseIcon end here too.
  g_icons.clear();
  g_refusedIcons.clear();
}
}  // namespace internal

namespace test {
void RefuseIcon(Int32 id) { g_refusedIcons.insert(id); }
}  // namespace test

}  // namespace host
