/*
 * Implements the instance dialog's tree model. A row's values live as parameters on host list
 * nodes and are read and written through RowValue and SetRowValue. Mirror records (AcObjNode) hang
 * on intrusive lists and point to those nodes through rowNode; they hold the name and expansion,
 * and on the root the sort state. AcObjIndex owns the records and finds them by node address with
 * a lazily sorted binary search, so an Append makes the next Find pay one stable sort. FunctionObj
 * answers the tree view's callbacks; clicks change the node parameters and the selection bit, then
 * post EVMSG_CHANGE_TREE.
 */
#include "import_c4d_ObjNode.h"

#include <algorithm>
#include <cstdint>

#include "import_c4d_Ids.h"
#include "kelvo_symbols.h"

namespace {

constexpr host::Int32 kObjNodeInfo = 0x40000000;
constexpr host::Int32 kIconSize = 16;
constexpr host::Int32 kHeaderTextIndent = 4;
constexpr host::Int32 kHeaderFont = 1;
constexpr host::Int32 kMouseLeftChannel = 1;
constexpr host::Int32 kNoDrag = -1;
// The width of four digits sizes the name, count and header cells.
constexpr const char* kWidthSample = "8888";

// Row parameters are addressed by plain one-level ids.
host::DescID ParamId(host::Int32 id) { return host::DescID(host::DescLevel{id, 0, 0}); }

AcObjNode* Record(void* row) { return static_cast<AcObjNode*>(row); }

// The row node of a record, or nullptr: the callbacks do nothing for a row without one.
host::ListNode* RowNodeOf(void* row) { return row != nullptr ? Record(row)->rowNode : nullptr; }

bool Selected(const host::ListNode* node) { return node->GetNBit(ROW_SELECTED_BIT); }

// Anything other than STATE_ON becomes ON: 3 gives 1, while 0 or 2 give 3.
host::Int32 Toggled(host::Int32 state) { return state == STATE_ON ? STATE_OFF : STATE_ON; }

}  // namespace

bool RegisterObjNode() {
  return host::RegisterNodePlugin(ID_OBJ_NODE, "Kelvo AcObject Node", kObjNodeInfo, AllocNodeData<cObjectNode>,
                                  nullptr, 0);
}

host::Int32 RowValue(const host::ListNode* node, host::Int32 id) {
  host::Value value;
  // A null node or an absent parameter reads as 0, which is STATE_NONE.
  if (node == nullptr || !node->GetParameter(ParamId(id), value)) return 0;
  return value.GetInt32(0);
}

void SetRowValue(host::ListNode* node, host::Int32 id, host::Int32 value) {
  if (node != nullptr) node->SetParameter(ParamId(id), host::Value(value));
}

host::String RowName(const host::ListNode* node) {
  host::Value value;
  if (node == nullptr || !node->GetParameter(ParamId(ROW_NAME), value)) return host::String();
  return value.GetString();
}

// ---------------------------------------------------------------- lists

ListObj::~ListObj() { Unlink(); }

// The owner's head and tail are moved off this element before its neighbours are joined. An
// element that is already unlinked has all three pointers null, so nothing changes.
void ListObj::Unlink() {
  if (owner != nullptr) {
    if (owner->first == this) owner->first = next;
    if (owner->last == this) owner->last = prev;
  }
  if (prev != nullptr) prev->next = next;
  if (next != nullptr) next->prev = prev;
  next = prev = nullptr;
  owner = nullptr;
}

// Unlinking first lets an element move from one list to another; it also leaves next null, as a
// tail needs.
void ListObj::LinkLast(ListHead& list) {
  Unlink();
  owner = &list;
  prev = list.last;
  if (prev != nullptr) prev->next = this;
  list.last = this;
  if (list.first == nullptr) list.first = this;
}

AcObjNode::~AcObjNode() { UnlinkChildren(); }

// Each Unlink advances children.first, so the loop ends when the list is empty; the children are
// not deleted.
void AcObjNode::UnlinkChildren() {
  while (children.first != nullptr) children.first->Unlink();
}

// ---------------------------------------------------------------- index

AcObjIndex::~AcObjIndex() { host::DeleteArray(items); }

