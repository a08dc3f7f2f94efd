// cOpenHelp: opens the plug-in's manual with the system's application for it. Not registered
// with the host: the options dialog's Help button runs one directly.
#pragma once
#include "host/dialog.h"
#include "host/host.h"

// The manual's file in the plug-in's folder itself (not in "res").
inline constexpr const char* kManualFile = "KelvoPlugin_Manual.htm";

class cOpenHelp : public host::CommandData {
 public:
  // Opens the manual, or shows the box that it cannot be opened; always true.
  bool Run(host::Document* doc) override;
};
