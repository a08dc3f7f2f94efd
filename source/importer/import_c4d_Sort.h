// The Sorter: orders the children of objects by name, for the import and for its command.
#pragma once
#include "host/host.h"
#include "import_c4d_Register.h"
#include "kelvo_symbols.h"

// One object being sorted.
struct SortItem {
  host::String name;
  host::Int32 position = 0;  // its place among the collected objects
  host::Object* object = nullptr;
  bool placed = false;
};

// Result codes (string ids): IDS_ERR_MEMORY, IDS_ERR_SORTCOUNT, IDS_ERR_SORTPARENT.

// Puts the children of objects into name order. An object with a SortTag is never moved; with
// onlyNew only objects that carry the NewNull tag are moved. Children that are not moved keep
// their order in front of the sorted ones.
class cSorter {
 public:
  void Init(host::Document* doc, bool onlyNewObjects);
  // Frees the item array; count 0.
  void Release();
  // Sorts the children of every object of the subtree of object, deepest first; 0 or a result code.
  host::Int32 SortTree(host::Object* object);
  // Sorts the movable children of object; 0 or a result code.
  host::Int32 SortChildren(host::Object* object);
  // Collects the movable siblings from first into a new item array of expected entries and takes
  // them out of the tree. When the walk finds more or fewer than expected, nothing is taken out
  // and the answer is IDS_ERR_SORTCOUNT; IDS_ERR_MEMORY when the array cannot be had.
  host::Int32 CollectChildren(host::Int32 expected, host::Object* first);
  // Moves the selected objects, which must share one parent, to the end of that parent (or of the
  // document) in name order; with undo a change entry for the parent. 0 or a result code.
  host::Int32 SortSelection(host::AtomArray* selection, bool undo);
  // Name order by character code: an empty name first, a prefix before the longer name.
  static bool NameLess(const SortItem& a, const SortItem& b);

  host::Document* document = nullptr;
  SortItem* items = nullptr;
  host::Int32 onlyNew = 0;
  host::Int32 count = 0;

 private:
  bool IsMovable(const host::Object* object) const;
  // A new item array of size entries in place of the old one; false (no array) when it fails.
  bool AllocItems(host::Int32 size);
  void SortItems();
};

class cCommandSorter : public host::CommandData {
 public:
  bool Run(host::Document* doc) override;
  // The menu entry's state: enabled (0x40000000) when the document has a selected object, else 0.
  host::Int32 MenuState(host::Document* doc);
  host::Int32 GetState(host::Document* doc) override { return MenuState(doc); }
};

bool RegisterSorter();
