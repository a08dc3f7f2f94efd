#include "host/folders.h"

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
std::map<Int32, FileName> gOverrides;

FileName UserDataFolder() {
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
    if (found != gOverrides.end()) return found->second;
  }
  if (id == HOSTFOLDER_USERDATA) return UserDataFolder();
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

}  // namespace test

namespace internal {

void ResetFolders() {
  const std::lock_guard<std::mutex> lock(gMutex);
  gOverrides.clear();
}

}  // namespace internal
}  // namespace host
