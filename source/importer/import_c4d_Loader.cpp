// cLoader: life cycle, the file test, the header and the count block, progress checks.
#include "import_c4d_Loader.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "import_c4d_Progress.h"
#include "velmar_Console.h"

namespace {

constexpr const char* kDashes = "-------------------------------------------------------";  // 55
// CheckProgressAt answers FILEEND once the position passes fileSize minus this margin; the margin
// equals the smaller of the two count block sizes, 52 bytes.
constexpr host::Int64 kEndCheckMargin = 52;  // the reader's end test, for every version

// One known version code: text is what the log shows until a 2.13 or later header replaces it, and
// accepted false makes ReadHeader answer IDS_ERR_VERSIONOLD instead of reading on.
struct VersionEntry {
  host::Int32 code;
  const char* text;
  bool accepted;
};
// A code missing from this table gives IDS_ERR_VERSIONUNKNOWN; the four 2.0x codes are known but
// refused.
constexpr VersionEntry kVersions[] = {
    {20000, "2.00", false}, {20001, "2.01", false}, {20005, "2.05", false}, {20006, "2.06", false},
    {20010, "2.10", true},  {20011, "2.11", true},  {20012, "2.12", true},  {20013, "2.13", true},
    {20200, "2.20", true},  {20500, "2.50", true},
};

// The count block: the name in the log and the refusal line, and whether a version has it.
struct CountEntry {
  const char* section;
  const char* label;  // the count's number starts in column 35
  bool modernOnly;
};
// The order is the order of the counts in the file, of the targets in ReadCounts and of the
// section numbers in SmallestRecord; the two modernOnly entries are neither read nor checked
// before 2.20.
constexpr CountEntry kCounts[15] = {
    {"Shader", "Loader: Shader cnt:", false},
    {"Texture", "Loader: Texture cnt:", false},
    {"Shader Internal", "Loader: Shader Internal cnt:", false},
    {"Shader C4D", "Loader: Shader C4D cnt:", true},
    {"Class", "Loader: Class cnt:", false},
    {"Story", "Loader: Story cnt:", false},
    {"Layer", "Loader: Layer cnt:", false},
    {"Element", "Loader: Element cnt:", false},
    {"Point", "Loader: Point cnt:", false},
    {"Uvw", "Loader: Uvw cnt:", false},
    {"Normal", "Loader: Normal cnt:", false},
    {"Polygon", "Loader: Polygon cnt:", false},
    {"Light", "Loader: Light cnt:", false},
    {"CameraSet", "Loader: CameraSet cnt:", true},
    {"Camera", "Loader: Camera cnt:", false},
};

bool IsModern(host::Int32 version) { return version >= SCENE_VERSION_220; }

// The fewest bytes one record of each section can take in a file of this version and real width.
host::Int64 SmallestRecord(int section, host::Int32 version, host::Int64 real) {
  const bool modern = IsModern(version);
  switch (section) {
    case 0: return 4 + 4 + 4 + 3 * real;                             // Shader
    case 1: return 32 + 4 + 4;                                       // Texture
    case 2: return 2;                                                // Shader Internal
    case 3: return 4;                                                // Shader C4D
    // From 2.12 a class record also starts with its int32 kind, which ReadClasses reads only for
    // those versions.
    case 4: return version >= SCENE_VERSION_212 ? 8 : 4;             // Class
    case 5: return 4 + 4 + 2 * real;                                 // Story
    case 6: return 4;                                                // Layer
    // Three int32 indices, four more bytes from 2.50 (the element's name), and one byte for the
    // library-part flag.
    case 7: return 12 + (version >= SCENE_VERSION_250 ? 4 : 0) + 1;  // Element
    case 8: return 3 * real;                                         // Point
    case 9: return 4;                                                // Uvw
    case 10: return 3 * real;                                        // Normal
    case 11: return 12;                                              // Polygon
    case 12: return modern ? 24 + 17 * real : 32 + 8 * real;         // Light
    case 13: return 4;                                               // CameraSet
    default: return modern ? 16 + 8 * real : 12 + real;              // Camera
  }
}

}  // namespace

