// cUpdateDialog: shows the plug-in's and the published version when a newer one exists, and
// offers the published download link.
#pragma once
#include "host/dialog.h"
#include "host/host.h"

class cUpdater;

// Layout resource of the dialog and its gadgets.
inline constexpr host::Int32 DLG_KELVO_UPDATE = 21500;
inline constexpr host::Int32 IDC_UPDATE_LOGO = 21501;
inline constexpr host::Int32 IDC_UPDATE_OWNVERSION = 21502;
inline constexpr host::Int32 IDC_UPDATE_REMOTEVERSION = 21503;
inline constexpr host::Int32 IDC_UPDATE_REMOTEDATE = 21504;
inline constexpr host::Int32 IDC_UPDATE_CHANGELOG = 21505;
inline constexpr host::Int32 IDC_UPDATE_CLOSE = 21506;
inline constexpr host::Int32 IDC_UPDATE_DOWNLOAD = 21507;

// The maker's change-log page: the link of the hyperlink, whose shown text is the maker's web
// address (kMakerAddress).
inline constexpr const char* kMakerChangeLog = "https://www.kelvo-plugins.example/importer/changelog";

class cUpdateDialog : public host::GeModalDialog {
 public:
  explicit cUpdateDialog(cUpdater& result) : updater(result) {}

  bool BuildLayout() override;
  bool FillGadgets() override;
  bool OnGadget(host::Int32 id, const host::Container& message) override;

  // The check whose result the dialog shows (not owned).
  cUpdater& updater;
};
