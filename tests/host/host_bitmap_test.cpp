// Bitmaps from TIFF files and the icon registry.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/host.h"
#include "host/testing.h"
#include "tiff_writer.h"

namespace {

namespace fs = std::filesystem;
using host::Bitmap;
using host::IMAGERESULT;
using kelvo_test::EncodeTiff;
using kelvo_test::SolidFrame;
using kelvo_test::TiffFrame;

// Pixels are compared as packed host::UInt32 values, so the four colours must differ from each
// other and from 0, which GetPixel answers outside the picture; the 128 alpha of the half white
// shows that alpha passes through.
constexpr host::UInt32 kRed = Bitmap::Rgba(255, 0, 0);
constexpr host::UInt32 kGreen = Bitmap::Rgba(0, 255, 0);
constexpr host::UInt32 kBlue = Bitmap::Rgba(0, 0, 255);
constexpr host::UInt32 kHalfWhite = Bitmap::Rgba(255, 255, 255, 128);

class HostBitmaps : public ::testing::Test {
 protected:
  // Each test starts from a reset host in its own folder, named after the process id and the test,
  // so icons and files of another test cannot leak in; remove_all first clears a folder left by an
  // earlier run that crashed.
  void SetUp() override {
    host::test::Reset();
    dir_ = fs::temp_directory_path() / ("kelvo-bmp-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  // Resets the host again so registered icons do not outlive the test, since a borrowed one can
  // point at a bitmap on the test's stack.
  void TearDown() override {
    host::test::Reset();
    fs::remove_all(dir_);
  }
  // Writes the bytes under name in the test folder and answers the host path; a failed write is
  // recorded as a test failure, but the name is still returned.
  host::FileName Write(const std::string& name, const std::vector<unsigned char>& bytes) {
    const std::string path = (dir_ / name).string();
    EXPECT_TRUE(kelvo_test::WriteBytes(path, bytes));
    return host::FileName(host::String(path));
  }

  fs::path dir_;
};

// Four quadrants of different colours show that rows and columns arrive where they belong.
TiffFrame Quadrants(host::UInt32 w, host::UInt32 h) {
  // In a 6 x 4 frame the split falls at x = 3 and y = 2, so (0,0) is red, (5,0) green, (0,3) blue
  // and (5,3) half-transparent white.
  TiffFrame f = SolidFrame(w, h, 0);
  for (host::UInt32 y = 0; y < h; ++y) {
    for (host::UInt32 x = 0; x < w; ++x) {
      const bool right = x >= w / 2, bottom = y >= h / 2;
      f.pixels[y * w + x] = bottom ? (right ? kHalfWhite : kBlue) : (right ? kGreen : kRed);
    }
  }
  return f;
}

TEST_F(HostBitmaps, LoadsSizePixelsAndFrames) {
  // Three frames of different sizes: Init without a frame loads the first, and the frame count
  // covers all three.
  const host::FileName path = Write("quad.tif", EncodeTiff({Quadrants(6, 4), SolidFrame(3, 5, kBlue), SolidFrame(2, 2, kGreen)}));
  Bitmap bmp;
  ASSERT_EQ(bmp.Init(path), IMAGERESULT::OK);
  EXPECT_EQ(bmp.GetWidth(), 6);
  EXPECT_EQ(bmp.GetHeight(), 4);
  EXPECT_EQ(bmp.GetFrameCount(), 3);
  EXPECT_EQ(bmp.GetPixel(0, 0), kRed);
  EXPECT_EQ(bmp.GetPixel(5, 0), kGreen);
  EXPECT_EQ(bmp.GetPixel(0, 3), kBlue);
  EXPECT_EQ(bmp.GetPixel(5, 3), kHalfWhite);
  // Positions outside the picture, whether past the right edge or negative, read as 0 rather than
  // failing.
  EXPECT_EQ(bmp.GetPixel(6, 0), 0u);
  EXPECT_EQ(bmp.GetPixel(-1, 0), 0u);

  // Loading frame 1 into the same bitmap replaces the 6 x 4 picture with the 3 x 5 one.
  ASSERT_EQ(bmp.Init(path, 1), IMAGERESULT::OK);
  EXPECT_EQ(bmp.GetWidth(), 3);
  EXPECT_EQ(bmp.GetHeight(), 5);
  EXPECT_EQ(bmp.GetPixel(2, 4), kBlue);
}

// One unreadable input: what to place under name, which frame to ask for (-1 for the default) and
// the result Init must give.
struct BadFile {
  const char* name;
  std::vector<unsigned char> bytes;  // empty with folder true: a folder of that name
  bool folder;
  host::Int32 frame;
  IMAGERESULT expected;
};

// Keeps only the first keep bytes, which cuts the file inside its header or its directory.
std::vector<unsigned char> Truncated(std::vector<unsigned char> bytes, std::size_t keep) {
  bytes.resize(keep);
  return bytes;
}

std::vector<unsigned char> WithWidth(std::vector<unsigned char> bytes, host::UInt32 width) {
  // The first directory's width entry follows the strip, the bits and the entry count.
  const std::size_t strip = 4 * 2 * 2;
  // For a 2 x 2 frame of four-byte pixels the strip is 16 bytes, so the entry starts at 8 + 16 + 8
  // + 2 = 34; a TIFF directory entry holds tag, type and count before its four-byte value, hence
  // the +8, and the loop writes the least significant byte first.
  const std::size_t entry = 8 + strip + 8 + 2;
  for (int i = 0; i < 4; ++i) bytes[entry + 8 + static_cast<std::size_t>(i)] = static_cast<unsigned char>(width >> (8 * i));
  return bytes;
}

TEST_F(HostBitmaps, UnreadableFilesFailWithoutCrashing) {
  // A valid 2 x 2 file for the cases to damage; huge.tif keeps every byte but claims a width of
  // 2^30, which Init must refuse as out of memory instead of allocating.
  const auto good = EncodeTiff({SolidFrame(2, 2, kRed)});
  const std::string text = "this is not a picture";
  const std::vector<BadFile> cases = {
      {"missing", {}, false, -1, IMAGERESULT::NOTEXISTING},
      {"a_folder", {}, true, -1, IMAGERESULT::NOTEXISTING},
      {"empty.tif", {}, false, -1, IMAGERESULT::WRONGTYPE},
      {"text.tif", std::vector<unsigned char>(text.begin(), text.end()), false, -1, IMAGERESULT::WRONGTYPE},
      {"header_only.tif", Truncated(good, 8), false, -1, IMAGERESULT::WRONGTYPE},
      {"cut_directory.tif", Truncated(good, good.size() - 40), false, -1, IMAGERESULT::WRONGTYPE},
      {"no_such_frame.tif", good, false, 1, IMAGERESULT::WRONGTYPE},
      {"huge.tif", WithWidth(good, 1u << 30), false, -1, IMAGERESULT::OUTOFMEMORY},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir_ / c.name;
    if (c.folder) {
      fs::create_directories(path);
    } else if (std::string(c.name) != "missing") {
      Write(c.name, c.bytes);
    }
    Bitmap bmp;
    // The bitmap holds a 2 x 2 picture first, so the zero sizes below show that a failed Init
    // empties it rather than keeping the old picture.
    ASSERT_TRUE(bmp.Init(2, 2));
    EXPECT_EQ(bmp.Init(host::FileName(host::String(path.string())), c.frame), c.expected);
    EXPECT_EQ(bmp.GetWidth(), 0);
    EXPECT_EQ(bmp.GetHeight(), 0);
  }
}

TEST_F(HostBitmaps, BlankImagesAndCopiedParts) {
  Bitmap bmp;
  // A zero or negative side makes no blank picture.
  EXPECT_FALSE(bmp.Init(0, 4));
  EXPECT_FALSE(bmp.Init(4, -1));
  ASSERT_TRUE(bmp.Init(4, 3));
  EXPECT_EQ(bmp.GetFrameCount(), 1);
  EXPECT_EQ(bmp.GetPixel(3, 2), 0u);
  bmp.SetPixel(3, 2, kGreen);
  bmp.SetPixel(9, 9, kRed);  // outside: ignored
  EXPECT_EQ(bmp.GetPixel(3, 2), kGreen);

  // From (2,1) only 2 columns and 2 rows remain in the 4 x 3 picture, and the green pixel at (3,2)
  // lands at (1,1) of the part.
  const auto part = bmp.CopyPart(2, 1, 10, 10);  // clipped to 2 x 2
  ASSERT_NE(part, nullptr);
  EXPECT_EQ(part->GetWidth(), 2);
  EXPECT_EQ(part->GetHeight(), 2);
  EXPECT_EQ(part->GetPixel(1, 1), kGreen);
  // A corner outside the picture still yields a part, only an empty one.
  const auto outside = bmp.CopyPart(10, 10, 2, 2);
  ASSERT_NE(outside, nullptr);
  EXPECT_EQ(outside->GetWidth(), 0);
}

TEST_F(HostBitmaps, CopiedIconOutlivesItsSourceAndHoldsTheCell) {
  Bitmap* bmp = Bitmap::Alloc();
  ASSERT_NE(bmp, nullptr);
  ASSERT_EQ(bmp->Init(Write("cells.tif", EncodeTiff({Quadrants(32, 16)}))), IMAGERESULT::OK);
  // The cell is the right half of the 32 x 16 quadrants, with green at its top left and
  // half-transparent white at its bottom right; COPY makes the registry keep a copy of its own.
  ASSERT_TRUE(host::RegisterIcon(500, bmp, 16, 0, 16, 16, host::ICONFLAG::COPY));
  // Free takes the pointer by reference and clears it, so after this the icon can only live on as
  // the copy.
  Bitmap::Free(bmp);
  EXPECT_EQ(bmp, nullptr);

  const Bitmap* icon = host::GetIcon(500);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->GetWidth(), 16);
  EXPECT_EQ(icon->GetHeight(), 16);
  EXPECT_EQ(icon->GetPixel(0, 0), kGreen);
  EXPECT_EQ(icon->GetPixel(15, 15), kHalfWhite);
}

TEST_F(HostBitmaps, IconRegistrationRules) {
  Bitmap bmp;
  ASSERT_TRUE(bmp.Init(32, 16));
  struct Case {
    const char* what;
    host::Int32 id;
    Bitmap* bitmap;
    host::Int32 x, y, w, h;
    bool ok;
  };
  // Makes the host refuse id 13, so the case that uses it fails because of the id alone.
  host::test::RefuseIcon(13);
  const Case cases[] = {
      {"whole picture", 10, &bmp, 0, 0, 32, 16, true},
      {"right cell", 11, &bmp, 16, 0, 16, 16, true},
      {"no bitmap", 12, nullptr, 0, 0, 16, 16, false},
      {"refused id", 13, &bmp, 0, 0, 16, 16, false},
      {"cell past the right edge", 14, &bmp, 17, 0, 16, 16, false},
      {"cell past the bottom", 15, &bmp, 0, 1, 16, 16, false},
      {"negative corner", 16, &bmp, -1, 0, 16, 16, false},
      {"empty cell", 17, &bmp, 0, 0, 0, 16, false},
  };
  // Each case has its own id, so a failed registration shows as no icon under that id and not as a
  // leftover of an earlier case; a cell at x 17 with width 16 reaches column 33 of a 32-wide
  // picture.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(host::RegisterIcon(c.id, c.bitmap, c.x, c.y, c.w, c.h, host::ICONFLAG::COPY), c.ok);
    EXPECT_EQ(host::GetIcon(c.id) != nullptr, c.ok);
  }
}

TEST_F(HostBitmaps, ReRegistrationReplacesAndBorrowedIconsPointAtTheSource) {
  Bitmap red, blue;
  ASSERT_TRUE(red.Init(8, 8));
  ASSERT_TRUE(blue.Init(8, 8));
  red.SetPixel(0, 0, kRed);
  blue.SetPixel(0, 0, kBlue);
  ASSERT_TRUE(host::RegisterIcon(7, &red, 0, 0, 8, 8, host::ICONFLAG::COPY));
  // A second registration under id 7 replaces the first, and both are copies.
  ASSERT_TRUE(host::RegisterIcon(7, &blue, 0, 0, 8, 8, host::ICONFLAG::COPY));
  EXPECT_EQ(host::GetIcon(7)->GetPixel(0, 0), kBlue);

  // Without COPY the registry hands back the source bitmap itself, so red must outlive every use
  // of the icon.
  ASSERT_TRUE(host::RegisterIcon(8, &red, 0, 0, 8, 8, host::ICONFLAG::NONE));
  EXPECT_EQ(host::GetIcon(8), &red);

  // Reset empties the registry, borrowed and copied icons alike.
  host::test::Reset();
  EXPECT_EQ(host::GetIcon(7), nullptr);
  EXPECT_EQ(host::GetIcon(8), nullptr);
}

// Every picture the plug-in ships is a TIFF this host reads, in the sizes its code relies on.
TEST_F(HostBitmaps, ThePluginImagesLoad) {
  struct Image {
    const char* file;
    host::Int32 width, height;  // 0: any size
  };
  // Width 0 checks only that the file loads as a single frame with some drawn pixel.
  const Image images[] = {
      {"Kelvo_type.tif", 32, 16},   {"Kelvo_logo.tif", 50, 50},    {"Kelvo_name.tif", 0, 0},
      {"Kelvo_tag.tif", 0, 0},      {"Kelvo_nosort.tif", 0, 0},    {"Kelvo_noupdate.tif", 0, 0},
      {"Kelvo_warning.tif", 0, 0},  {"Kelvo_window.tif", 0, 0},    {"Kelvo_delnull.tif", 0, 0},
      {"Kelvo_sort.tif", 0, 0},     {"Kelvo_update.tif", 0, 0},
  };
  for (const Image& image : images) {
    SCOPED_TRACE(image.file);
    Bitmap bmp;
    // Paths are built from the source folder that the build passes in, so the test reads the
    // shipped files where they lie.
    ASSERT_EQ(bmp.Init(host::FileName(KELVO_SOURCE_DIR "/res") + host::String(image.file)), IMAGERESULT::OK);
    EXPECT_EQ(bmp.GetFrameCount(), 1);
    if (image.width != 0) {
      EXPECT_EQ(bmp.GetWidth(), image.width);
      EXPECT_EQ(bmp.GetHeight(), image.height);
    }
    // A picture that is transparent all over would be an empty icon.
    bool drawn = false;
    for (host::Int32 y = 0; y < bmp.GetHeight() && !drawn; ++y) {
      // Stops at the first pixel whose low byte is non-zero.
      for (host::Int32 x = 0; x < bmp.GetWidth() && !drawn; ++x) drawn = (bmp.GetPixel(x, y) & 0xFF) != 0;
    }
    EXPECT_TRUE(drawn);
  }
}

}  // namespace
