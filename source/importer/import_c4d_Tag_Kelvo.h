// The settings tag on every import root: a read-only copy of the import's options.
#pragma once
#include "host/host.h"
#include "import_c4d_Register.h"

class cSettings;
class cLoader;

class cTagKelvoPlugin : public host::TagData {
 public:
  bool InitParams(host::Node* node) override;
  bool BuildDescription(host::Tag* tag, host::Description* description, host::DESCFLAGS_DESC& flags) override;
  // Every parameter shows disabled: the tag is a record, not a control.
  bool ParamEnabled(host::Tag* tag, host::Int32 paramId) override;

  // Copies the options, the scene file's name and the loader's header texts into the tag.
  static bool StoreSettings(host::Tag* tag, const cSettings& settings, const cLoader& loader);
  // Reads the options back; a missing or out-of-range parameter gives the option's default.
  static bool LoadSettings(host::Tag* tag, cSettings& settings);
};

bool RegisterKelvoTag();
