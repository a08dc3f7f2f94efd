#include "host/filename.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace host {
namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Byte index of the last separator, or npos: one plain pass back from the end (find_last_of
// looks each byte up in its set of two, several times the work on a long path).
size_t LastSeparator(const std::string& s) {
  for (size_t i = s.size(); i > 0; --i) {
    if (IsSeparator(s[i - 1])) return i - 1;
  }
  return std::string::npos;
}

// Byte index of the suffix dot of the last component, or npos. The last dot is the suffix dot
// unless a separator follows it; looking for one there reads the suffix only, not the whole path.
size_t SuffixDot(const std::string& s) {
  const size_t dot = s.rfind('.');
  if (dot == std::string::npos) return std::string::npos;
  for (size_t i = dot + 1; i < s.size(); ++i) {
    if (IsSeparator(s[i])) return std::string::npos;
  }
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

FILEKIND GetFileKind(const FileName& name) {
  if (name.IsEmpty()) return FILEKIND::NONE;
  struct stat info {};
  if (::lstat(name.Native().c_str(), &info) != 0) {
    // Only a name that is surely free counts as free; anything else might stand there.
    return errno == ENOENT || errno == ENOTDIR ? FILEKIND::NONE : FILEKIND::OTHER;
  }
  if (S_ISREG(info.st_mode)) return FILEKIND::FILE;
  if (S_ISDIR(info.st_mode)) return FILEKIND::FOLDER;
  if (S_ISLNK(info.st_mode)) return FILEKIND::LINK;
  return FILEKIND::OTHER;
}

bool ListFolder(const FileName& folder, std::vector<String>& names) {
  names.clear();
  if (folder.IsEmpty()) return false;
  std::error_code ec;
  std::filesystem::directory_iterator it(PathOf(folder), ec);
  if (ec) return false;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    names.emplace_back(it->path().filename().string());
  }
  if (ec) {
    names.clear();
    return false;
  }
  return true;
}

bool RenameFileNoReplace(const FileName& from, const FileName& to) {
  if (from.IsEmpty() || to.IsEmpty()) return false;
  const std::string source = from.Native();
  const std::string target = to.Native();
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace rename: a second link fails as well when the name is
  // taken, and the old name is dropped only once the new one stands.
  if (::link(source.c_str(), target.c_str()) != 0) return false;
  ::unlink(source.c_str());
  return true;
}

}  // namespace host
