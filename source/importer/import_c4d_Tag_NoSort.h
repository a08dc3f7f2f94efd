// The marker that keeps the Sorter from moving an object (and, by its switch, its children).
#pragma once
#include "host/host.h"
#include "import_c4d_Register.h"
#include "kelvo_symbols.h"

// The tag's switch SORTTAG_KEEPCHILDREN (kelvo_symbols.h): on keeps the order of the object's own
// children.

class cTagSortPlugin : public host::TagData {
 public:
  bool InitParams(host::Node* node) override;
  bool BuildDescription(host::Tag* tag, host::Description* description, host::DESCFLAGS_DESC& flags) override;
  host::Int32 Evaluate(host::Tag* tag, host::Document* doc, host::Object* object) override;
};

bool RegisterSortTag();
