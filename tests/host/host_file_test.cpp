// File names with both separators, the file-system helpers and the buffered host file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fifo_watchdog.h"
#include "host/file.h"
#include "host/filename.h"
#include "host/testing.h"

namespace {

namespace fs = std::filesystem;
using host::BYTEORDER;
using host::FILEERROR;
using host::FILEOPEN;
using host::FILESEEK;
using host::FileName;
using host::Int32;
using host::Int64;

// Checks the host's file layer: FileName splitting, suffix and join rules with either separator,
// the folder and rename helpers, host::File typed reads and writes in both byte orders across its
// buffer, seek limits and a sticky error code, the failures host::test can inject, and no-follow,
// no-replace calls in a folder others share. TempFolder resets the host and gives each test an
// empty directory named from suite, test and process id, removed afterwards. Path builds FileNames
// inside it, while WriteRaw and ReadRaw plant and inspect bytes without host::File.
class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    host::test::Reset();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           (std::string("host_file_") + info->test_suite_name() + "_" + info->name() + "_" + std::to_string(::getpid()));
    // Clears a folder left by an earlier run that stopped before TearDown.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // The error_code overload keeps TearDown from throwing when removal fails.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  FileName Path(const std::string& name) const { return FileName(host::String((dir_ / name).string())); }
  void WriteRaw(const std::string& name, const std::vector<unsigned char>& bytes) const {
    std::ofstream out(dir_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<unsigned char> ReadRaw(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
  }
  fs::path dir_;
};

using HostFileName = TempFolder;

// The last '/' or '\\' splits the directory from the file. A separator at the very start stays as
// the directory "/", and a trailing one leaves an empty file part. The suffix follows the last dot
// of the file part only, so the dot in "dir.v2" never counts.
TEST_F(HostFileName, SplitsAtEitherSeparator) {
  struct Case {
    const char* path;
    const char* directory;
    const char* file;
    const char* suffix;
  };
  const Case cases[] = {
      {"/a/b/c.txt", "/a/b", "c.txt", "txt"},
      {"C:\\tex\\wood.JPG", "C:\\tex", "wood.JPG", "JPG"},
      {"dir\\sub/file.tar.gz", "dir\\sub", "file.tar.gz", "gz"},
      {"noext", "", "noext", ""},
      {"dir.v2/noext", "dir.v2", "noext", ""},
      {"dir.v2\\noext", "dir.v2", "noext", ""},
      {"/file", "/", "file", ""},
      {"folder/", "folder", "", ""},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const FileName name(c.path);
    EXPECT_EQ(name.GetDirectory().GetString().Utf8(), c.directory);
    EXPECT_EQ(name.GetFile().GetString().Utf8(), c.file);
    EXPECT_EQ(name.GetSuffix().Utf8(), c.suffix);
  }
}

// ClearSuffix drops the last dot and what follows it in the final component ("a.b.c" becomes
// "a.b"), and SetSuffix replaces that suffix or appends one. CheckSuffix ignores case and needs a
// dot in the last component, so neither a bare name equal to the suffix nor a dotted folder name
// matches.
TEST_F(HostFileName, ChangesAndChecksTheSuffixOfTheLastComponentOnly) {
  struct Case {
    const char* path;
    const char* cleared;
    const char* withC4d;
  };
  const Case cases[] = {
      {"dir.v2/name.kelvo", "dir.v2/name", "dir.v2/name.c4d"},
      {"dir.v2\\name", "dir.v2\\name", "dir.v2\\name.c4d"},
      {"a.b.c", "a.b", "a.b.c4d"},
      {"House", "House", "House.c4d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    FileName cleared(c.path);
    cleared.ClearSuffix();
    EXPECT_EQ(cleared.GetString().Utf8(), c.cleared);
    FileName changed(c.path);
    changed.SetSuffix("c4d");
    EXPECT_EQ(changed.GetString().Utf8(), c.withC4d);
  }

  struct Check {
    const char* path;
    const char* suffix;
    bool matches;
  };
  const Check checks[] = {
      {"House.KELVO", "kelvo", true}, {"House.kelvo", "KELVO", true}, {"House.kelv", "kelvo", false},
      {"kelvo", "kelvo", false},      {"a.kelvo/House", "kelvo", false}, {"tex\\b.TIF", "tif", true},
  };
  for (const auto& c : checks) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FileName(c.path).CheckSuffix(c.suffix), c.matches);
  }
}

// Joining keeps exactly one separator at the seam, whichever side brings it, reuses a trailing
// backslash, and treats an empty side as absent. operator+ and += must give the same text.
TEST_F(HostFileName, JoinsWithOneSeparator) {
  struct Case {
    const char* base;
    const char* part;
    const char* joined;
  };
  const Case cases[] = {
      {"/tmp", "a", "/tmp/a"},   {"/tmp/", "a", "/tmp/a"}, {"/tmp", "/a", "/tmp/a"},
      {"C:\\x\\", "a", "C:\\x\\a"}, {"", "a", "a"},         {"/tmp", "", "/tmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.base) + " + " + c.part);
    EXPECT_EQ((FileName(c.base) + c.part).GetString().Utf8(), c.joined);
    FileName in_place(c.base);
    in_place += c.part;
    EXPECT_EQ(in_place.GetString().Utf8(), c.joined);
  }
}

// FileExists with true asks about folders and without it about files, so each kind answers only
// its own question. CreateFolder makes missing parents, succeeds on a folder that is already there
// and fails where a file blocks the path. RenameFile and DeleteFile fail once their source is
// gone, and an empty FileName is refused.
TEST_F(HostFileName, FileSystemHelpers) {
  const FileName nested = Path("a") + "b" + "c";
  EXPECT_FALSE(host::FileExists(nested, true));
  EXPECT_TRUE(host::CreateFolder(nested));
  EXPECT_TRUE(host::FileExists(nested, true));
  EXPECT_FALSE(host::FileExists(nested));  // a folder is not a file
  EXPECT_TRUE(host::CreateFolder(nested));  // already there

  const FileName file = nested + "f.bin";
  WriteRaw("a/b/c/f.bin", {1, 2, 3});
  EXPECT_TRUE(host::FileExists(file));
  EXPECT_FALSE(host::FileExists(file, true));
  EXPECT_FALSE(host::CreateFolder(file + "sub"));  // a file stands in the way

  const FileName moved = Path("moved.bin");
  EXPECT_TRUE(host::RenameFile(file, moved));
  EXPECT_FALSE(host::FileExists(file));
  EXPECT_TRUE(host::FileExists(moved));
  EXPECT_FALSE(host::RenameFile(file, moved));

  EXPECT_TRUE(host::DeleteFile(moved));
  EXPECT_FALSE(host::DeleteFile(moved));
  EXPECT_FALSE(host::FileExists(FileName()));
  EXPECT_FALSE(host::CreateFolder(FileName()));
}

using HostFile = TempFolder;

struct OrderCase {
  const char* name;
  BYTEORDER order;
  std::vector<unsigned char> int32Bytes;  // how 0x01020304 is stored
};

// Both round-trip tests loop over this table, so each runs in little- and big-endian order.
const OrderCase kOrders[] = {
    {"little", BYTEORDER::V_INTEL, {4, 3, 2, 1}},
    {"big", BYTEORDER::V_BIG, {1, 2, 3, 4}},
};

// Writes one field of each type and checks the 35-byte total (4+4+4+8+4+8+1+1+1) and the stored
// order of the first Int32, then reads everything back in the same order. b2 starts true so that
// reading false back can be seen.
TEST_F(HostFile, EveryTypedFieldRoundTripsInBothByteOrders) {
  for (const auto& o : kOrders) {
    SCOPED_TRACE(o.name);
    const std::string fileName = std::string("typed_") + o.name;
    {
      host::File f;
      ASSERT_TRUE(f.Open(Path(fileName), FILEOPEN::WRITE, o.order));
      EXPECT_TRUE(f.WriteInt32(0x01020304));
      EXPECT_TRUE(f.WriteInt32(-123456789));
      EXPECT_TRUE(f.WriteUInt32(0xF0E0D0C0U));
      EXPECT_TRUE(f.WriteInt64(-0x0102030405060708LL));
      EXPECT_TRUE(f.WriteFloat32(-1.25f));
      EXPECT_TRUE(f.WriteFloat64(3.141592653589793));
      EXPECT_TRUE(f.WriteUChar(0xAB));
      EXPECT_TRUE(f.WriteBool(true));
      EXPECT_TRUE(f.WriteBool(false));
      EXPECT_EQ(f.GetPosition(), 4 + 4 + 4 + 8 + 4 + 8 + 1 + 1 + 1);
      // The raw checks below read the file outside host::File, so they depend on Close having
      // flushed the buffer.
      EXPECT_TRUE(f.Close());
      EXPECT_EQ(f.GetError(), FILEERROR::NONE);
    }
    const auto raw = ReadRaw(fileName);
    ASSERT_EQ(raw.size(), 35U);
    EXPECT_EQ(std::vector<unsigned char>(raw.begin(), raw.begin() + 4), o.int32Bytes);

    host::File f;
    ASSERT_TRUE(f.Open(Path(fileName), FILEOPEN::READ, o.order));
    EXPECT_EQ(f.GetLength(), 35);
    Int32 i1 = 0, i2 = 0;
    host::UInt32 u = 0;
    Int64 i64 = 0;
    host::Float32 f32 = 0;
    host::Float64 f64 = 0;
    unsigned char uc = 0;
    bool b1 = false, b2 = true;
    EXPECT_TRUE(f.ReadInt32(&i1));
    EXPECT_TRUE(f.ReadInt32(&i2));
    EXPECT_TRUE(f.ReadUInt32(&u));
    EXPECT_TRUE(f.ReadInt64(&i64));
    EXPECT_TRUE(f.ReadFloat32(&f32));
    EXPECT_TRUE(f.ReadFloat64(&f64));
    EXPECT_TRUE(f.ReadUChar(&uc));
    EXPECT_TRUE(f.ReadBool(&b1));
    EXPECT_TRUE(f.ReadBool(&b2));
    EXPECT_EQ(i1, 0x01020304);
    EXPECT_EQ(i2, -123456789);
    EXPECT_EQ(u, 0xF0E0D0C0U);
    EXPECT_EQ(i64, -0x0102030405060708LL);
    EXPECT_EQ(f32, -1.25f);
    EXPECT_EQ(f64, 3.141592653589793);
    EXPECT_EQ(uc, 0xAB);
    EXPECT_TRUE(b1);
    EXPECT_FALSE(b2);
    EXPECT_EQ(f.GetError(), FILEERROR::NONE);
  }
}

// Bytes 0, 1, 2 and 0xFF read as false, true, true, true. Each b starts as the opposite of the
// expected value, so a read that left it unchanged fails.
TEST_F(HostFile, AnyNonZeroByteReadsAsTrue) {
  WriteRaw("bools", {0, 1, 2, 0xFF});
  host::File f;
  ASSERT_TRUE(f.Open(Path("bools")));
  const bool expected[] = {false, true, true, true};
  for (bool e : expected) {
    bool b = !e;
    EXPECT_TRUE(f.ReadBool(&b));
    EXPECT_EQ(b, e);
  }
}

// Each typed read meets a 3-byte file, too short for any of these fields, and must return false,
// zero its output and set READ. ReadBytes with justTry returns the 3 bytes it got without setting
// an error, and the one-byte reads that follow fail at the end. Without justTry, a short block
// still copies what is there, moves to the end and sets READ.
TEST_F(HostFile, ShortReadsSetReadAndZeroTheValue) {
  struct Case {
    const char* name;
    std::function<bool(host::File&)> read;  // reads into a value that must come back 0
  };
  const Case cases[] = {
      {"int32", [](host::File& f) { Int32 v = 77; return !f.ReadInt32(&v) && v == 0; }},
      {"uint32", [](host::File& f) { host::UInt32 v = 77; return !f.ReadUInt32(&v) && v == 0; }},
      {"int64", [](host::File& f) { Int64 v = 77; return !f.ReadInt64(&v) && v == 0; }},
      {"float32", [](host::File& f) { host::Float32 v = 7; return !f.ReadFloat32(&v) && v == 0; }},
      {"float64", [](host::File& f) { host::Float64 v = 7; return !f.ReadFloat64(&v) && v == 0; }},
  };
  WriteRaw("three", {9, 8, 7});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host::File f;
    ASSERT_TRUE(f.Open(Path("three")));
    EXPECT_TRUE(c.read(f));
    EXPECT_EQ(f.GetError(), FILEERROR::READ);
  }

  host::File f;
  ASSERT_TRUE(f.Open(Path("three")));
  unsigned char buf[10] = {};
  EXPECT_EQ(f.ReadBytes(buf, 10, true), 3);  // trying does not count as failing
  EXPECT_EQ(f.GetError(), FILEERROR::NONE);
  EXPECT_EQ(buf[2], 7);
  unsigned char uc = 5;
  bool b = true;
  EXPECT_FALSE(f.ReadUChar(&uc));
  EXPECT_EQ(uc, 0);
  EXPECT_FALSE(f.ReadBool(&b));
  EXPECT_FALSE(b);
  EXPECT_EQ(f.GetError(), FILEERROR::READ);

  ASSERT_TRUE(f.Seek(1));
  // The error stays until the caller replaces it, so it is cleared here to see whether the plain
  // ReadBytes sets it on its own.
  f.SetError(FILEERROR::NONE);
  EXPECT_EQ(f.ReadBytes(buf, 10), 2);
  EXPECT_EQ(f.GetError(), FILEERROR::READ);
  EXPECT_EQ(f.GetPosition(), 3);
}

TEST_F(HostFile, ErrorStaysUntilTheCallerSetsIt) {
  WriteRaw("four", {1, 2, 3, 4});
  host::File f;
  ASSERT_TRUE(f.Open(Path("four")));
  // Seeking to 5 in a 4-byte file fails and leaves the position at 0. The default order then reads
  // bytes 1, 2, 3, 4 as 0x04030201.
  EXPECT_FALSE(f.Seek(5));
  EXPECT_EQ(f.GetError(), FILEERROR::SEEK);
  Int32 v = 0;
  EXPECT_TRUE(f.ReadInt32(&v));  // reading goes on after a failure
  EXPECT_EQ(v, 0x04030201);
  EXPECT_EQ(f.GetError(), FILEERROR::SEEK);
  EXPECT_FALSE(f.ReadInt32(&v));
  EXPECT_EQ(f.GetError(), FILEERROR::SEEK);  // the first failure is the one reported
  // Only SetError replaces a code once it is set.
  f.SetError(FILEERROR::WRONG_VALUE);
  EXPECT_EQ(f.GetError(), FILEERROR::WRONG_VALUE);
  f.SetError(FILEERROR::NONE);
  EXPECT_TRUE(f.Seek(0));
  EXPECT_EQ(f.GetError(), FILEERROR::NONE);
}

// Positions run from 0 to the length 10 inclusive. A seek outside that range, including 3 +
// INT64_MAX, which overflows Int64, fails with SEEK and leaves the position where it was. Byte i
// holds i, so a byte read below 10 must equal the position.
TEST_F(HostFile, SeeksInsideTheFileOnly) {
  WriteRaw("ten", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  struct Case {
    Int64 start;
    Int64 offset;
    FILESEEK mode;
    bool ok;
    Int64 position;  // afterwards
  };
  const Case cases[] = {
      {0, 4, FILESEEK::START, true, 4},       {0, 10, FILESEEK::START, true, 10},
      {0, 11, FILESEEK::START, false, 0},     {3, -1, FILESEEK::START, false, 3},
      {3, 4, FILESEEK::RELATIVE, true, 7},    {3, -3, FILESEEK::RELATIVE, true, 0},
      {3, -4, FILESEEK::RELATIVE, false, 3},  {3, 8, FILESEEK::RELATIVE, false, 3},
      {3, INT64_MAX, FILESEEK::RELATIVE, false, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + (c.mode == FILESEEK::START ? " to " : " by ") + std::to_string(c.offset));
    host::File f;
    ASSERT_TRUE(f.Open(Path("ten")));
    ASSERT_TRUE(f.Seek(c.start));
    EXPECT_EQ(f.Seek(c.offset, c.mode), c.ok);
    EXPECT_EQ(f.GetError(), c.ok ? FILEERROR::NONE : FILEERROR::SEEK);
    EXPECT_EQ(f.GetPosition(), c.position);
    unsigned char byte = 0xEE;
    if (c.position < 10) {
      EXPECT_TRUE(f.ReadUChar(&byte));
      EXPECT_EQ(byte, c.position);
    }
  }

  // A File that was never opened refuses even a seek to 0.
  host::File closed;
  EXPECT_FALSE(closed.Seek(0));
  EXPECT_EQ(closed.GetError(), FILEERROR::SEEK);
}

// An open that fails sets OPEN and leaves the file closed with length 0, and a folder is refused
// for reading. A file open for writing cannot be read, not even what was just written, and one
// open for reading cannot be written. A zero-length ReadBytes succeeds quietly, while a negative
// count sets READ.
TEST_F(HostFile, OpenFailuresAndWrongDirection) {
  host::File f;
  EXPECT_FALSE(f.Open(Path("missing")));
  EXPECT_EQ(f.GetError(), FILEERROR::OPEN);
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(f.GetLength(), 0);
  // A file that did not open reads nothing, and its error stays the open's.
  Int32 none = 5;
  EXPECT_FALSE(f.ReadInt32(&none));
  EXPECT_EQ(none, 0);
  EXPECT_EQ(f.GetError(), FILEERROR::OPEN);
  EXPECT_FALSE(f.Open(Path("no/such/folder/file"), FILEOPEN::WRITE));
  EXPECT_EQ(f.GetError(), FILEERROR::OPEN);
  EXPECT_FALSE(f.Open(FileName()));
  // A folder is no file to read, though the system lets one be opened for reading.
  fs::create_directory(dir_ / "folder");
  EXPECT_FALSE(f.Open(Path("folder")));
  EXPECT_EQ(f.GetError(), FILEERROR::OPEN);
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(f.GetLength(), 0);

  ASSERT_TRUE(f.Open(Path("out"), FILEOPEN::WRITE));
  EXPECT_EQ(f.GetError(), FILEERROR::NONE);  // a new open starts clean
  Int32 v = 5;
  EXPECT_FALSE(f.ReadInt32(&v));
  EXPECT_EQ(v, 0);
  EXPECT_EQ(f.GetError(), FILEERROR::READ);
  // What was written is not read back from a file open for writing.
  f.SetError(FILEERROR::NONE);
  ASSERT_TRUE(f.WriteInt32(7));
  v = 5;
  EXPECT_FALSE(f.ReadInt32(&v));
  EXPECT_EQ(v, 0);
  EXPECT_EQ(f.GetError(), FILEERROR::READ);
  ASSERT_TRUE(f.Close());

  WriteRaw("in", {1});
  ASSERT_TRUE(f.Open(Path("in")));
  EXPECT_FALSE(f.WriteInt32(1));
  EXPECT_EQ(f.GetError(), FILEERROR::WRITE);
  f.SetError(FILEERROR::NONE);
  EXPECT_EQ(f.ReadBytes(nullptr, 0), 0);
  EXPECT_EQ(f.GetError(), FILEERROR::NONE);
  EXPECT_EQ(f.ReadBytes(&v, -1), 0);
  EXPECT_EQ(f.GetError(), FILEERROR::READ);
}

// Writes a leading byte, 300000 Int32 values of i*7-1000 and a Float64, which makes 1 + 1200000 +
// 8 bytes with every Int32 starting at an odd offset. Every value must read back unchanged in both
// orders.
TEST_F(HostFile, LargeReadsStayCorrectAcrossBufferBoundaries) {
  // An odd leading byte puts fields across every buffer boundary.
  constexpr Int32 kCount = 300000;
  for (const auto& o : kOrders) {
    SCOPED_TRACE(o.name);
    {
      host::File f;
      ASSERT_TRUE(f.Open(Path("big"), FILEOPEN::WRITE, o.order));
      ASSERT_TRUE(f.WriteUChar(0x5A));
      for (Int32 i = 0; i < kCount; ++i) ASSERT_TRUE(f.WriteInt32(i * 7 - 1000));
      ASSERT_TRUE(f.WriteFloat64(2.5));
      EXPECT_EQ(f.GetLength(), 1 + 4 * kCount + 8);
      ASSERT_TRUE(f.Close());
    }
    EXPECT_EQ(fs::file_size(dir_ / "big"), static_cast<std::uintmax_t>(1 + 4 * kCount + 8));

    host::File f;
    ASSERT_TRUE(f.Open(Path("big"), FILEOPEN::READ, o.order));
    unsigned char lead = 0;
    ASSERT_TRUE(f.ReadUChar(&lead));
    EXPECT_EQ(lead, 0x5A);
    Int32 mismatches = 0;
    for (Int32 i = 0; i < kCount; ++i) {
      Int32 v = 0;
      if (!f.ReadInt32(&v) || v != i * 7 - 1000) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);
    double tail = 0;
    EXPECT_TRUE(f.ReadFloat64(&tail));
    EXPECT_EQ(tail, 2.5);
    // At the end the position equals the length exactly, and one more byte fails with READ, which
    // is cleared before the seeks.
    EXPECT_EQ(f.GetPosition(), f.GetLength());
    EXPECT_FALSE(f.ReadUChar(&lead));
    EXPECT_EQ(f.GetError(), FILEERROR::READ);
    f.SetError(FILEERROR::NONE);

    // Blocks larger than the buffer, after a partly used buffer, and seeks back into them.
    ASSERT_TRUE(f.Seek(1 + 4 * 10));
    Int32 first = 0;
    ASSERT_TRUE(f.ReadInt32(&first));
    EXPECT_EQ(first, 10 * 7 - 1000);
    std::vector<unsigned char> block(4 * 100000);
    ASSERT_EQ(f.ReadBytes(block.data(), static_cast<Int64>(block.size())), static_cast<Int64>(block.size()));
    EXPECT_EQ(f.GetPosition(), 1 + 4 * 11 + 4 * 100000);
    Int32 after = 0;
    ASSERT_TRUE(f.ReadInt32(&after));
    EXPECT_EQ(after, (11 + 100000) * 7 - 1000);
    // Eight bytes back from the end of value 100011 is the start of value 100010,
    // (11+99999)*7-1000.
    ASSERT_TRUE(f.Seek(-8, FILESEEK::RELATIVE));
    Int32 again = 0;
    ASSERT_TRUE(f.ReadInt32(&again));
    EXPECT_EQ(again, (11 + 99999) * 7 - 1000);
    ASSERT_TRUE(f.Seek(1 + 4 * (kCount - 1)));
    ASSERT_TRUE(f.ReadInt32(&again));
    EXPECT_EQ(again, (kCount - 1) * 7 - 1000);
    EXPECT_EQ(f.GetError(), FILEERROR::NONE);
  }
}

// A test's cut of the next file opened for reading: that reading ends at the byte, through the
// buffer and past it alike, and keeps the file's length; a file opened after it reads whole.
TEST_F(HostFile, ACutReadEndsAtItsByteForTheNextOpenOnly) {
  constexpr Int64 kBytes = 200000;  // several buffers
  constexpr Int64 kCut = 70001;
  {
    host::File f;
    ASSERT_TRUE(f.Open(Path("cut"), FILEOPEN::WRITE));
    // Each byte is its offset modulo 253, so the expected value at any offset can be computed.
    for (Int64 i = 0; i < kBytes; ++i) ASSERT_TRUE(f.WriteUChar(static_cast<unsigned char>(i % 253)));
    ASSERT_TRUE(f.Close());
  }
  std::vector<unsigned char> block(static_cast<size_t>(kBytes));
  // The cut applies only to the next open for reading, and GetLength still reports all 200000
  // bytes.
  host::test::CutNextFileReadAt(kCut);
  host::File cut;
  ASSERT_TRUE(cut.Open(Path("cut"), FILEOPEN::READ));
  EXPECT_EQ(cut.GetLength(), kBytes);
  // Fields through the buffer, then a block past the cut: the block stops at it.
  unsigned char first = 0;
  ASSERT_TRUE(cut.ReadUChar(&first));
  // One byte has already been read, so the block starting at offset 1 gets the bytes up to the
  // cut, 70001 - 1 = 70000, and justTry keeps the error at NONE. Its last byte comes from offset
  // 70000 and holds 70000 % 253.
  EXPECT_EQ(cut.ReadBytes(block.data(), kBytes, /*justTry=*/true), kCut - 1);
  EXPECT_EQ(block[static_cast<size_t>(kCut - 2)], static_cast<unsigned char>((kCut - 1) % 253));
  EXPECT_EQ(cut.GetError(), FILEERROR::NONE);
  // From offset 69998 only three bytes remain before the cut, so a 4-byte field fails.
  ASSERT_TRUE(cut.Seek(kCut - 3));
  Int32 across = 0;
  EXPECT_FALSE(cut.ReadInt32(&across));
  // The first open used up the cut, so this one reads the whole file.
  host::File whole;
  ASSERT_TRUE(whole.Open(Path("cut"), FILEOPEN::READ));
  EXPECT_EQ(whole.ReadBytes(block.data(), kBytes), kBytes);
}

// Writes a 200000-byte block between two Int32 fields. Seeking back to offset 2 and writing one
// byte overwrites it in place without changing the length, and a zero-length write succeeds.
TEST_F(HostFile, WritesMixBlocksAndFieldsAndCanGoBack) {
  std::vector<unsigned char> big(200000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<unsigned char>(i * 31);
  {
    host::File f;
    ASSERT_TRUE(f.Open(Path("mixed"), FILEOPEN::WRITE));
    ASSERT_TRUE(f.WriteInt32(7));
    ASSERT_TRUE(f.WriteBytes(big.data(), static_cast<Int64>(big.size())));
    ASSERT_TRUE(f.WriteInt32(8));
    EXPECT_EQ(f.GetLength(), 4 + 200000 + 4);
    ASSERT_TRUE(f.Seek(2));
    ASSERT_TRUE(f.WriteUChar(0xCC));
    EXPECT_EQ(f.GetPosition(), 3);
    EXPECT_EQ(f.GetLength(), 4 + 200000 + 4);
    // 4+200000+5 is one past the length 200008, so the seek fails while writing just as it does
    // while reading.
    EXPECT_FALSE(f.Seek(4 + 200000 + 5));
    ASSERT_TRUE(f.WriteBytes(nullptr, 0));
    f.SetError(FILEERROR::NONE);
    // Close flushes what is still buffered.
  }
  const auto raw = ReadRaw("mixed");
  ASSERT_EQ(raw.size(), 200008U);
  EXPECT_EQ(raw[0], 7);
  EXPECT_EQ(raw[2], 0xCC);
  EXPECT_EQ(std::memcmp(raw.data() + 4, big.data(), big.size()), 0);
  EXPECT_EQ(raw[200004], 8);
}

// The tests' full disk: what fits in the bytes left goes out, then that write and every later one
// fails.
TEST_F(HostFile, AFullDiskTakesWhatFitsThenRefusesEveryWrite) {
  {
    host::File f;
    ASSERT_TRUE(f.Open(Path("full"), FILEOPEN::WRITE));
    // FailFileWritesAfter(9) leaves room for nine more bytes: the two Int32 fields take eight and
    // the byte 9 takes the last. The byte after that fails with WRITE.
    host::test::FailFileWritesAfter(9);
    EXPECT_TRUE(f.WriteInt32(0x04030201));
    EXPECT_TRUE(f.WriteInt32(0x08070605));
    EXPECT_TRUE(f.WriteUChar(9));  // the last byte that fits
    EXPECT_EQ(f.GetError(), FILEERROR::NONE);
    EXPECT_FALSE(f.WriteUChar(99));
    EXPECT_EQ(f.GetError(), FILEERROR::WRITE);
    // Room for one byte more: the first byte of the field goes out, the field fails.
    host::test::FailFileWritesAfter(1);
    // Written little-endian, 0x0D0C0B0A starts with 0x0A = 10, the one byte that still fits.
    EXPECT_FALSE(f.WriteInt32(0x0D0C0B0A));
    EXPECT_FALSE(f.WriteUChar(99));
    // The limit is set back with -1 before the File closes at the end of the scope.
    host::test::FailFileWritesAfter(-1);
  }
  // The file holds the nine bytes written before the first refusal, plus the single byte 10 that
  // fitted in the later room.
  EXPECT_EQ(ReadRaw("full"), (std::vector<unsigned char>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(HostFile, AllocUsesTheHostAllocator) {
  // FailAllocations(0, 1) makes this File::Alloc return null and report once. The next Alloc
  // succeeds, so the failure does not last beyond that call.
  host::test::FailAllocations(0, 1);
  EXPECT_EQ(host::File::Alloc(), nullptr);
  EXPECT_EQ(host::test::OutOfMemoryReports(), 1);

  host::File* f = host::File::Alloc();
  ASSERT_NE(f, nullptr);
  ASSERT_TRUE(f->Open(Path("alloc"), FILEOPEN::WRITE));
  ASSERT_TRUE(f->WriteInt32(42));
  host::File::Free(f);  // closes, so the field reaches the disk
  // Free leaves the caller's pointer null, so the second Free is given null and is expected to do
  // nothing.
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(ReadRaw("alloc"), (std::vector<unsigned char>{42, 0, 0, 0}));
  host::File::Free(f);
}

// ---- writers that share a folder with others ----

// A folder holding an entry of every kind that others may leave there; the links point into
// "outside", where "victim" is a file of someone else's.
class SharedFolder : public TempFolder {
 protected:
  // Plants a regular file, an empty folder, a link to the victim, a dangling link into outside, a
  // link to the folder and a named pipe. mkfifo must succeed, or the test stops.
  void SetUp() override {
    TempFolder::SetUp();
    fs::create_directories(dir_ / "outside");
    std::ofstream(dir_ / "outside" / "victim") << "victim";
    WriteRaw("file", {1, 2, 3});
    fs::create_directory(dir_ / "folder");
    fs::create_symlink(dir_ / "outside" / "victim", dir_ / "link");
    fs::create_symlink(dir_ / "outside" / "new", dir_ / "dangling");
    fs::create_symlink(dir_ / "folder", dir_ / "folder_link");
    ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0644), 0);
  }
  // Guards a step that must not open the pipe: one that does fails instead of hanging.
  kelvo_test::FifoWatchdog Watchdog() const { return kelvo_test::FifoWatchdog({(dir_ / "pipe").string()}); }
  // Nothing was written through a link, and every planted entry is as it was.
  void ExpectUntouched() const {
    std::error_code ec;
    std::vector<std::string> outside;
    // Only victim may be found in outside; an entry named new there would mean a write went
    // through the dangling link.
    for (const auto& e : fs::directory_iterator(dir_ / "outside", ec)) outside.push_back(e.path().filename());
    EXPECT_EQ(outside, std::vector<std::string>{"victim"});
    std::ifstream victim(dir_ / "outside" / "victim");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "victim");
    EXPECT_EQ(ReadRaw("file"), (std::vector<unsigned char>{1, 2, 3}));
    // symlink_status looks at the entry itself, so a folder replaced by a link would not pass.
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(dir_ / "folder")));
    EXPECT_TRUE(fs::is_empty(dir_ / "folder"));
    EXPECT_EQ(fs::read_symlink(dir_ / "link"), dir_ / "outside" / "victim");
    EXPECT_EQ(fs::read_symlink(dir_ / "dangling"), dir_ / "outside" / "new");
    EXPECT_EQ(fs::read_symlink(dir_ / "folder_link"), dir_ / "folder");
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(dir_ / "pipe")));
  }
};