void AcObjIndex::Sort() {
  // By address, records of one row node in the order they came. One record per library part: a
  // file of thousands of kinds made an insertion sort (rows rarely come in address order)
  // quadratic.
  if (count > 1) {
    // Addresses are compared as uintptr_t to get a total order. The stable sort keeps records of
    // one node in the order they were appended, so Find's lower bound is the earliest one.
    std::stable_sort(items, items + count, [](const AcObjNode* a, const AcObjNode* b) {
      return reinterpret_cast<std::uintptr_t>(a->rowNode) < reinterpret_cast<std::uintptr_t>(b->rowNode);
    });
  }
  sorted = true;
}

host::Int64 AcObjIndex::Find(const host::ListNode* rowNode) {
  if (!sorted) Sort();
  const auto key = reinterpret_cast<std::uintptr_t>(rowNode);
  // A lower-bound search: with rowNodes [A, B, B, C], looking up B ends at lo = 1.
  host::Int64 lo = 0, hi = count;
  while (lo < hi) {
    const host::Int64 mid = lo + (hi - lo) / 2;
    if (reinterpret_cast<std::uintptr_t>(items[mid]->rowNode) < key) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo < count && items[lo]->rowNode == rowNode ? lo : kNone;
}

// Growth example: with count and capacity both 16 and extra 1, n = (1 + 16) * 3 / 2 = 25, rounded
// up to 32. From an empty index, extra 1 gives 16. With exact set, the room is exactly count +
// extra.
host::Int64 AcObjIndex::Reserve(host::Int64 extra, bool exact) {
  constexpr host::Int64 kGranule = 16;
  if (extra < 0) return kNone;
  const host::Int64 needed = count + extra;
  if (capacity >= needed) return count;
  host::Int64 grown = needed;
  if (!exact) {
    const host::Int64 n = capacity > 0 ? (extra + capacity) * 3 / 2 : extra;
    grown = n <= 0 ? kGranule : (n + kGranule - 1) / kGranule * kGranule;
    if (grown < needed) grown = needed;
  }
  AcObjNode** larger = host::NewArray<AcObjNode*>(grown);
  // On failure the old array, count and capacity stay as they were.
  if (larger == nullptr) return kNone;
  for (host::Int64 i = 0; i < count; ++i) larger[i] = items[i];
  host::DeleteArray(items);
  items = larger;
  capacity = grown;
  return count;
}

bool AcObjIndex::Append(AcObjNode* record) {
  if (count == capacity && Reserve(1, false) == kNone) return false;
  items[count++] = record;
  // Forces the next Find to sort again.
  sorted = false;
  return true;
}

// Shifting keeps the order, so the sorted flag stays true. The record is not deleted, so the
// caller then owns it.
void AcObjIndex::RemoveAt(host::Int64 position) {
  if (position < 0 || position >= count) return;
  for (host::Int64 i = position + 1; i < count; ++i) items[i - 1] = items[i];
  count -= 1;
}

void AcObjIndex::DeleteAll() {
  // Each deleted record's destructor unlinks it and its children from their lists; the array is
  // kept for reuse.
  for (host::Int64 i = 0; i < count; ++i) host::DeleteObj(items[i]);
  count = 0;
  sorted = true;
}

void AcObjIndex::TakeOver(AcObjIndex& other) {
  // The arrays change hands: nothing to allocate, so nothing can leave a record unowned.
  DeleteAll();
  host::DeleteArray(items);
  items = other.items;
  count = other.count;
  capacity = other.capacity;
  other.items = nullptr;
  other.count = other.capacity = 0;
  other.sorted = true;
  // The entries taken over may be in any order.
  Sort();
}

// ---------------------------------------------------------------- tree view callbacks

FunctionObj& TreeFunctions() {
  // Constructed on the first call and shared by every dialog.
  static FunctionObj functions;
  return functions;
}

// The root handed in is the root record, and the rows are its child records.
void* FunctionObj::FirstRow(void* root, void*) { return root != nullptr ? Record(root)->FirstChild() : nullptr; }
void* FunctionObj::FirstChild(void*, void*, void* row) { return row != nullptr ? Record(row)->FirstChild() : nullptr; }
void* FunctionObj::NextRow(void*, void*, void* row) { return row != nullptr ? Record(row)->Next() : nullptr; }
void* FunctionObj::PrevRow(void*, void*, void* row) { return row != nullptr ? Record(row)->Prev() : nullptr; }

host::Int32 FunctionObj::CellWidth(void*, void*, void*, host::Int32 column, host::TreeViewArea* area) {
  if (area == nullptr) return 0;
  switch (column) {
    case COL_OBJECT:
    case COL_INSTANCE:
    case COL_UPDATE:
    // The icon columns are square, one font height wide.
    case COL_TYPE: return area->FontHeight();
    case COL_NAME:
    case COL_COUNT: return area->TextWidth(kWidthSample);
    default: return 0;
  }
}

host::Int32 FunctionObj::HeaderCellWidth(void*, void*, host::Int32, host::TreeViewArea* area) {
  return area != nullptr ? area->TextWidth(kWidthSample) + kHeaderTextIndent : 0;
}

host::Int32 FunctionObj::RowHeight(void*, void*, void*, host::Int32, host::TreeViewArea* area) {
  return area != nullptr ? area->FontHeight() : 0;
}

void FunctionObj::PaintCell(void* root, void* userData, void* row, host::Int32 column, host::TreeDrawInfo* info,
                            const host::Vector& background) {
  host::ListNode* node = RowNodeOf(row);
  if (node == nullptr || info == nullptr || info->area == nullptr) return;
  host::TreeViewArea& area = *info->area;
  if (column == COL_COUNT) {
    const bool selected = RowSelected(root, userData, row);
    area.SetTextColour(selected ? host::COLOR_TEXTFOCUS : host::COLOR_TEXT, host::COLOR_BGLIST);
    // Only the count column is drawn as text, and its colour follows the selection.
    area.Text(host::String::FromInt(RowValue(node, ROW_COUNT)), info->x, info->y);
    return;
  }
  const host::Int32 p10 = RowValue(node, ROW_OBJECT), p11 = RowValue(node, ROW_INSTANCE);
  const host::Int32 p12 = RowValue(node, ROW_UPDATE);
  host::Int32 icon = 0;
  bool dimmed = false;
  switch (column) {
    case COL_OBJECT: icon = host::Onull; dimmed = p10 != STATE_ON; break;
    case COL_INSTANCE: icon = host::Oinstance; dimmed = p11 != STATE_ON; break;
    // The update icon is lit only when instance and update are both STATE_ON. Instance ON with
    // update 2 is still dimmed.
    case COL_UPDATE: icon = ID_UPDATE_TAG; dimmed = !(p11 == STATE_ON && p12 == STATE_ON); break;
    case COL_TYPE: icon = RowValue(node, ROW_TYPE) == TYPE_CLASS_FIRST_ICON ? ID_ICON_TYPE_0 : ID_ICON_TYPE_1; break;
    default: return;  // the name column is drawn by the tree view from RowName
  }
  // 16 x 16, centred; a cell no wider (or higher) than that gets the icon at its edge, its own size.
  const host::Int32 x = info->width > kIconSize ? info->x + (info->width - kIconSize) / 2 : info->x;
  const host::Int32 w = info->width > kIconSize ? kIconSize : info->width;
  const host::Int32 y = info->height > kIconSize ? info->y + (info->height - kIconSize) / 2 : info->y;
  const host::Int32 h = info->height > kIconSize ? kIconSize : info->height;
  area.SetPen(background);
  host::Int32 flags = host::BMP_NORMALSCALED;
  if ((static_cast<host::Int32>(host::GetIconFlags(icon)) & 1) != 0) flags += host::BMP_ICONCOPY;
  if (dimmed) flags |= host::BMP_DIMIMAGE;
  area.Icon(icon, x, y, w, h, flags);
}

bool FunctionObj::PaintHeader(void*, void*, host::Int32 column, host::TreeDrawInfo* info) {
  // Answers true even when there is nothing to draw on.
  if (info == nullptr || info->area == nullptr) return true;
  host::TreeViewArea& area = *info->area;
  const host::Int32 x = info->x, y = info->y, w = info->width, h = info->height;
  area.SetPen(host::COLOR_BGEDIT);
  // Draws the background first, then the title, then a bevel: light edges at the top and left,
  // dark ones at the right and bottom.
  area.FillRect(x, y, x + w - 1, y + h - 1);
  area.SetFont(kHeaderFont);
  host::String title;
  switch (column) {
    case COL_OBJECT: title = host::GetResString(IDS_COLUMN_OBJECT); break;
    case COL_INSTANCE: title = host::GetResString(IDS_COLUMN_INSTANCE); break;
    case COL_UPDATE: title = host::GetResString(IDS_COLUMN_UPDATE); break;
    case COL_NAME: title = host::String(" ") + host::GetResString(IDS_COLUMN_NAME); break;
    case COL_TYPE: title = host::GetResString(IDS_COLUMN_TYPE); break;
    case COL_COUNT: title = host::GetResString(IDS_COLUMN_COUNT); break;
    default: break;
  }
  area.SetTextColour(host::COLOR_TEXT, host::COLOR_BGEDIT);
  area.Text(title, x + kHeaderTextIndent, y);
  area.SetPen(host::COLOR_EDGELT);
  area.SetOpacity(1.0);
  area.Line(x, y, x + w - 1, y);
  area.Line(x, y, x, y + h - 1);
  area.SetPen(host::COLOR_EDGEDK);
  area.Line(x + w - 1, y, x + w - 1, y + h - 1);
  area.Line(x, y + h - 1, x + w - 1, y + h - 1);
  return true;
}

bool FunctionObj::RowSelected(void*, void*, void* row) {
  const host::ListNode* node = RowNodeOf(row);
  return node != nullptr && Selected(node);
}

void FunctionObj::SelectRow(void*, void*, void* row, host::Int32 mode) {
  host::ListNode* node = RowNodeOf(row);
  if (node == nullptr) return;
  switch (mode) {
    // Every sibling is cleared, this node included, so the toggle always selects the clicked row
    // alone. A row without a parent is only toggled.
    case host::SELECTION_NEW:
      if (node->GetUp() != nullptr) {
        for (host::ListNode* s = node->GetUp()->GetDown(); s != nullptr; s = s->GetNext()) {
          s->ChangeNBit(ROW_SELECTED_BIT, host::NBITCONTROL::CLEAR);
        }
      }
      node->ChangeNBit(ROW_SELECTED_BIT, host::NBITCONTROL::TOGGLE);
      break;
    case host::SELECTION_ADD: node->ChangeNBit(ROW_SELECTED_BIT, host::NBITCONTROL::SET); break;
    case host::SELECTION_SUB: node->ChangeNBit(ROW_SELECTED_BIT, host::NBITCONTROL::CLEAR); break;
    default: return;
  }
  host::EventAdd();
}

bool FunctionObj::RowExpanded(void*, void*, void* row) { return row != nullptr && Record(row)->expanded; }

void FunctionObj::ExpandRow(void*, void*, void* row, bool expanded) {
  if (row != nullptr) Record(row)->expanded = expanded;
}

host::String FunctionObj::RowName(void*, void*, void* row) {
  return row != nullptr ? Record(row)->name : host::String();
}

// A row's key is its record's address.
host::Int64 FunctionObj::RowKey(void*, void*, void* row) {
  return static_cast<host::Int64>(reinterpret_cast<std::intptr_t>(row));
}

host::Int32 FunctionObj::DragKind(void*, void*, void*) { return kNoDrag; }

void FunctionObj::ContextMenu(void*, void*, void*, host::Int32, host::Container* menu) {
  if (menu == nullptr) return;
  // The tree view's reset and remove entries do not apply to these rows.
  menu->RemoveData(host::ID_TREEVIEW_CONTEXT_RESET);
  menu->RemoveData(host::ID_TREEVIEW_CONTEXT_REMOVE);
}

host::Int32 FunctionObj::SortDirectionOf(void* root, void*, host::Int32 column) {
  if (root == nullptr) return 0;
  const AcObjNode* r = Record(root);
  // Only the current sort column reports a direction; the others report 0.
  return column == r->sortColumn ? r->sortDirection : 0;
}

bool FunctionObj::ClickCell(void*, void*, void* row, host::Int32 column, host::TreeMouseInfo*, bool rightButton) {
  host::ListNode* node = RowNodeOf(row);
  if (rightButton || node == nullptr) return false;
  if (column != COL_OBJECT && column != COL_INSTANCE && column != COL_UPDATE) return false;
  // Siblings are walked from the parent's first child. A row without a parent stands alone.
  host::ListNode* first = node->GetUp() != nullptr ? node->GetUp()->GetDown() : node;
  // Each selected sibling gets the same change and is then deselected. The clicked row also passes
  // through here when it is selected.
  const auto eachSelectedSibling = [&](auto&& change) {
    for (host::ListNode* s = first; s != nullptr; s = s->GetNext()) {
      if (!Selected(s)) continue;
      change(s);
      s->ChangeNBit(ROW_SELECTED_BIT, host::NBITCONTROL::CLEAR);
    }
  };
  if (column == COL_OBJECT) {
    const host::Int32 now = Toggled(RowValue(node, ROW_OBJECT));
    const auto apply = [now](host::ListNode* n) {
      SetRowValue(n, ROW_OBJECT, now);
      // Turning objects on forces instances off and update to NONE; turning them off leaves the
      // other states as they were.
      if (now == STATE_ON) {
        SetRowValue(n, ROW_INSTANCE, STATE_OFF);
        SetRowValue(n, ROW_UPDATE, STATE_NONE);
      }
    };
    apply(node);
    eachSelectedSibling(apply);
  } else if (column == COL_INSTANCE) {
    const host::Int32 now = Toggled(RowValue(node, ROW_INSTANCE));
    SetRowValue(node, ROW_INSTANCE, now);
    if (now == STATE_ON) {
      SetRowValue(node, ROW_OBJECT, STATE_OFF);
      // Update keeps ON only when it already was ON; NONE or 2 become OFF. For example, a row with
      // update 2 whose instance turns on ends with update 1.
      SetRowValue(node, ROW_UPDATE, RowValue(node, ROW_UPDATE) == STATE_ON ? STATE_ON : STATE_OFF);
    } else {
      SetRowValue(node, ROW_UPDATE, STATE_NONE);
    }
    // Selected siblings copy the clicked row's resulting update state, not their own.
    const host::Int32 update = RowValue(node, ROW_UPDATE);
    eachSelectedSibling([now, update](host::ListNode* s) {
      SetRowValue(s, ROW_INSTANCE, now);
      if (now == STATE_ON) SetRowValue(s, ROW_OBJECT, STATE_OFF);
      SetRowValue(s, ROW_UPDATE, now == STATE_ON ? update : STATE_NONE);
    });
  } else {
    const host::Int32 now = Toggled(RowValue(node, ROW_UPDATE));
    // The new state is toggled from the clicked row's value but written only to rows whose
    // instance is ON. For example, a clicked row with update NONE gives ON to the selected
    // instance rows, while the clicked row itself stays NONE.
    if (RowValue(node, ROW_INSTANCE) == STATE_ON) SetRowValue(node, ROW_UPDATE, now);
    eachSelectedSibling([now](host::ListNode* s) {
      if (RowValue(s, ROW_INSTANCE) == STATE_ON) SetRowValue(s, ROW_UPDATE, now);
    });
  }
  host::SpecialEventAdd(host::EVMSG_CHANGE_TREE);
  return true;
}

bool FunctionObj::DoubleClickRow(void*, void*, void* row, host::Int32, host::TreeMouseInfo*) {
  host::ListNode* node = RowNodeOf(row);
  if (node == nullptr) return true;
  // Swaps the row between the two modes: an instance row becomes an object row with update NONE,
  // and any other row becomes an instance row with update ON.
  const bool toObjects = RowValue(node, ROW_INSTANCE) == STATE_ON;
  SetRowValue(node, ROW_OBJECT, toObjects ? STATE_ON : STATE_OFF);
  SetRowValue(node, ROW_INSTANCE, toObjects ? STATE_OFF : STATE_ON);
  SetRowValue(node, ROW_UPDATE, toObjects ? STATE_NONE : STATE_ON);
  return true;
}

bool FunctionObj::ClickHeader(void* root, void*, host::Int32 column, host::Int32 channel, bool doubleClick,
                              host::Int32, host::Int32) {
  // Only single clicks on the left mouse channel sort.
  if (root == nullptr || doubleClick || channel != kMouseLeftChannel) return false;
  AcObjNode* r = Record(root);
  // Clicking the same column reverses the direction. A new column keeps the current direction,
  // starting ascending when unsorted. For example, COL_NAME ascending, then a click on COL_COUNT
  // gives COL_COUNT ascending, and a second click gives descending.
  if (column == r->sortColumn) {
    r->sortDirection = r->sortDirection == 1 ? -1 : 1;
  } else {
    r->sortColumn = column;
    if (r->sortDirection == 0) r->sortDirection = 1;
  }
  host::SpecialEventAdd(host::EVMSG_CHANGE_TREE);
  return true;
}
