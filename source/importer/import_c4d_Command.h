// The two import commands: the visible one of the menu and the hidden one that File > Open runs.
#pragma once
#include "host/host.h"
#include "import_c4d_Register.h"

class cCommandPluginKELVO : public host::CommandData {
 public:
  bool Run(host::Document* doc) override;
};

class cCommandPluginHideKELVO : public host::CommandData {
 public:
  bool Run(host::Document* doc) override;
};

// Registers the type icons of the instance dialog, then the visible command and, once the host
// has taken it, the hidden one.
bool RegisterLoaderCommand();
