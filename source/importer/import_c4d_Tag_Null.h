// The hidden marker on objects that the running import created.
#pragma once
#include "host/host.h"
#include "import_c4d_Register.h"

class cTagNewNullPlugin : public host::TagData {
 public:
  host::Int32 Evaluate(host::Tag* tag, host::Document* doc, host::Object* object) override;
};

bool RegisterNewNullTag();
