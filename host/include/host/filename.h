// File names. Both '/' and '\\' separate components in names that come from files.
#pragma once
#include <vector>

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

// For writers that share a folder with others: nothing here follows a link or opens what it finds,
// so a link, a named pipe or a device under a name is seen as such and never written through.
enum class FILEKIND : Int32 {
  NONE = 0,    // nothing stands under the name
  FILE = 1,    // a regular file
  FOLDER = 2,  // a folder (not a link to one)
  LINK = 3,    // a symbolic link, whatever it points at (or if it points nowhere)
  OTHER = 4,   // a named pipe, device or socket, or a name that cannot be looked at
};
FILEKIND GetFileKind(const FileName& name);
// The names of a folder's entries ("." and ".." left out), in no particular order; names that are
// not UTF-8 come with replacement characters. False (names empty) when the folder cannot be read.
bool ListFolder(const FileName& folder, std::vector<String>& names);
// Renames unless something (a link included) already stands under the new name: never replaces.
bool RenameFileNoReplace(const FileName& from, const FileName& to);

}  // namespace host
