// Draws the plug-in's images (simple flat icons) and writes them as RGBA TIFF files:
//   make_images <res folder>
// The files are part of the sources; run this again only to change them.
#include <tiffio.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Draws a fixed set of icon images on in-memory RGBA canvases and writes each one as a TIFF file
// into the folder named on the command line. Canvas keeps its pixels in one row-major vector.
// Every drawing call tests pixel centres against a shape and writes through Set, which drops
// anything off the canvas, so shapes may run past the edges. Later drawing paints over earlier
// drawing, so the order of calls decides what shows. main builds every image into a map keyed by
// file name, then writes them all and exits 1 if any write failed.
struct Rgba {
  std::uint8_t r, g, b, a;
};

// Fully transparent; it is the default fill of a new canvas, so only drawn pixels are visible.
constexpr Rgba kClear{0, 0, 0, 0};
constexpr Rgba kBrand{0, 112, 160, 255};    // the plug-in's blue
constexpr Rgba kAccent{242, 140, 40, 255};  // orange
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kDark{40, 40, 48, 255};
constexpr Rgba kRed{200, 40, 40, 255};
constexpr Rgba kYellow{250, 200, 30, 255};
constexpr Rgba kGrey{150, 150, 160, 255};

class Canvas {
 public:
  // Every one of the w * h pixels starts as fill; the product is computed as int before the cast.
  Canvas(int w, int h, Rgba fill = kClear) : w_(w), h_(h), px_(static_cast<std::size_t>(w * h), fill) {}

  int Width() const { return w_; }
  int Height() const { return h_; }

