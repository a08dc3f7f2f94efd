// The steps shared by the registrations of the plug-in's four tag types.
#pragma once
#include "host/host.h"
#include "kelvo_symbols.h"

struct TagRow {
  host::Int32 id;
  host::Int32 nameId;       // string resource of the tag's name
  host::Int32 info;         // host info word, passed unchanged
  const char* description;  // description resource name
  const char* icon;         // file of the "res" folder, nullptr for none
};

// Fails without a line of its own when the name string is empty; a missing icon file is no failure.
bool RegisterTagRow(const TagRow& row, host::NodeAllocFn alloc);
