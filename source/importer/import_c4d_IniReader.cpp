#include "import_c4d_IniReader.h"

#include <cstring>

namespace {

// Line ends: line feed, carriage return and the byte 0x17 (end of transmission block).
bool IsLineEnd(unsigned char c) { return c == 10 || c == 13 || c == 0x17; }

// Drops the blanks (byte 32 only; tabs stay) at both ends of text, in place.
char* TrimBlanks(char* text) {
  while (*text == ' ') ++text;
  char* end = text + std::strlen(text);
  while (end > text && end[-1] == ' ') --end;
  *end = '\0';
  return text;
}

}  // namespace

bool SplitIniLine(char* line, char*& key, char*& value) {
  if (line == nullptr || line[0] == '\0') return false;
  char* equals = std::strchr(line, '=');
  if (equals == nullptr) return false;
  *equals = '\0';
  key = TrimBlanks(line);
  value = TrimBlanks(equals + 1);
  return true;
}

void cIniReader::Open(const host::FileName& name) {
  Close();
  if (!file_.Make()) {
    openError_ = static_cast<host::Int32>(host::FILEERROR::OUTOFMEMORY);
    return;
  }
  if (!file_->Open(name, host::FILEOPEN::READ, host::BYTEORDER::V_INTEL)) {
    openError_ = static_cast<host::Int32>(file_->GetError());
    if (openError_ == 0) openError_ = static_cast<host::Int32>(host::FILEERROR::OPEN);
    return;
  }
  size_ = file_->GetLength();
}

bool cIniReader::ReadLine() {
  host::Int32 stored = 0;
  while (position_ < size_) {
    if (position_ % kBlockSize == 0) {
      const host::Int64 rest = size_ - position_;
      const host::Int64 count = rest < kBlockSize ? rest : kBlockSize;
      blockRead_ = file_->ReadBytes(block_, count) == count;
    }
    if (!blockRead_) return false;
    const unsigned char c = block_[position_ % kBlockSize];
    ++position_;
    if (IsLineEnd(c)) {
      if (stored > 0) break;
      continue;  // empty lines and the second byte of a CR LF pair vanish
    }
    line_[stored++] = static_cast<char>(c);
    if (stored == kMaxValue) break;  // the rest of a longer line is read as the next line
  }
  line_[stored] = '\0';
  return true;
}

bool cIniReader::FindValue(const char* key, char* value) {
  if (!file_ || openError_ != 0 || key == nullptr || value == nullptr) return false;
  position_ = 0;
  if (!file_->Seek(0)) return false;
  while (position_ < size_) {
    if (!ReadLine()) return false;
    char* lineKey = nullptr;
    char* lineValue = nullptr;
    if (!SplitIniLine(line_, lineKey, lineValue)) continue;
    if (std::strcmp(lineKey, key) != 0) continue;
    // The value is part of a line of at most kMaxValue characters: it fits.
    std::memcpy(value, lineValue, std::strlen(lineValue) + 1);
    return true;
  }
  return false;
}

host::String cIniReader::GetString(const char* key, const host::String& fallback) {
  char value[kLineCapacity] = {};
  if (!FindValue(key, value)) return fallback;
  return host::String::FromUtf8(value, static_cast<host::Int64>(std::strlen(value)));
}

void cIniReader::Close() {
  file_.Reset();
  position_ = 0;
  size_ = 0;
  openError_ = 0;
  blockRead_ = false;
}