cLoader::cLoader(host::File* sceneFile, cSettings& importSettings) : settings(importSettings), file(sceneFile) {}

// The file is not owned, yet it is closed here, so the caller must not go on reading from it after
// the loader is gone.
cLoader::~cLoader() {
  // The scene data goes with its handles.
  if (file != nullptr) file->Close();
}

// The suffix is tested first; a buffer shorter than the seven magic bytes is refused before memcmp
// could read past its end.
bool cLoader::IsSceneFile(const host::FileName& name, const unsigned char* firstBytes, host::Int64 byteCount) {
  if (!name.CheckSuffix("KELVO")) return false;
  if (firstBytes == nullptr || byteCount < 7) return false;
  return std::memcmp(firstBytes, "KLVOBIN", 7) == 0;
}

// Four bytes per count: 15 counts give 60 bytes, the 13 of a file before 2.20 give 52.
host::Int32 cLoader::CountBlockSize() const { return IsModern(version) ? 60 : 52; }

// Clamped at 0, so a position beyond the end never yields a negative room for a record.
host::Int64 cLoader::BytesLeft() const {
  const host::Int64 left = file->GetLength() - file->GetPosition();
  return left > 0 ? left : 0;
}

// Always returns false, so a reader that returns bool can end with it; the reason is cut to the
// 192-byte buffer, and a formatting failure leaves it empty so SectionEnd uses its generic text
// instead.
bool cLoader::Damaged(host::FILEERROR error, const char* format, ...) {
  file->SetError(error);
  va_list args;
  va_start(args, format);
  if (std::vsnprintf(reason_, sizeof reason_, format, args) < 0) reason_[0] = '\0';
  va_end(args);
  return false;
}

// Every nonzero path clears reason_, so the next refusal never prints a reason left over from this
// one.
host::Int32 cLoader::SectionEnd(host::Int32 code, const char* section, host::Int64 record) {
  if (code == 0) return 0;
  // Running out of memory and a cancel are not damage; the driver reports them.
  if (code == static_cast<host::Int32>(host::FILEERROR::OUTOFMEMORY) ||
      code == static_cast<host::Int32>(host::FILEERROR::USERBREAK)) {
    reason_[0] = '\0';
    return code;
  }
  const char* what = reason_;
  char generic[64];
  // Without a kept reason the code picks the text; for example, a READ error alone prints "the
  // file ends inside the record".
  if (what[0] == '\0') {
    switch (code) {
      case static_cast<host::Int32>(host::FILEERROR::WRONG_VALUE): what = "a value could not be read"; break;
      case static_cast<host::Int32>(host::FILEERROR::READ): what = "the file ends inside the record"; break;
      case static_cast<host::Int32>(host::FILEERROR::FILEEND): what = "the body runs into the count block"; break;
      default:
        std::snprintf(generic, sizeof generic, "file error %d", static_cast<int>(code));
        what = generic;
    }
  }
  ConsolePrint("Loader: damaged file refused in section %s, record %lld: %s", section,
               static_cast<long long>(record), what);
  reason_[0] = '\0';
  return code;
}

// The header is read from byte 0 and the file is rewound after it; ReadCounts depends on the
// version, the real width and bodyStart_ that ReadHeader leaves behind.
host::Int32 cLoader::ReadInfo() {
  if (file == nullptr || !file->GetName().CheckSuffix("KELVO")) return IDS_ERR_NOSCENEFILE;
  fileSize = file->GetLength();
  if (fileSize == 0) return IDS_ERR_EMPTYFILE;
  position = 0;
  file->Seek(0);
  const host::Int32 header = ReadHeader();
  file->Seek(0);
  if (header != 0) return header;
  return ReadCounts(/*log=*/true) != 0 ? IDS_ERR_COUNTBLOCK : 0;
}

