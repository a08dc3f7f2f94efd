#include "import_c4d_Dialog.h"

namespace {
constexpr host::Int32 ID_BUTTON_OK = 11100;
constexpr host::Int32 ID_BUTTON_CANCEL = 11101;
constexpr const char* kTitle = "Kelvo importer for Cinema4D";
}  // namespace

cDialog::cDialog(cSettings* importSettings, cLoader* sceneLoader) : settings(importSettings), loader(sceneLoader) {
  host::SetMousePointer(host::MOUSE_NORMAL);
}

cDialog::~cDialog() { host::SetMousePointer(host::MOUSE_BUSY); }

bool cDialog::BuildLayout() {
  if (!GeModalDialog::BuildLayout()) return false;
  SetTitle(kTitle);
  return true;
}

bool cDialog::FillGadgets() { return GeModalDialog::FillGadgets(); }

bool cDialog::OnGadget(host::Int32 id, const host::Container& /*message*/) {
  if (id == host::DIALOG_OK || id == ID_BUTTON_OK) {
    Close(/*result=*/true);
  } else if (id == host::DIALOG_CANCEL || id == ID_BUTTON_CANCEL) {
    Close(/*result=*/false);
  }
  return true;
}