  // The only place pixels are written, apart from the initial fill; coordinates outside the canvas
  // are ignored without error.
  void Set(int x, int y, Rgba c) {
    if (x >= 0 && y >= 0 && x < w_ && y < h_) px_[static_cast<std::size_t>(y * w_ + x)] = c;
  }
  // (x, y) is the top-left corner; a width or height of zero or less paints nothing.
  void Rect(int x, int y, int w, int h, Rgba c) {
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) Set(i, j, c);
  }
  // Four bands of thickness t inside the rectangle; Frame(3, 3, 10, 10, 1) paints rows 3 and 12
  // and columns 3 and 12 between x 3..12.
  void Frame(int x, int y, int w, int h, int t, Rgba c) {
    Rect(x, y, w, t, c);
    Rect(x, y + h - t, w, t, c);
    Rect(x, y, t, h, c);
    Rect(x + w - t, y, t, h, c);
  }
  // Projects each pixel centre onto the segment, clamps the projection to 0..1 so the ends come
  // out round, and paints pixels within width / 2 of the nearest point. A zero-length segment uses
  // t = 0, which gives a disc around (x0, y0). The whole canvas is tested on each call.
  void Line(double x0, double y0, double x1, double y1, double width, Rgba c) {
    const double len = std::hypot(x1 - x0, y1 - y0);
    for (int y = 0; y < h_; ++y) {
      for (int x = 0; x < w_; ++x) {
        const double px = x + 0.5, py = y + 0.5;
        double t = len > 0 ? ((px - x0) * (x1 - x0) + (py - y0) * (y1 - y0)) / (len * len) : 0;
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        const double d = std::hypot(px - (x0 + t * (x1 - x0)), py - (y0 + t * (y1 - y0)));
        if (d <= width / 2) Set(x, y, c);
      }
    }
  }
  // Paints pixels whose centre lies within r of (cx, cy).
  void Disc(double cx, double cy, double r, Rgba c) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x)
        if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= r) Set(x, y, c);
  }
  // Paints the band whose distance from the centre lies between r - width / 2 and r + width / 2.
  void Ring(double cx, double cy, double r, double width, Rgba c) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x)
        if (std::fabs(std::hypot(x + 0.5 - cx, y + 0.5 - cy) - r) <= width / 2) Set(x, y, c);
  }
  // side is the cross product that tells on which side of an edge a point lies. A pixel is painted
  // unless the three signs disagree, so either winding order works, and centres exactly on an edge
  // count as inside.
  void Triangle(double ax, double ay, double bx, double by, double cx, double cy, Rgba c) {
    auto side = [](double x0, double y0, double x1, double y1, double x, double y) {
      return (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0);
    };
    for (int y = 0; y < h_; ++y) {
      for (int x = 0; x < w_; ++x) {
        const double px = x + 0.5, py = y + 0.5;
        const double d1 = side(ax, ay, bx, by, px, py), d2 = side(bx, by, cx, cy, px, py),
                     d3 = side(cx, cy, ax, ay, px, py);
        const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
        if (!(neg && pos)) Set(x, y, c);
      }
    }
  }
  // Text in a 5 x 7 block font, each font pixel scale x scale.
  void Text(int x, int y, const std::string& text, int scale, Rgba c) {
    // Each glyph is 7 rows of 5 characters, and 'X' marks a painted cell; characters not in the
    // map draw nothing but still take up space.
    static const std::map<char, std::array<const char*, 7>> font = {
        {'K', {"X...X", "X..X.", "X.X..", "XX...", "X.X..", "X..X.", "X...X"}},
        {'E', {"XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "XXXXX"}},
        {'L', {"X....", "X....", "X....", "X....", "X....", "X....", "XXXXX"}},
        {'V', {"X...X", "X...X", "X...X", "X...X", "X...X", ".X.X.", "..X.."}},
        {'O', {".XXX.", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."}},
        {'I', {"XXXXX", "..X..", "..X..", "..X..", "..X..", "..X..", "XXXXX"}},
        {'M', {"X...X", "XX.XX", "X.X.X", "X.X.X", "X...X", "X...X", "X...X"}},
        {'P', {"XXXX.", "X...X", "X...X", "XXXX.", "X....", "X....", "X...."}},
        {'R', {"XXXX.", "X...X", "X...X", "XXXX.", "X.X..", "X..X.", "X...X"}},
        {'T', {"XXXXX", "..X..", "..X..", "..X..", "..X..", "..X..", "..X.."}},
        {'!', {"..X..", "..X..", "..X..", "..X..", "..X..", ".....", "..X.."}},
        {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
    };
    int cx = x;
    for (char ch : text) {
      const auto it = font.find(ch);
      if (it != font.end()) {
        for (int row = 0; row < 7; ++row)
          for (int col = 0; col < 5; ++col)
            if (it->second[static_cast<std::size_t>(row)][col] == 'X') Rect(cx + col * scale, y + row * scale, scale, scale, c);
      }
      // Six cells per character: five glyph columns and one blank. "KELVO" at scale 4 from x 8
      // puts its last glyph at 104..123, and the next text starts at 132.
      cx += 6 * scale;
    }
  }
  void Paste(const Canvas& other, int x, int y) {
    for (int j = 0; j < other.h_; ++j)
      for (int i = 0; i < other.w_; ++i) Set(x + i, y + j, other.px_[static_cast<std::size_t>(j * other.w_ + i)]);
  }

  // Writes 8-bit RGBA with unassociated (not premultiplied) alpha, LZW compression and the whole
  // image as one strip. It returns false when the file cannot be opened or a scanline fails, stops
  // at the first failed scanline, and closes the file in both cases.
  bool Write(const std::string& path) const {
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (tif == nullptr) return false;
    const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(w_));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(h_));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(h_));
    bool ok = true;
    // One scanline buffer reused for every row, with samples interleaved in r, g, b, a order to
    // match PLANARCONFIG_CONTIG.
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w_) * 4);
    for (int y = 0; y < h_ && ok; ++y) {
      for (int x = 0; x < w_; ++x) {
        const Rgba& p = px_[static_cast<std::size_t>(y * w_ + x)];
        std::size_t o = static_cast<std::size_t>(x) * 4;
        row[o] = p.r;
        row[o + 1] = p.g;
        row[o + 2] = p.b;
        row[o + 3] = p.a;
      }
      ok = TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) == 1;
    }
    TIFFClose(tif);
    return ok;
  }

 private:
  int w_, h_;
  std::vector<Rgba> px_;
};

// A rounded-looking tile with the brand colour, the base of the command and tag icons.
Canvas Tile(int size, Rgba colour = kBrand) {
  // Two overlapping rectangles leave the outer one-pixel border and the four corner pixels (1, 1),
  // (30, 1), (1, 30) and (30, 30) of a 32 tile transparent, which gives the corners their cut
  // look.
  Canvas c(size, size);
  c.Rect(1, 2, size - 2, size - 4, colour);
  c.Rect(2, 1, size - 4, size - 2, colour);
  return c;
}

void Cross(Canvas& c, Rgba colour) {
  // Two strokes of width s / 10 from 55% of the size to s - 2, placing the cross in the
  // lower-right corner; for 32 they run from 17.6 to 30 with width 3.2.
  const double s = c.Width();
  c.Line(s * 0.55, s * 0.55, s - 2, s - 2, s / 10.0, colour);
  c.Line(s - 2, s * 0.55, s * 0.55, s - 2, s / 10.0, colour);
}

