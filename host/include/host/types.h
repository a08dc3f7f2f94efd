// Basic types, enumerations and constants of the stand-in host.
#pragma once
#include <cstdint>

namespace host {

using Int32 = std::int32_t;
using UInt32 = std::uint32_t;
using Int64 = std::int64_t;
using Float32 = float;
using Float64 = double;

struct Vector {
  double x = 0.0, y = 0.0, z = 0.0;
  friend bool operator==(const Vector&, const Vector&) = default;
};

// File errors as the host reports them. Values are part of the plug-in's result codes.
enum class FILEERROR : Int32 {
  NONE = 0,
  OPEN = -1,
  CLOSE = -2,
  READ = -3,
  WRITE = -4,
  SEEK = -5,
  INVALID = -6,
  OUTOFMEMORY = -7,
  USERBREAK = -8,
  WRONG_VALUE = -100,
  CHUNK_NUMBER = -102,
  VALUE_NO_CHUNK = -103,
  FILEEND = -104,
  UNKNOWN_VALUE = -105,
};

enum class FILEOPEN : Int32 { READ = 1, WRITE = 2 };
// The byte order of a file's numbers: little-endian is the scene files' and the one the plug-in
// asks for; the stand-in also reads and writes big-endian.
enum class BYTEORDER : Int32 { V_BIG = 1, V_INTEL = 2 };
enum class FILESEEK : Int32 { START = 0, RELATIVE = 1 };

// What kind of host program runs the plug-in.
enum class VERSIONTYPE : Int32 {
  LITE = 1,
  TEAMRENDER_CLIENT = 4,
  TEAMRENDER_SERVER = 5,
  CINEMA4D = 10,
  COMMANDLINE = 11,
  CINEWARE = 12,
};

enum class ICONFLAG : Int32 { NONE = 0, COPY = 1 };

// Description flags handed to a description builder; LOADED says the description is complete.
enum class DESCFLAGS_DESC : Int32 { NONE = 0, RESOLVEMULTIPLEDATA = 1, LOADED = 2, RECURSIONLOCK = 4, MAPTAGS = 8 };
inline DESCFLAGS_DESC operator|(DESCFLAGS_DESC a, DESCFLAGS_DESC b) {
  return static_cast<DESCFLAGS_DESC>(static_cast<Int32>(a) | static_cast<Int32>(b));
}
inline bool HasFlag(DESCFLAGS_DESC set, DESCFLAGS_DESC f) {
  return (static_cast<Int32>(set) & static_cast<Int32>(f)) != 0;
}

// Message-box flags (combined by value) and answers.
namespace GEMB {
constexpr Int32 OK = 0;
constexpr Int32 OKCANCEL = 1;
constexpr Int32 YESNOCANCEL = 3;
constexpr Int32 YESNO = 4;
constexpr Int32 ICONSTOP = 16;
constexpr Int32 ICONQUESTION = 32;
constexpr Int32 ICONEXCLAMATION = 48;
constexpr Int32 ICONASTERISK = 64;
}  // namespace GEMB
namespace GEMB_R {
constexpr Int32 V_OK = 1;
constexpr Int32 V_CANCEL = 2;
constexpr Int32 V_YES = 6;
constexpr Int32 V_NO = 7;
}  // namespace GEMB_R

enum class EVENT : Int32 { NONE = 0, FORCEREDRAW = 1, ANIMATE = 2, NOEXPRESSION = 4 };

// Result of a bitmap load.
enum class IMAGERESULT : Int32 { OK = 1, NOTEXISTING = -1, WRONGTYPE = -2, OUTOFMEMORY = -3, FILEERROR = -4 };

enum class PLUGINTYPE : Int32 { COMMAND = 4, NODE = 11, TAG = 6, SCENELOADER = 15, COREMESSAGE = 17 };

// Console write targets.
constexpr Int32 CONSOLE_AUDIENCE_ALL = 14;
constexpr Int32 CONSOLE_META_DEFAULT = 1;

// Mouse pointers.
constexpr Int32 MOUSE_NORMAL = 2;
constexpr Int32 MOUSE_BUSY = 3;

// Object and tag types the host knows.
constexpr Int32 Onull = 5140;
constexpr Int32 Opolygon = 5100;

// The oldest host API number that plug-ins of this generation accept.
constexpr Int32 HOST_API_NUMBER = 2024000;

}  // namespace host
