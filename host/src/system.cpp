#include "host/system.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/testing.h"
#include "internal.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// The preferences folder of this run: one the host made itself (and removes), or one a test or
// the host program chose (left alone).
class PrefsFolder {
 public:
  ~PrefsFolder() { Drop(); }

  FileName Get() {
    if (!chosen_.empty()) return FileName(String(chosen_.c_str()));
    if (made_.empty()) Make();
    return FileName(String(made_.c_str()));
  }
  void Choose(const std::string& folder) {
    Drop();
    chosen_ = folder;
  }
  void Drop() {
    if (!made_.empty()) {
      std::error_code ec;
      fs::remove_all(made_, ec);
    }
    made_.clear();
    chosen_.clear();
  }

 private:
  void Make() {
    std::error_code ec;
    const fs::path temp = fs::temp_directory_path(ec);
    if (ec) return;
    std::string pattern = (temp / "kelvo-host-XXXXXX").string();
    // mkdtemp makes the folder with mode 0700: nobody else can plant files in it.
    if (::mkdtemp(pattern.data()) != nullptr) made_ = pattern;
  }

  std::string made_;
  std::string chosen_;
};

PrefsFolder& Prefs() {
  static PrefsFolder folder;
  return folder;
}

std::vector<std::string>& BrowserLog() {
  static std::vector<std::string> log;
  return log;
}

}  // namespace

FileName GetHostFolder(Int32 id) {
  if (id != HOSTFOLDER_PREFS) return FileName();
  return Prefs().Get();
}

bool OpenHtml(const String& url) {
  if (url.IsEmpty()) return false;
  BrowserLog().push_back(url.Utf8());
  return true;
}

namespace internal {
void ResetSystem() {
  Prefs().Drop();
  BrowserLog().clear();
}
}  // namespace internal

namespace test {
void SetHostFolder(Int32 id, const FileName& folder) {
  if (id == HOSTFOLDER_PREFS) Prefs().Choose(folder.Native());
}
const std::vector<std::string>& BrowserRequests() { return BrowserLog(); }
}  // namespace test

}  // namespace host
