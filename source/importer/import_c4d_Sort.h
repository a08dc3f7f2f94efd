// The Sorter command: orders the children of the selected objects by name.
#pragma once
#include "host/host.h"
#include "import_c4d_Register.h"

// One object being sorted.
struct SortItem {
  host::String name;
  host::Int32 position = 0;
  host::Object* object = nullptr;
  bool placed = false;
};

// Puts the children of objects into name order. For now sorting moves nothing.
class cSorter {
 public:
  void Init(host::Document* doc, bool onlyNewObjects);
  // Sorts the children of every object of the subtree of object; 0 or a result code.
  host::Int32 SortTree(host::Object* object);
  void Release();

  host::Document* document = nullptr;
  SortItem* items = nullptr;
  host::Int32 onlyNew = 0;
  host::Int32 count = 0;
};

class cCommandSorter : public host::CommandData {
 public:
  bool Run(host::Document* doc) override;
};

bool RegisterSorter();