// Every name that something stands under, of each kind.
const char* const kTakenNames[] = {"file", "folder", "link", "dangling", "folder_link", "pipe"};

// GetFileKind looks at the entry itself: every symlink, whether it leads to a file, a folder or
// nothing, is LINK. The pipe is OTHER, and a missing entry or a path below a regular file is NONE.
// The watchdog's Stop reports true if anything opened the pipe.
TEST_F(SharedFolder, FileKindLooksWithoutFollowingOrOpening) {
  struct Case {
    const char* name;
    host::FILEKIND kind;
  };
  const Case cases[] = {
      {"file", host::FILEKIND::FILE},       {"folder", host::FILEKIND::FOLDER},    {"link", host::FILEKIND::LINK},
      {"dangling", host::FILEKIND::LINK},   {"folder_link", host::FILEKIND::LINK}, {"pipe", host::FILEKIND::OTHER},
      {"missing", host::FILEKIND::NONE},    {"file/below", host::FILEKIND::NONE},  {"missing/below", host::FILEKIND::NONE},
  };
  kelvo_test::FifoWatchdog watchdog = Watchdog();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(host::GetFileKind(Path(c.name)), c.kind);
  }
  EXPECT_EQ(host::GetFileKind(FileName()), host::FILEKIND::NONE);
  EXPECT_FALSE(watchdog.Stop()) << "the pipe was opened";
  ExpectUntouched();
}

