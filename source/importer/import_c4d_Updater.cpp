#include "import_c4d_Updater.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <system_error>

#include "import_c4d_Download.h"
#include "import_c4d_Ids.h"
#include "import_c4d_IniReader.h"
#include "import_c4d_UpdateDialog.h"
#include "velmar_Console.h"

namespace {

constexpr const char* kLocalFileName = "KELVO_importer_for_C4D_version.ini";
constexpr int kHostRelease = 2024;
constexpr const char* kUnknown = "UNKNOWN";

constexpr const char* kKeyName = "name";
constexpr const char* kKeyVersion = "version";
constexpr const char* kKeyDate = "date";
constexpr const char* kKeyDownload = "download";

constexpr const char* kSameLine = "Network Version: You already have the newest version";
constexpr const char* kNewerLine = "Network Version: You are running an OLD version, Updating...";
constexpr const char* kOlderLine = "Network Version: Bigger! Interesting";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The bytes of a web address that may appear in a link handed to the browser.
bool IsLinkByte(unsigned char c) { return c > 32 && c < 127 && c != '\\'; }

}  // namespace

bool ParseVersion(const host::String& text, host::Int32& hundredths) {
  const std::string& s = text.Utf8();
  if (s.empty() || s.size() > static_cast<std::size_t>(kMaxVersionText)) return false;
  std::size_t i = 0;
  while (i < s.size() && IsDigit(s[i])) ++i;
  if (i == 0) return false;  // digits first
  if (i < s.size()) {
    if (s[i] != '.') return false;
    const std::size_t fraction = ++i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    if (i == fraction || i != s.size()) return false;  // digits after the point, then the end
  }
  // Read the same whatever the host's locale: under one whose decimal point is a comma, the C
  // library's reading stopped at the point, and "2.7" came out as 2, an older version.
  double value = 0.0;
  const auto read = std::from_chars(s.data(), s.data() + s.size(), value);
  if (read.ec != std::errc() || read.ptr != s.data() + s.size()) return false;
  // A whole part too large for version x 100 to fit an int32 is no version of this plug-in.
  const double scaled = value * 100.0 + 0.0001;
  if (!(scaled >= 0.0) || scaled > 2147483647.0) return false;
  hundredths = static_cast<host::Int32>(scaled);
  return true;
}

bool IsAllowedDownloadLink(const host::String& link, const char* updateHost) {
  if (updateHost == nullptr || updateHost[0] == '\0') return false;
  const std::string& s = link.Utf8();
  if (s.empty() || s.size() > static_cast<std::size_t>(kMaxLinkLength)) return false;
  for (const char c : s) {
    if (!IsLinkByte(static_cast<unsigned char>(c))) return false;
  }
  const std::string prefix = std::string("https://") + updateHost;
  if (s.compare(0, prefix.size(), prefix) != 0) return false;
  // Exactly the update host: "https://host.evil", "https://host@evil" or "https://host:99" are not it.
  return s.size() == prefix.size() || s[prefix.size()] == '/';
}

void cUpdater::Setup() {
  name = host::String();
  version = host::String();
  date = host::String();
  download = host::String();
  url[0] = '\0';
  localFile = host::FileName();

  const host::FileName folder = host::GetHostFolder(host::HOSTFOLDER_PREFS);
  // Without the folder there is nowhere to save the file; a relative name would land in whatever
  // folder the host runs in.
  if (!folder.IsEmpty()) localFile = folder + host::String(kLocalFileName);

  // The version file's path on the update host names the host release. An address that would not
  // fit is no address: it is left empty rather than cut.
  const int length = std::snprintf(url, sizeof(url), "%s/files/updates/KELVO_importer_for_C4D_R%d_version.ini",
                                   ActiveUpdateEndpoint().baseUrl, kHostRelease);
  if (length < 0 || length >= kUrlCapacity) url[0] = '\0';
}

host::Int32 cUpdater::Check() {
  if (localFile.IsEmpty() || url[0] == '\0') return kUpdateFailed;
  host::DeleteFile(localFile);
  if (DownloadToFile(localFile.Native().c_str(), url) == 0) return kUpdateFailed;

  host::Int32 result = kUpdateFailed;
  cIniReader reader;
  reader.Open(localFile);
  if (reader.OpenError() == 0) {
    const host::String unknown(kUnknown);
    name = reader.GetString(kKeyName, unknown);
    version = reader.GetString(kKeyVersion, unknown);
    date = reader.GetString(kKeyDate, unknown);
    download = reader.GetString(kKeyDownload, unknown);

    // A version that is missing or no number is a failed check, never "no newer version".
    host::Int32 remote = 0;
    if (ParseVersion(version, remote)) {
      if (remote == kPluginVersion) {
        ConsolePrint("%s", kSameLine);
        result = kUpdateSame;
      } else if (remote > kPluginVersion) {
        ConsolePrint("%s", kNewerLine);
        result = kUpdateNewer;
      } else {
        ConsolePrint("%s", kOlderLine);
        result = kUpdateOlder;
      }
    }
  }
  reader.Close();
  // The file lives only for the check.
  host::DeleteFile(localFile);
  return result;
}

namespace {

// Tells the user what the check found: the result's box, or the dialog for a newer version.
bool TellUser(cUpdater& updater, host::Int32 result) {
  switch (result) {
    case kUpdateFailed:
      MessageStop(host::GetResString(IDS_UPDATEFAILED));
      return true;
    case kUpdateSame:
    case kUpdateOlder:
      MessageInfo(host::GetResString(IDS_UPDATENONE));
      return true;
    case kUpdateNewer: {
      cUpdateDialog* dialog = host::NewObj<cUpdateDialog>(updater);
      if (dialog == nullptr) return false;
      const bool chosen = dialog->Open(-1, -1);
      host::DeleteObj(dialog);
      return chosen;
    }
    default:
      return true;
  }
}

}  // namespace

bool cUpdater::Run() {
  host::SetMousePointer(host::MOUSE_BUSY);
  const host::Int32 result = Check();
  host::SetMousePointer(host::MOUSE_NORMAL);
  return TellUser(*this, result);
}

void cUpdater::Release() {
  if (!localFile.IsEmpty()) host::DeleteFile(localFile);
  name = host::String();
  version = host::String();
  date = host::String();
  download = host::String();
}

bool cCommandUpdater::Run(host::Document* /*doc*/) {
  host::StopBackgroundThreads(/*editor=*/true, /*render=*/true, /*other=*/true);
  cUpdater updater;
  updater.Setup();
  const bool result = updater.Run();
  updater.Release();
  return result;
}

bool RegisterUpdater() {
  constexpr CommandRow row{ID_UPDATER, RES_STRING(IDS_UPDATERNAME), RES_STRING(IDS_UPDATERSTATUS), "Kelvo_update.tif"};
  return RegisterCommandRow<cCommandUpdater>(row);
}