// The counts are read again without the log, using the version, real width and body start left by
// an earlier header read; ReadBody then reads the header afresh.
host::Int32 cLoader::ReadScene() {
  if (file == nullptr) return IDS_ERR_NOSCENEFILE;
  fileSize = file->GetLength();
  if (fileSize == 0) return IDS_ERR_EMPTYFILE;
  host::StatusSetText(host::GetResString(IDS_STATUS_READINFO));
  if (ReadCounts(/*log=*/false) != 0) return IDS_ERR_COUNTBLOCK;
  host::StatusClear();
  host::StatusNetClear();
  host::StatusSetText(host::GetResString(IDS_STATUS_READSCENE));
  const host::Int32 result = ReadBody();
  host::StatusClear();
  host::StatusNetClear();
  return result;
}

// The 8 magic bytes and the 256-byte block are read into zeroed buffers, so a short read leaves
// zeros in the rest.
host::Int32 cLoader::ReadHeader() {
  std::memset(magic, 0, sizeof magic);
  std::memset(headerBlock, 0, sizeof headerBlock);
  // The magic and the block are not checked here; a file too short for them fails at the version.
  file->ReadBytes(magic, sizeof magic);
  file->ReadBytes(headerBlock, sizeof headerBlock);

  // The reason kept by a failing reader is preferred to the fixed text, then cleared.
  const auto refuse = [this](const char* what) {
    ConsolePrint("Loader: damaged file refused in the header: %s", reason_[0] != '\0' ? reason_ : what);
    reason_[0] = '\0';
    return IDS_ERR_HEADER;
  };

  if (!ReadInt(version)) return refuse("the version code could not be read");
  versionText = "Unknown";
  bool accepted = false;
  bool known = false;
  for (const VersionEntry& entry : kVersions) {
    if (entry.code == version) {
      versionText = entry.text;
      accepted = entry.accepted;
      known = true;
    }
  }
  // An unknown code is reported before the acceptance test, so a code absent from the table never
  // answers VERSIONOLD.
  if (!known) return IDS_ERR_VERSIONUNKNOWN;
  if (!accepted) return IDS_ERR_VERSIONOLD;

  // The flag stays true while the two header texts are read and is replaced by the file's own
  // value a few fields later.
  utf8Strings = true;
  if (!ReadText(headerText1, -1)) return refuse("header text 1 could not be read");
  if (!ReadText(headerText2, -1)) return refuse("header text 2 could not be read");
  if (version >= SCENE_VERSION_213) {
    char text[8] = {};
    if (file->ReadBytes(text, sizeof text) != static_cast<host::Int64>(sizeof text)) {
      file->SetError(host::FILEERROR::WRONG_VALUE);
      return refuse("the version text could not be read");
    }
    versionText = host::String::FromLatin1(text, sizeof text);
  }
  // Reset first, so a field that fails to read keeps a default instead of a value from an earlier
  // file.
  doubleReals = false;
  headerFlag2 = false;
  utf8Strings = false;
  headerFlag4 = false;
  unitCode = 0;
  headerNumber = 0;
  if (!file->ReadBool(&doubleReals) || !file->ReadBool(&headerFlag2) || !file->ReadBool(&utf8Strings) ||
      !ReadInt(unitCode) || !ReadReal(unitFactor) || !file->ReadBool(&headerFlag4)) {
    return refuse("a header field could not be read");
  }
  if (version >= SCENE_VERSION_211 && !ReadInt(headerNumber)) return refuse("the header number could not be read");
  // Set only when the whole header was read; ReadCounts measures the body from here.
  bodyStart_ = file->GetPosition();
  return 0;
}