TEST_F(SharedFolder, ListFolderNamesEveryEntryAndRefusesWhatIsNoFolder) {
  // The stale entry must not survive: ListFolder empties the vector before filling it, and on
  // failure as well. The result is sorted before the comparison, so listing order is not checked.
  std::vector<host::String> names{host::String("stale")};
  ASSERT_TRUE(host::ListFolder(FileName(host::String(dir_.string())), names));
  std::vector<std::string> listed;
  for (const host::String& n : names) listed.push_back(n.Utf8());
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"dangling", "file", "folder", "folder_link", "link", "outside", "pipe"}));
  ASSERT_TRUE(host::ListFolder(Path("folder"), names));
  EXPECT_TRUE(names.empty());
  // A missing path, a file, a pipe and a dangling link are all refused as folders.
  for (const char* notAFolder : {"missing", "file", "pipe", "dangling"}) {
    SCOPED_TRACE(notAFolder);
    names = {host::String("stale")};
    EXPECT_FALSE(host::ListFolder(Path(notAFolder), names));
    EXPECT_TRUE(names.empty());
  }
  EXPECT_FALSE(host::ListFolder(FileName(), names));
}

// Create fails on every taken name, whatever its kind, without opening the pipe or writing through
// a link, and it also needs the parent folder to exist. A new file gets mode 0644 filtered by the
// process umask, and a second Create on it does not truncate it.
TEST_F(SharedFolder, CreateMakesOnlyNewFilesAndNeverFollowsALink) {
  kelvo_test::FifoWatchdog watchdog = Watchdog();
  host::File f;
  for (const char* taken : kTakenNames) {
    SCOPED_TRACE(taken);
    EXPECT_FALSE(f.Create(Path(taken)));
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(f.GetError(), FILEERROR::OPEN);
  }
  EXPECT_FALSE(watchdog.Stop()) << "the pipe was opened";
  EXPECT_FALSE(f.Create(FileName()));
  EXPECT_FALSE(f.Create(Path("missing/below")));
  ExpectUntouched();

  ASSERT_TRUE(f.Create(Path("new"), BYTEORDER::V_BIG));
  EXPECT_EQ(f.GetError(), FILEERROR::NONE);
  ASSERT_TRUE(f.WriteInt32(0x01020304));
  ASSERT_TRUE(f.Close());
  EXPECT_EQ(ReadRaw("new"), (std::vector<unsigned char>{1, 2, 3, 4}));
  // umask can only be read by setting it, so it is set to 0 and restored right away.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat info {};
  ASSERT_EQ(::stat((dir_ / "new").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u & ~mask);
  EXPECT_FALSE(f.Create(Path("new")));  // now taken: not truncated
  EXPECT_EQ(ReadRaw("new"), (std::vector<unsigned char>{1, 2, 3, 4}));

  // The host's refusal of the next open holds for Create too, and makes nothing.
  host::test::FailNextFileOpen(FILEERROR::READ);
  EXPECT_FALSE(f.Create(Path("refused")));
  // The injected code, READ here, is what Create reports.
  EXPECT_EQ(f.GetError(), FILEERROR::READ);
  EXPECT_EQ(host::GetFileKind(Path("refused")), host::FILEKIND::NONE);
}

// RenameFileNoReplace fails when an entry of any kind already holds the target name, leaving the
// source and every planted entry as they were. It also fails once the source is gone, and for an
// empty name on either side.
TEST_F(SharedFolder, RenameFileNoReplaceNeverReplacesAnything) {
  WriteRaw("source", {9});
  for (const char* taken : kTakenNames) {
    SCOPED_TRACE(taken);
    EXPECT_FALSE(host::RenameFileNoReplace(Path("source"), Path(taken)));
    EXPECT_EQ(ReadRaw("source"), std::vector<unsigned char>{9});
  }
  ExpectUntouched();
  EXPECT_TRUE(host::RenameFileNoReplace(Path("source"), Path("target")));
  EXPECT_EQ(host::GetFileKind(Path("source")), host::FILEKIND::NONE);
  EXPECT_EQ(ReadRaw("target"), std::vector<unsigned char>{9});
  EXPECT_FALSE(host::RenameFileNoReplace(Path("source"), Path("other")));  // no longer there
  EXPECT_EQ(host::GetFileKind(Path("other")), host::FILEKIND::NONE);
  EXPECT_FALSE(host::RenameFileNoReplace(FileName(), Path("other")));
  EXPECT_FALSE(host::RenameFileNoReplace(Path("target"), FileName()));
}

}  // namespace
