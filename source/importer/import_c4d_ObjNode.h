// The tree model of the instance dialog: the row node type (cObjectNode, whose host list nodes
// carry a row's values as parameters), the mirror records (AcObjNode) through which the tree
// view walks and names the rows, the index that owns them (AcObjIndex), and the tree view's
// callbacks (FunctionObj).
#pragma once
#include "host/host.h"
#include "host/treeview.h"
#include "import_c4d_Register.h"

// Row parameters of a row node (one-level ids; int32 unless said).
constexpr host::Int32 ROW_ISROOT = 1;     // 1 on the root node, 0 on a row
constexpr host::Int32 ROW_USAGE = 2;      // index of the usage entry
constexpr host::Int32 ROW_OBJECT = 10;    // object state
constexpr host::Int32 ROW_INSTANCE = 11;  // instance state
constexpr host::Int32 ROW_UPDATE = 12;    // update state
constexpr host::Int32 ROW_NAME = 13;      // the part's name (string)
constexpr host::Int32 ROW_TYPE = 14;      // type code: the class index of the part's first element
constexpr host::Int32 ROW_COUNT = 15;     // elements that place the part

// States of the object, instance and update columns. The update state 2 (update asked for
// without instances) occurs only at filling and counts as off; 0 means not applicable.
constexpr host::Int32 STATE_NONE = 0;
constexpr host::Int32 STATE_OFF = 1;
constexpr host::Int32 STATE_UPDATE_ONLY = 2;
constexpr host::Int32 STATE_ON = 3;
constexpr host::Int32 STATE_ROOT = 8;

// The row's selection: bit 5 of its node.
constexpr host::Int32 ROW_SELECTED_BIT = 5;

// Column ids (four-character codes).
constexpr host::Int32 COL_OBJECT = 0x636F626A;    // 'cobj'
constexpr host::Int32 COL_INSTANCE = 0x63696E73;  // 'cins'
constexpr host::Int32 COL_UPDATE = 0x63757064;    // 'cupd'
constexpr host::Int32 COL_NAME = 0x6E616D65;      // 'name'
constexpr host::Int32 COL_TYPE = 0x74797065;      // 'type'
constexpr host::Int32 COL_COUNT = 0x636E7430;     // 'cnt0'

// The class index whose parts show the first type icon.
constexpr host::Int32 TYPE_CLASS_FIRST_ICON = 6;

class cObjectNode : public host::NodeData {
 public:
  host::Int32 data = 0;  // its one data word; the nodes only carry parameters
};

bool RegisterObjNode();

// Reads and writes of a row node's int32 parameters; a missing parameter reads as 0.
host::Int32 RowValue(const host::ListNode* node, host::Int32 id);
void SetRowValue(host::ListNode* node, host::Int32 id, host::Int32 value);
host::String RowName(const host::ListNode* node);

struct ListObj;

// The {first, last} pair of an intrusive list.
struct ListHead {
  ListObj* first = nullptr;
  ListObj* last = nullptr;
};

// An element of an intrusive doubly linked list; it unlinks itself when destroyed.
struct ListObj {
  ListObj() = default;
  virtual ~ListObj();
  ListObj(const ListObj&) = delete;
  ListObj& operator=(const ListObj&) = delete;

  // Appends to the list (after unlinking from any other).
  void LinkLast(ListHead& list);
  void Unlink();

  ListObj* next = nullptr;
  ListObj* prev = nullptr;
  ListHead* owner = nullptr;
};

// The mirror record of one shown row, or (embedded in the dialog) the tree's root.
struct AcObjNode : ListObj {
  // Unlinks every child (without deleting it), then itself.
  ~AcObjNode() override;

  AcObjNode* FirstChild() const { return static_cast<AcObjNode*>(children.first); }
  AcObjNode* Next() const { return static_cast<AcObjNode*>(next); }
  AcObjNode* Prev() const { return static_cast<AcObjNode*>(prev); }
  void UnlinkChildren();

  ListHead children;
  host::Int32 sortDirection = 0;  // on the root: 0 unsorted, 1 ascending, -1 descending
  host::Int32 sortColumn = 0;     // on the root: the sort column's id
  host::ListNode* rowNode = nullptr;  // not owned; the index's key
  bool expanded = false;
  host::String name;
};

// Owns the mirror records of one dialog and finds them by row node.
class AcObjIndex {
 public:
  AcObjIndex() = default;
  ~AcObjIndex();  // frees the array (DeleteAll deletes the records)
  AcObjIndex(const AcObjIndex&) = delete;
  AcObjIndex& operator=(const AcObjIndex&) = delete;

  static constexpr host::Int64 kNone = -1;

  void Sort();
  // The position of the first record of that row node, or kNone.
  host::Int64 Find(const host::ListNode* rowNode);
  // Room for count + extra entries; the position after the last entry, or kNone (unchanged)
  // when the memory cannot be had.
  host::Int64 Reserve(host::Int64 extra, bool exact);
  // False (and the record not added) when the room cannot be had.
  bool Append(AcObjNode* record);
  void RemoveAt(host::Int64 position);
  // Deletes every record; the array stays.
  void DeleteAll();
  // Takes over every entry of other (which is left empty), after deleting its own records.
  void TakeOver(AcObjIndex& other);

  AcObjNode* At(host::Int64 position) const { return items[position]; }

  AcObjNode** items = nullptr;
  host::Int64 count = 0;
  host::Int64 capacity = 0;
  bool sorted = true;
};

// The tree view's callbacks over the mirror records. One static instance serves every dialog.
class FunctionObj : public host::TreeViewFunctions {
 public:
  void* FirstRow(void* root, void* userData) override;
  void* FirstChild(void* root, void* userData, void* row) override;
  void* NextRow(void* root, void* userData, void* row) override;
  void* PrevRow(void* root, void* userData, void* row) override;
  host::Int32 CellWidth(void* root, void* userData, void* row, host::Int32 column, host::TreeViewArea* area) override;
  host::Int32 HeaderCellWidth(void* root, void* userData, host::Int32 column, host::TreeViewArea* area) override;
  host::Int32 RowHeight(void* root, void* userData, void* row, host::Int32 column, host::TreeViewArea* area) override;
  void PaintCell(void* root, void* userData, void* row, host::Int32 column, host::TreeDrawInfo* info,
                 const host::Vector& background) override;
  bool PaintHeader(void* root, void* userData, host::Int32 column, host::TreeDrawInfo* info) override;
  bool RowSelected(void* root, void* userData, void* row) override;
  void SelectRow(void* root, void* userData, void* row, host::Int32 mode) override;
  bool RowExpanded(void* root, void* userData, void* row) override;
  void ExpandRow(void* root, void* userData, void* row, bool expanded) override;
  host::String RowName(void* root, void* userData, void* row) override;
  host::Int64 RowKey(void* root, void* userData, void* row) override;
  host::Int32 DragKind(void* root, void* userData, void* row) override;
  void ContextMenu(void* root, void* userData, void* row, host::Int32 column, host::Container* menu) override;
  host::Int32 SortDirectionOf(void* root, void* userData, host::Int32 column) override;
  bool ClickCell(void* root, void* userData, void* row, host::Int32 column, host::TreeMouseInfo* mouse,
                 bool rightButton) override;
  bool DoubleClickRow(void* root, void* userData, void* row, host::Int32 column, host::TreeMouseInfo* mouse) override;
  bool ClickHeader(void* root, void* userData, host::Int32 column, host::Int32 channel, bool doubleClick,
                   host::Int32 mouseX, host::Int32 mouseY) override;
};

// The one instance, alive while the plug-in is loaded.
FunctionObj& TreeFunctions();
