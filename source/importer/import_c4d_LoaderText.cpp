// cLoader: the primitive reads (integers, reals, stored strings and fixed text fields).
//
// Stored strings are read whole: paths, header texts and the texture names that shaders look up
// lose nothing. Names (of shaders, classes, stories, layers, elements, parts, lights, cameras
// and camera sets) keep at most the bytes of a name's reading buffer, 1024 in UTF-8 (whole
// characters only) and 256 in the 8-bit decoding: a name goes into every object, light and
// console line built from it, so a name of megabytes would cost its length again for each of
// them, and no name a user gives is that long. Short strings go through a fixed buffer of the
// reader; longer ones through a scratch buffer that is reused between reads, and a count is
// accepted only when the file still holds that many bytes, so that buffer is bounded by the
// file's size. Every byte of a string is consumed, whatever is kept of it.
// Fixed text fields (parameter names, text values and table texts) keep the first bytes that
// fit their field; the remaining bytes of the string are consumed all the same.
#include <algorithm>
#include <cstring>

#include "import_c4d_Loader.h"

namespace {
constexpr host::Int64 kScratchStart = 1024;
// The reading buffers of a name, by the file's decoding.
constexpr host::Int32 kNameBytesUtf8 = 1024;
constexpr host::Int32 kNameBytes8Bit = 256;
// The most bytes one UTF-8 character holds beyond its first.
constexpr host::Int32 kUtf8Continuations = 3;

bool IsUtf8Continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0u) == 0x80u; }
}  // namespace

bool cLoader::EnlargeScratch(host::Int64 bytes) {
  host::Int64 size = scratch_.size() > 0 ? scratch_.size() : kScratchStart;
  while (size < bytes) size *= 2;
  // The old contents are never needed again: the old buffer goes before the new one comes.
  return scratch_.Allocate(size);
}

bool cLoader::ReadInt(host::Int32& value) {
  value = 0;
  if (file->ReadInt32(&value)) return true;
  value = 0;
  file->SetError(host::FILEERROR::WRONG_VALUE);
  return false;
}

bool cLoader::ReadReal(double& value) {
  value = 0.0;
  bool ok;
  if (doubleReals) {
    ok = file->ReadFloat64(&value);
  } else {
    float narrow = 0.0f;
    ok = file->ReadFloat32(&narrow);
    value = narrow;
  }
  if (ok) return true;
  value = 0.0;
  file->SetError(host::FILEERROR::WRONG_VALUE);
  return false;
}

bool cLoader::ReadReal3(host::Vector& v, double factor) {
  // All three are read even after a failure, so the read position stays where the format puts it.
  const bool okX = ReadReal(v.x);
  const bool okY = ReadReal(v.y);
  const bool okZ = ReadReal(v.z);
  v.x *= factor;
  v.y *= factor;
  v.z *= factor;
  return okX && okY && okZ;
}

const char* cLoader::ReadTextBytes(host::Int32& count) {
  if (count == -1 && !ReadInt(count)) return nullptr;
  if (count < 0) {
    Damaged(host::FILEERROR::WRONG_VALUE, "negative string length %d", static_cast<int>(count));
    return nullptr;
  }
  if (count > BytesLeft()) {
    Damaged(host::FILEERROR::WRONG_VALUE, "string length %d beyond the end of the file", static_cast<int>(count));
    return nullptr;
  }
  char* buffer = textBuffer_;
  if (count >= static_cast<host::Int32>(sizeof textBuffer_)) {
    if (!GrowScratch(static_cast<host::Int64>(count) + 1)) {
      Damaged(host::FILEERROR::OUTOFMEMORY, "no memory for a string of %d bytes", static_cast<int>(count));
      return nullptr;
    }
    buffer = scratch_.get();
  }
  if (file->ReadBytes(buffer, count) != count) {
    file->SetError(host::FILEERROR::WRONG_VALUE);
    return nullptr;
  }
  buffer[count] = '\0';
  return buffer;
}

bool cLoader::ReadText(host::String& text, host::Int32 count) {
  text = host::String();
  const char* bytes = ReadTextBytes(count);
  if (bytes == nullptr) return false;
  text = utf8Strings ? host::String::FromUtf8(bytes, count) : host::String::FromLatin1(bytes, count);
  return true;
}

bool cLoader::ReadName(host::String& name) {
  name = host::String();
  host::Int32 count = -1;
  const char* bytes = ReadTextBytes(count);
  if (bytes == nullptr) return false;
  host::Int32 kept = std::min(count, utf8Strings ? kNameBytesUtf8 : kNameBytes8Bit);
  if (utf8Strings && kept < count) {
    // A character that the cut would split goes whole.
    const host::Int32 least = std::max(0, kept - kUtf8Continuations);
    while (kept > least && IsUtf8Continuation(bytes[kept])) --kept;
  }
  name = utf8Strings ? host::String::FromUtf8(bytes, kept) : host::String::FromLatin1(bytes, kept);
  return true;
}

bool cLoader::ReadTextField(char* field, host::Int64 fieldSize, host::Int32 count) {
  if (field != nullptr && fieldSize > 0) std::memset(field, 0, static_cast<std::size_t>(fieldSize));
  const char* bytes = ReadTextBytes(count);
  if (bytes == nullptr) return false;
  if (field == nullptr || fieldSize <= 0) return true;
  std::size_t n = strnlen(bytes, static_cast<std::size_t>(count));
  if (n > static_cast<std::size_t>(fieldSize - 1)) n = static_cast<std::size_t>(fieldSize - 1);
  std::memcpy(field, bytes, n);
  field[n] = '\0';
  return true;
}
