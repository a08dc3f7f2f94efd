// The update-check command: compares the plug-in's version with the published one.
#pragma once
#include "host/host.h"
#include "import_c4d_Register.h"

// The update check: compares the plug-in's version with the published one. For now it checks
// nothing.
class cUpdater {
 public:
  void Setup();
  // Checks and tells the user; false when the check failed.
  bool Run();
  void Release();
};

class cCommandUpdater : public host::CommandData {
 public:
  bool Run(host::Document* doc) override;
};

bool RegisterUpdater();