void SortBars(Canvas& c, Rgba colour) {
  const int s = c.Width();
  // Integer steps: for s = 32, i * s / 6 gives offsets 0, 5, 10, 16, so the bars start at y 5, 10,
  // 15, 21 with widths 5, 10, 16, 21 and height 3.
  for (int i = 0; i < 4; ++i) c.Rect(s / 6, s / 6 + i * s / 6, (i + 1) * s / 6, s / 10, colour);
}

void UpdateArrows(Canvas& c, Rgba colour) {
  const double s = c.Width();
  // A ring of radius 0.3 s, with a triangle at its upper right drawn as the arrowhead.
  c.Ring(s / 2, s / 2, s * 0.3, s / 10.0, colour);
  c.Triangle(s * 0.7, s * 0.3, s * 0.95, s * 0.45, s * 0.62, s * 0.52, colour);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_images <res folder>\n");
    return 2;
  }
  const std::string dir = argv[1];
  // emplace stores a copy of each canvas; iterating the map writes the files in file-name order.
  std::map<std::string, Canvas> images;

  // Two type cells side by side: a single object (one cube face) and an instance (two faces).
  {
    Canvas type(32, 16);
    type.Rect(3, 3, 10, 10, kBrand);
    type.Frame(3, 3, 10, 10, 1, kDark);
    type.Rect(16 + 2, 2, 8, 8, kGrey);
    type.Frame(16 + 2, 2, 8, 8, 1, kDark);
    type.Rect(16 + 6, 6, 8, 8, kAccent);
    type.Frame(16 + 6, 6, 8, 8, 1, kDark);
    images.emplace("Kelvo_type.tif", type);
  }
  {
    Canvas logo(50, 50, kBrand);
    logo.Frame(0, 0, 50, 50, 2, kAccent);
    logo.Text(13, 8, "K", 5, kWhite);
    images.emplace("Kelvo_logo.tif", logo);
  }
  {
    Canvas name(200, 50);
    name.Text(8, 11, "KELVO", 4, kBrand);
    name.Text(132, 25, "IMPORT", 1, kDark);
    name.Rect(8, 44, 184, 2, kAccent);
    images.emplace("Kelvo_name.tif", name);
  }
  {
    Canvas tag = Tile(32);
    tag.Text(6, 6, "K", 3, kWhite);
    images.emplace("Kelvo_tag.tif", tag);
  }
  {
    Canvas sort = Tile(32);
    SortBars(sort, kWhite);
    images.emplace("Kelvo_sort.tif", sort);
    Canvas nosort = Tile(32, kGrey);
    SortBars(nosort, kWhite);
    Cross(nosort, kRed);
    images.emplace("Kelvo_nosort.tif", nosort);
  }
  {
    Canvas update = Tile(32);
    UpdateArrows(update, kWhite);
    images.emplace("Kelvo_update.tif", update);
    Canvas noupdate = Tile(32, kGrey);
    UpdateArrows(noupdate, kWhite);
    Cross(noupdate, kRed);
    images.emplace("Kelvo_noupdate.tif", noupdate);
  }
  {
    Canvas warning(32, 32);
    warning.Triangle(16, 2, 30, 29, 2, 29, kYellow);
    warning.Text(9, 10, "!", 2, kDark);
    images.emplace("Kelvo_warning.tif", warning);
  }
  {
    Canvas window(32, 32);
    window.Rect(2, 4, 28, 24, kWhite);
    window.Frame(2, 4, 28, 24, 1, kDark);
    window.Rect(2, 4, 28, 5, kBrand);
    window.Text(11, 12, "K", 2, kBrand);
    images.emplace("Kelvo_window.tif", window);
  }
  {
    Canvas delnull = Tile(32);
    delnull.Ring(13, 13, 8, 2.5, kWhite);
    delnull.Line(13, 3, 13, 23, 2, kWhite);
    delnull.Line(3, 13, 23, 13, 2, kWhite);
    Cross(delnull, kRed);
    images.emplace("Kelvo_delnull.tif", delnull);
  }

  int failures = 0;
  // A failed write is reported and counted, and the remaining files are still written.
  for (const auto& [file, canvas] : images) {
    const std::string path = dir + "/" + file;
    if (!canvas.Write(path)) {
      std::fprintf(stderr, "make_images: cannot write %s\n", path.c_str());
      ++failures;
    }
  }
  // Exit status 0 only when every file was written; wrong usage exits with 2 before anything is
  // drawn.
  return failures == 0 ? 0 : 1;
}