host::Int32 cLoader::ReadCounts(bool log) {
  host::Int32* const targets[15] = {&shaderCount, &textureCount, &internalCount, &shaderC4DCount, &classCount,
                                    &storyCount,  &layerCount,   &elementCount,  &pointCount,     &uvwCount,
                                    &normalCount, &polygonCount, &lightCount,    &cameraSetCount, &cameraCount};
  // Zeroed first, so a count that is skipped for the version or that fails to read shows 0 in the
  // log.
  for (host::Int32* target : targets) *target = 0;
  const bool modern = IsModern(version);
  const host::Int64 blockSize = CountBlockSize();
  const host::Int64 length = file->GetLength();
  host::Int32 failures = 0;
  int firstBad = -1;
  const char* badWhat = "";

  if (length < blockSize) {
    // No seek to a negative position: every count is missing.
    for (const CountEntry& entry : kCounts) failures += (modern || !entry.modernOnly) ? 1 : 0;
    firstBad = 0;
    badWhat = "the file is shorter than its count block";
  } else {
    // The count block is the last blockSize bytes of the file.
    position = length - blockSize;
    file->Seek(position);
    for (int i = 0; i < 15; ++i) {
      if (kCounts[i].modernOnly && !modern) continue;
      if (!ReadInt(*targets[i])) {
        ++failures;
        if (firstBad < 0) {
          firstBad = i;
          badWhat = "the count could not be read";
        }
      }
    }
    // A count no file of this length could hold is as bad as an unreadable one: it would only
    // make the body reader allocate for records that cannot be there.
    host::Int64 bodyBytes = length - blockSize - bodyStart_;
    if (bodyBytes < 0) bodyBytes = 0;
    const host::Int64 real = doubleReals ? 8 : 4;
    for (int i = 0; i < 15; ++i) {
      if (kCounts[i].modernOnly && !modern) continue;
      const host::Int32 count = *targets[i];
      // Dividing the body bytes, rather than multiplying the count by the record size, keeps the
      // test free of any product that could overflow.
      if (count < 0 || count > bodyBytes / SmallestRecord(i, version, real)) {
        ++failures;
        if (firstBad < 0) {
          firstBad = i;
          badWhat = count < 0 ? "the count is negative" : "the count is larger than the file can hold";
        }
      }
    }
  }

  if (log) {
    ConsolePrintString(host::String("Binary file version: ") + versionText);
    ConsolePrint("%s", kDashes);
    ConsolePrintString(host::String("Filename:  ") + settings.sceneFile.GetFile().GetString());
    ConsolePrint("%s", kDashes);
    // All 15 labels are printed, those absent from an old file with their zeroed count.
    for (int i = 0; i < 15; ++i) ConsolePrint("%-34s%d", kCounts[i].label, static_cast<int>(*targets[i]));
    ConsolePrint("%s", kDashes);
  }
  // Only the first bad count is named, while failures counts every bad one.
  if (firstBad >= 0) {
    ConsolePrint("Loader: damaged file refused in the count block, count of %s (%d): %s", kCounts[firstBad].section,
                 static_cast<int>(*targets[firstBad]), badWhat);
  }
  // The file was moved only when it was long enough for the block.
  if (length >= blockSize) file->Seek(0);
  position = 0;
  return failures;
}

host::Int32 cLoader::CheckProgress() { return CheckProgressAt(file->GetPosition()); }

// A file error wins over a cancel, and both over the end test; for example, with fileSize 1,000,
// position 960 is past 948 and gives FILEEND, while position 250 sets the bar to 25.
host::Int32 cLoader::CheckProgressAt(host::Int64 at) {
  if (Failed()) return FileError();
  if (UserCancelled()) return static_cast<host::Int32>(host::FILEERROR::USERBREAK);
  position = at;
  if (position > fileSize - kEndCheckMargin) return static_cast<host::Int32>(host::FILEERROR::FILEEND);
  if (fileSize > 0) host::StatusSetBar(static_cast<host::Int32>(static_cast<double>(position) / static_cast<double>(fileSize) * 100.0));
  return 0;
}
