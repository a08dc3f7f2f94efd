#include "import_c4d_UpdateDialog.h"

#include "import_c4d_Download.h"
#include "import_c4d_Plugin.h"
#include "import_c4d_Updater.h"
#include "velmar_Console.h"

namespace {

// The link from the version file, when the browser may be sent there.
bool LinkAllowed(const cUpdater& updater) {
  return IsAllowedDownloadLink(updater.download, ActiveUpdateEndpoint().downloadHost);
}

}  // namespace

bool cUpdateDialog::BuildLayout() {
  if (!GeModalDialog::BuildLayout()) return false;
  const bool loaded = LoadDialogResource(DLG_KELVO_UPDATE);
  // A missing image leaves the area at its small default size; the dialog still opens.
  logo.LoadImage(kLogoImage);
  AttachUserArea(logo, IDC_UPDATE_LOGO, host::USERAREA_COREMESSAGE);
  return loaded;
}

bool cUpdateDialog::FillGadgets() {
  if (!GeModalDialog::FillGadgets()) return false;
  SetString(IDC_UPDATE_OWNVERSION, host::String(kPluginVersionText));
  SetHyperlink(this, IDC_UPDATE_CHANGELOG, host::String(kMakerAddress), host::String(kMakerChangeLog));
  SetString(IDC_UPDATE_REMOTEVERSION, updater.version);
  SetString(IDC_UPDATE_REMOTEDATE, updater.date);
  // A link that is not an https address on the update host is never offered.
  Enable(IDC_UPDATE_DOWNLOAD, LinkAllowed(updater));
  return true;
}

bool cUpdateDialog::OnGadget(host::Int32 id, const host::Container& /*message*/) {
  switch (id) {
    case IDC_UPDATE_CLOSE:
      Close(false);
      break;
    case IDC_UPDATE_DOWNLOAD:
      // Checked again here: the button is the only way to the browser.
      if (!LinkAllowed(updater)) break;
      host::OpenHtml(updater.download);
      Close(true);
      break;
    default:
      break;
  }
  return true;
}
