// cDlgInstance: the instance dialog, in which the user chooses per library part between copies
// and instances. Its layout does not exist yet, so it does not open and the import builds no
// instances.
#pragma once
#include "host/dialog.h"
#include "host/host.h"

class cMemory;

class cDlgInstance : public host::GeModalDialog {
 public:
  // The normal mouse pointer while the dialog exists, busy again afterwards.
  explicit cDlgInstance(cMemory* indexTables);
  ~cDlgInstance() override;
  cDlgInstance(const cDlgInstance&) = delete;
  cDlgInstance& operator=(const cDlgInstance&) = delete;

  bool BuildLayout() override;
  bool FillGadgets() override;
  bool OnGadget(host::Int32 id, const host::Container& message) override;

  cMemory* memory;
};
