// cDialog: the import options dialog. For now it is a plain modal dialog with OK and Cancel that
// leaves the options as they are.
#pragma once
#include "host/dialog.h"
#include "host/host.h"

class cLoader;
class cSettings;

class cDialog : public host::GeModalDialog {
 public:
  // The normal mouse pointer while the dialog exists, busy again afterwards.
  cDialog(cSettings* importSettings, cLoader* sceneLoader);
  ~cDialog() override;
  cDialog(const cDialog&) = delete;
  cDialog& operator=(const cDialog&) = delete;

  bool BuildLayout() override;
  bool FillGadgets() override;
  bool OnGadget(host::Int32 id, const host::Container& message) override;

  cSettings* settings;
  cLoader* loader;
};
