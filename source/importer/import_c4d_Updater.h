// The update check: downloads the published version file, compares its version with the
// plug-in's own and tells the user; the command that runs it and the dialog that offers a newer
// version.
#pragma once
#include "host/host.h"
#include "import_c4d_Register.h"

// The plug-in's own version: as shown, and as compared (version x 100).
inline constexpr const char* kPluginVersionText = "2.60";
inline constexpr host::Int32 kPluginVersion = 260;

// Results of cUpdater::Check.
enum eUpdateResult : host::Int32 {
  kUpdateFailed = 0,
  kUpdateSame = 1,
  kUpdateNewer = 2,  // a newer version is published
  kUpdateOlder = 3,  // the published version is older than this one
};

class cUpdater {
 public:
  static constexpr host::Int32 kUrlCapacity = 256;

  // Every field empty; the local file in the host's preferences folder and the version file's
  // address (empty when it would not fit its bound).
  void Setup();
  // Downloads and reads the version file (one of eUpdateResult).
  host::Int32 Check();
  // Checks and tells the user: a box, or the update dialog when a newer version exists. The
  // dialog's result; true otherwise.
  bool Run();
  // Deletes the local file and frees the strings.
  void Release();

  host::String name;
  host::String version;
  host::String date;
  host::String download;
  char url[kUrlCapacity] = {};
  host::FileName localFile;
};

// The version text as version x 100 (truncated): digits, optionally a point and more digits, at
// most kMaxVersionText characters; false for anything else.
inline constexpr int kMaxVersionText = 12;
bool ParseVersion(const host::String& text, host::Int32& hundredths);

// True when link may be opened in the web browser: an https address on the update host (exactly
// that host, then the end or a '/'), at most 255 characters, without blanks, control characters
// or bytes outside ASCII.
inline constexpr host::Int64 kMaxLinkLength = 255;
bool IsAllowedDownloadLink(const host::String& link, const char* updateHost);

class cCommandUpdater : public host::CommandData {
 public:
  bool Run(host::Document* doc) override;
};

bool RegisterUpdater();
