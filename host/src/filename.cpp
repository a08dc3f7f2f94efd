#include "host/filename.h"

#include <filesystem>
#include <system_error>

namespace host {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Byte index of the last separator, or npos.
size_t LastSeparator(const std::string& s) { return s.find_last_of("/\\"); }

// Byte index of the suffix dot of the last component, or npos.
size_t SuffixDot(const std::string& s) {
  const size_t sep = LastSeparator(s);
  const size_t begin = sep == std::string::npos ? 0 : sep + 1;
  const size_t dot = s.find_last_of('.');
  if (dot == std::string::npos || dot < begin) return std::string::npos;
  return dot;
}

std::filesystem::path PathOf(const FileName& name) { return std::filesystem::path(name.Native()); }

}  // namespace

FileName FileName::operator+(const String& component) const {
  FileName joined(*this);
  joined += component;
  return joined;
}

FileName& FileName::operator+=(const String& component) {
  const std::string& base = path_.Utf8();
  std::string part = component.Utf8();
  if (base.empty()) {
    path_ = String(part);
    return *this;
  }
  size_t skip = 0;
  while (skip < part.size() && IsSeparator(part[skip])) ++skip;
  part.erase(0, skip);
  if (part.empty()) return *this;
  std::string joined = base;
  if (!IsSeparator(joined.back())) joined.push_back('/');
  joined += part;
  path_ = String(std::move(joined));
  return *this;
}

FileName FileName::GetDirectory() const {
  const std::string& s = path_.Utf8();
  const size_t sep = LastSeparator(s);
  if (sep == std::string::npos) return FileName();
  if (sep == 0) return FileName(String(s.substr(0, 1)));  // a file in the root folder
  return FileName(String(s.substr(0, sep)));
}

FileName FileName::GetFile() const {
  const std::string& s = path_.Utf8();
  const size_t sep = LastSeparator(s);
  if (sep == std::string::npos) return *this;
  return FileName(String(s.substr(sep + 1)));
}

String FileName::GetSuffix() const {
  const std::string& s = path_.Utf8();
  const size_t dot = SuffixDot(s);
  if (dot == std::string::npos) return String();
  return String(s.substr(dot + 1));
}

void FileName::ClearSuffix() {
  const std::string& s = path_.Utf8();
  const size_t dot = SuffixDot(s);
  if (dot == std::string::npos) return;
  path_ = String(s.substr(0, dot));
}

void FileName::SetSuffix(const String& suffix) {
  ClearSuffix();
  if (suffix.IsEmpty() || path_.IsEmpty()) return;
  path_ = String(path_.Utf8() + "." + suffix.Utf8());
}

bool FileName::CheckSuffix(const String& suffix) const { return GetSuffix().CompareNoCase(suffix) == 0; }

bool FileExists(const FileName& name, bool isFolder) {
  if (name.IsEmpty()) return false;
  std::error_code ec;
  const auto status = std::filesystem::status(PathOf(name), ec);
  if (ec) return false;
  return isFolder ? std::filesystem::is_directory(status) : std::filesystem::is_regular_file(status);
}

bool CreateFolder(const FileName& name) {
  if (name.IsEmpty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(PathOf(name), ec);
  if (ec) return false;
  return std::filesystem::is_directory(PathOf(name), ec);
}

bool DeleteFile(const FileName& name) {
  if (name.IsEmpty()) return false;
  std::error_code ec;
  return std::filesystem::remove(PathOf(name), ec) && !ec;
}

bool RenameFile(const FileName& from, const FileName& to) {
  if (from.IsEmpty() || to.IsEmpty()) return false;
  std::error_code ec;
  std::filesystem::rename(PathOf(from), PathOf(to), ec);
  return !ec;
}

}  // namespace host
