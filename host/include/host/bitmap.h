// Bitmaps (TIFF files through libtiff) and the host's icon registry.
#pragma once
#include <memory>
#include <vector>

#include "host/filename.h"
#include "host/types.h"

namespace host {

class Bitmap {
 public:
  static Bitmap* Alloc();
  static void Free(Bitmap*& bmp);

  // A TIFF file. frame -1 loads the first frame and counts all; frame n loads that frame.
  // IMAGERESULT::OK on success; a missing file gives NOTEXISTING, a file that is no readable
  // TIFF (or has no such frame) WRONGTYPE, a picture too large to hold OUTOFMEMORY. On failure
  // the bitmap is left empty.
  IMAGERESULT Init(const FileName& name, Int32 frame = -1);
  bool Init(Int32 width, Int32 height);  // a blank (transparent black) image; false for a bad size

  Int32 GetWidth() const { return width_; }
  Int32 GetHeight() const { return height_; }
  Int32 GetFrameCount() const { return frames_; }
  // Pixels are packed 0xRRGGBBAA; 0 when outside.
  static constexpr UInt32 Rgba(UInt32 r, UInt32 g, UInt32 b, UInt32 a = 255) {
    return ((r & 0xFFu) << 24) | ((g & 0xFFu) << 16) | ((b & 0xFFu) << 8) | (a & 0xFFu);
  }
  UInt32 GetPixel(Int32 x, Int32 y) const;
  void SetPixel(Int32 x, Int32 y, UInt32 rgba);
  // A copy of a rectangle (clipped to the image).
  std::unique_ptr<Bitmap> CopyPart(Int32 x, Int32 y, Int32 w, Int32 h) const;

 private:
  Int32 width_ = 0, height_ = 0, frames_ = 0;
  std::vector<UInt32> pixels_;
};

// Registers a cell of the bitmap as icon id (registering an id again replaces it). With
// ICONFLAG::COPY the host keeps its own copy of the cell; without it the host borrows the
// bitmap, which must then outlive the registration. False for a missing bitmap, a cell that
// does not lie inside it, or a refused id.
bool RegisterIcon(Int32 id, Bitmap* bmp, Int32 x, Int32 y, Int32 w, Int32 h, ICONFLAG flags);
// The registered icon's picture (the host's copy of the cell, or the borrowed bitmap), nullptr when none.
const Bitmap* GetIcon(Int32 id);
// The flags of the icon's registration (COPY when the host keeps its own cell); NONE when none.
ICONFLAG GetIconFlags(Int32 id);

}  // namespace host
