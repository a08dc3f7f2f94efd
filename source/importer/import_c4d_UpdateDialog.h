// cUpdateDialog: shows the plug-in's and the published version when a newer one exists, and
// offers the published download link. Its layout is the resource DLG_KELVO_UPDATE
// (res/dialogs/dlg_kelvo_update.json).
#pragma once
#include "host/dialog.h"
#include "host/host.h"
#include "import_c4d_DlgHeader.h"
#include "kelvo_symbols.h"

class cUpdater;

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
  LogoBmp logo;
};
