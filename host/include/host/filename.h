// File names. Both '/' and '\\' separate components in names that come from files.
#pragma once
#include "host/string.h"

namespace host {

class FileName {
 public:
  FileName() = default;
  FileName(const String& path) : path_(path) {}   // NOLINT(google-explicit-constructor)
  FileName(const char* path) : path_(path) {}     // NOLINT(google-explicit-constructor)

  const String& GetString() const { return path_; }
  std::string Native() const { return path_.Utf8(); }
  bool IsEmpty() const { return path_.IsEmpty(); }

  // Appends one component with a '/' between (none doubled).
  FileName operator+(const String& component) const;
  FileName& operator+=(const String& component);

  FileName GetDirectory() const;  // everything before the last separator; empty when none
  FileName GetFile() const;       // the last component
  String GetSuffix() const;       // after the last '.' of the last component, without the dot
  void ClearSuffix();             // drops ".suffix" of the last component
  void SetSuffix(const String& suffix);
  bool CheckSuffix(const String& suffix) const;  // letter case ignored

  friend bool operator==(const FileName& a, const FileName& b) { return a.path_ == b.path_; }

 private:
  String path_;
};

// File system helpers used by the plug-in.
bool FileExists(const FileName& name, bool isFolder = false);
bool CreateFolder(const FileName& name);  // with missing parents
bool DeleteFile(const FileName& name);
bool RenameFile(const FileName& from, const FileName& to);

}  // namespace host
