/*
 * Resolves the host's folders by id. A test may set an override for any id, kept in a map that one
 * mutex guards. Without an override, the user-data folder is derived from the environment, and the
 * preferences folder is a private temporary folder made on first request. GetUnitScale reads a
 * scale and unit out of custom data only when that data is unit-scale data. The internal reset
 * drops every override and removes the preferences folder with everything in it.
 */
#include "host/folders.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

#include "host/testing.h"
#include "host/unitscale.h"
#include "internal.h"

namespace host {
namespace {

constexpr const char* kStandinFolder = "kelvo-standin";

std::mutex gMutex;
// An empty FileName stored here (by RemoveHostFolder) is returned as it is, so the id reads as
// having no folder; an erased entry falls back to the default instead.
std::map<Int32, FileName> gOverrides;

// The preferences folder of this run, made on first use: mkdtemp makes it with mode 0700, so
// nobody else can plant files in it. Removed with everything in it on a reset and at the end.
class PrefsFolder {
 public:
  ~PrefsFolder() { Drop(); }
  FileName Get() {
    if (made_.empty()) {
      std::error_code error;
      const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
      // For example "/tmp/kelvo-host-XXXXXX": mkdtemp overwrites the six X's in the buffer itself,
      // so pattern must be writable; when it fails made_ stays empty and the next Get tries again.
      std::string pattern = (error ? std::filesystem::path("/tmp") : temp) / "kelvo-host-XXXXXX";
      if (::mkdtemp(pattern.data()) != nullptr) made_ = pattern;
    }
    return made_.empty() ? FileName() : FileName(String(made_));
  }
  void Drop() {
    if (made_.empty()) return;
    std::error_code error;
    // Removal errors are ignored, but made_ is cleared regardless, so the next Get makes a fresh
    // folder.
    std::filesystem::remove_all(made_, error);
    made_.clear();
  }

 private:
  std::string made_;
};
// A global, so its destructor removes the folder when the process ends.
PrefsFolder gPrefs;

FileName UserDataFolder() {
  // Only an absolute value counts: "/home/u/.cache" gives "/home/u/.cache/kelvo-standin"; unset or
  // relative falls through to HOME, where "/home/u" gives the same result.
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && cache[0] == '/') {
    return FileName(cache) + String(kStandinFolder);
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    return FileName(home) + String(".cache") + String(kStandinFolder);
  }
  std::error_code error;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
  return FileName(String(error ? std::string("/tmp") : temp.string())) + String(kStandinFolder);
}

}  // namespace

FileName GetHostFolder(Int32 id) {
  {
    const std::lock_guard<std::mutex> lock(gMutex);
    const auto found = gOverrides.find(id);
    // The lock is released before the defaults are computed; UserDataFolder touches no shared
    // state.
    if (found != gOverrides.end()) return found->second;
  }
  if (id == HOSTFOLDER_USERDATA) return UserDataFolder();
  if (id == HOSTFOLDER_PREFS) {
    // The same mutex guards the folder's lazy creation, so two threads cannot both make one.
    const std::lock_guard<std::mutex> lock(gMutex);
    return gPrefs.Get();
  }
  return FileName();
}

bool GetUnitScale(const CustomData* data, double& scale, Int32& unit) {
  const auto* unitScale = dynamic_cast<const UnitScaleData*>(data);
  if (unitScale == nullptr) return false;
  scale = unitScale->scale_;
  unit = unitScale->unit_;
  return true;
}

namespace test {

void SetHostFolder(Int32 id, const FileName& folder) {
  const std::lock_guard<std::mutex> lock(gMutex);
  if (folder.IsEmpty()) {
    gOverrides.erase(id);
  } else {
    gOverrides[id] = folder;
  }
}

void RemoveHostFolder(Int32 id) {
  const std::lock_guard<std::mutex> lock(gMutex);
  // Unlike SetHostFolder with an empty name, this keeps an entry, so GetHostFolder returns empty
  // rather than the default.
  gOverrides[id] = FileName();
}

}  // namespace test

namespace internal {

void ResetFolders() {
  const std::lock_guard<std::mutex> lock(gMutex);
  gOverrides.clear();
  gPrefs.Drop();
}

}  // namespace internal
}  // namespace host
