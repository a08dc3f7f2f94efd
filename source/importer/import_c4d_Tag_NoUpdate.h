// The marker that protects an object from an update import.
#pragma once
#include "host/host.h"
#include "import_c4d_Register.h"

class cTagUpdatePlugin : public host::TagData {
 public:
  host::Int32 Evaluate(host::Tag* tag, host::Document* doc, host::Object* object) override;
};

bool RegisterUpdateTag();
