/*
 * Each LogoBmp holds one bitmap loaded from the plug-in's resource folder. It reports the bitmap's
 * size as its minimum size, records the size the dialog gives it, and paints the bitmap centred
 * over a rectangle filled with the dialog's background colour.
 */
#include "import_c4d_DlgHeader.h"

#include "import_c4d_Plugin.h"

LogoBmp::LogoBmp() : bitmap(host::Bitmap::Alloc()) {}

LogoBmp::~LogoBmp() { host::Bitmap::Free(bitmap); }

bool LogoBmp::LoadImage(const host::String& leaf) {
  if (bitmap == nullptr) return false;
  // On failure the stored width and height stay as they were, so the area keeps asking for the 32
  // x 32 default or for the previous image's size.
  if (bitmap->Init(GetResourceFile(leaf), -1) != host::IMAGERESULT::OK) return false;
  bitmapWidth = bitmap->GetWidth();
  bitmapHeight = bitmap->GetHeight();
  return true;
}

bool LogoBmp::GetMinSize(host::Int32& w, host::Int32& h) {
  w = bitmapWidth;
  h = bitmapHeight;
  return true;
}

void LogoBmp::Sized(host::Int32 w, host::Int32 h) {
  areaWidth = w;
  areaHeight = h;
}

void LogoBmp::DrawMsg(host::Int32 x1, host::Int32 y1, host::Int32 x2, host::Int32 y2, const host::Container&) {
  OffScreenOn();
  if (bitmap == nullptr) return;
  DrawSetPen(host::COLOR_BG);
  DrawRectangle(x1, y1, x2, y2);
  // Centred; an image larger than the area (or an area not sized yet) gets negative offsets.
  DrawBitmap(bitmap, (areaWidth - bitmapWidth) / 2, (areaHeight - bitmapHeight) / 2, bitmapWidth, bitmapHeight, 0, 0,
             bitmapWidth, bitmapHeight, host::BMP_ALLOWALPHA);
}
