/*
 * Shows the part usages of the memory tables as rows of a tree view under one Root row, with an
 * object and an instance check per row, popups that set a whole column, and re-sorting when the
 * tree signals a change. Each row's data lives in the parameters of a host::ListNode. For each
 * non-root row an AcObjNode record mirrors it for the tree view, and index finds that record by
 * its row node. OK writes the row states back into the usages, and Cancel leaves them as they
 * were.
 */
#include "import_c4d_DlgInstance.h"

#include <algorithm>
#include <iterator>
#include <numeric>
#include <utility>
#include <vector>

#include "import_c4d_Ids.h"
#include "import_c4d_Memory.h"
#include "kelvo_symbols.h"

namespace {

// The popups' entries.
constexpr host::Int32 kPopupAll = 1;
constexpr host::Int32 kPopupNone = 2;
constexpr host::Int32 kPopupInvert = 3;

constexpr const char* kRootName = "Root";

// The tree's columns: id, kind, width in pixels.
struct ColumnRow {
  host::Int32 id, kind, width;
};
// The tree's layout takes these entries in this order, and std::size gives the column count of
// six.
constexpr ColumnRow kColumns[] = {{COL_OBJECT, host::LV_USER, 20},   {COL_INSTANCE, host::LV_USER, 20},
                                  {COL_UPDATE, host::LV_USER, 20},   {COL_NAME, host::LV_TREE, 170},
                                  {COL_TYPE, host::LV_USER, 20},     {COL_COUNT, host::LV_USER, 50}};

// The row parameters that a swap exchanges.
constexpr host::Int32 kSwappedParams[] = {ROW_ISROOT, ROW_USAGE,   ROW_OBJECT, ROW_INSTANCE,
                                          ROW_UPDATE, ROW_NAME,    ROW_TYPE,   ROW_COUNT};

// A one-level description id with the parameter number and zero type and creator.
host::DescID ParamId(host::Int32 id) { return host::DescID(host::DescLevel{id, 0, 0}); }

}  // namespace

cDlgInstance::cDlgInstance(cMemory* indexTables) : memory(indexTables) { host::SetMousePointer(host::MOUSE_NORMAL); }

// The indexed records are deleted first, then the root record's remaining child links are cut
// before the root row node is freed.
cDlgInstance::~cDlgInstance() {
  index.DeleteAll();
  host::SetMousePointer(host::MOUSE_BUSY);
  rootRecord.UnlinkChildren();
  host::ListNode::Free(rootNode);
}

// Columns are set up only when the dialog resource loaded. The warning area is attached either
// way, but the result still reports whether the resource loaded.
bool cDlgInstance::BuildLayout() {
  if (!GeModalDialog::BuildLayout()) return false;
  const bool loaded = LoadDialogResource(DLG_KELVO_INSTANCE);
  if (loaded) {
    treeView = dynamic_cast<host::TreeViewGadget*>(FindCustomGui(IDC_INSTANCE_TREE, host::CUSTOMGUI_TREEVIEW));
    if (treeView == nullptr) return false;
    host::Container layout;
    for (const ColumnRow& c : kColumns) layout.SetInt32(c.id, c.kind);
    treeView->SetLayout(static_cast<host::Int32>(std::size(kColumns)), layout);
    for (const ColumnRow& c : kColumns) treeView->SetColumnWidth(c.id, c.width);
  }
  warning.LoadImage(kWarningImage);
  AttachUserArea(warning, IDC_INSTANCE_WARNING, host::USERAREA_COREMESSAGE);
  return loaded;
}

bool cDlgInstance::FillGadgets() {
  shown_ = FillRows();
  return shown_;
}

// The root row is allocated once and reused, and its parameters are written again on each call.
// Its count column shows the number of usages.
bool cDlgInstance::FillRows() {
  if (!GeModalDialog::FillGadgets()) return false;
  // Without a tree view there is nothing to fill, and the dialog still opens.
  if (treeView == nullptr) return true;
  if (rootNode == nullptr) {
    rootNode = host::ListNode::Alloc(ID_OBJ_NODE);
    if (rootNode == nullptr) return false;
  }
  SetRowValue(rootNode, ROW_ISROOT, 1);
  for (host::Int32 p : {ROW_OBJECT, ROW_INSTANCE, ROW_UPDATE}) SetRowValue(rootNode, p, STATE_ROOT);
  rootNode->SetParameter(ParamId(ROW_NAME), host::Value(host::String(kRootName)));
  SetRowValue(rootNode, ROW_TYPE, 0);
  SetRowValue(rootNode, ROW_COUNT, memory->usageCount);
  rootRecord.rowNode = rootNode;
  rootRecord.expanded = true;

  for (host::Int32 i = 0; i < memory->usageCount; ++i) {
    const AcObjUsage& usage = memory->usages[i];
    host::ListNode* row = host::ListNode::Alloc(ID_OBJ_NODE);
    if (row == nullptr) return false;
    SetRowValue(row, ROW_ISROOT, 0);
    SetRowValue(row, ROW_USAGE, i);
    SetRowValue(row, ROW_OBJECT, usage.asObjects ? STATE_ON : STATE_OFF);
    SetRowValue(row, ROW_INSTANCE, usage.asInstances ? STATE_ON : STATE_OFF);
    // Encodes two flags in one value from 0 to 3. For example, update on and instances off gives 2
    // * 1 + 0 = 2.
    SetRowValue(row, ROW_UPDATE, 2 * (usage.update ? 1 : 0) + (usage.asInstances ? 1 : 0));
    row->SetParameter(ParamId(ROW_NAME), host::Value(usage.partName));
    SetRowValue(row, ROW_TYPE, usage.classIndex);
    SetRowValue(row, ROW_COUNT, usage.count);
    row->InsertUnderLast(rootNode);
  }

  // The old records are detached first so that MirrorRows can relink them in the current row
  // order.
  rootRecord.UnlinkChildren();
  AcObjIndex fresh;
  if (!MirrorRows(&rootRecord, index, fresh, rootNode)) {
    // Every record mirrored so far is in fresh: deleting them unlinks them from the tree.
    fresh.DeleteAll();
    return false;
  }
  index.TakeOver(fresh);
  if (!treeView->SetRoot(&rootRecord, &TreeFunctions(), nullptr)) return false;
  treeView->Refresh();
  return true;
}

// Walks the rows depth first. The root row gets no record of its own, so its children link
// directly under rootRecord. A row already in oldIndex reuses its record, which moves to newIndex,
// and any other row gets a new record. Linking last keeps the records in row order.
bool cDlgInstance::MirrorRows(AcObjNode* parent, AcObjIndex& oldIndex, AcObjIndex& newIndex,
                              host::ListNode* rowNode) {
  if (RowValue(rowNode, ROW_ISROOT) == 0) {
    AcObjNode* record = nullptr;
    const host::Int64 found = oldIndex.Find(rowNode);
    if (found != AcObjIndex::kNone) {
      record = oldIndex.At(found);
      record->Unlink();
      oldIndex.RemoveAt(found);
    } else {
      record = host::NewObj<AcObjNode>();
      if (record == nullptr) return false;
      record->rowNode = rowNode;
    }
    // Indexed before it is linked: a record that cannot be indexed is never left in the tree.
    if (!newIndex.Append(record)) {
      host::DeleteObj(record);
      return false;
    }
    record->LinkLast(parent->children);
    record->name = RowName(rowNode);
    parent = record;
  }
  // Below a non-root row, parent is now that row's record, so child rows nest under it.
  for (host::ListNode* child = rowNode->GetDown(); child != nullptr; child = child->GetNext()) {
    if (!MirrorRows(parent, oldIndex, newIndex, child)) return false;
  }
  return true;
}

void cDlgInstance::Refresh() {
  if (treeView != nullptr) treeView->Refresh();
}

// Sets each usage's three flags from its row's states. groupCount is added to, not reset: it grows
// by one for every usage kept as objects or as instances.
void cDlgInstance::WriteChoices() {
  if (rootNode == nullptr) return;
  for (host::ListNode* row = rootNode->GetDown(); row != nullptr; row = row->GetNext()) {
    const host::Int32 i = RowValue(row, ROW_USAGE);
    // A row's usage index must name an entry of the list it was made from.
    if (i < 0 || i >= memory->usageCount) continue;
    AcObjUsage& usage = memory->usages[i];
    usage.asObjects = RowValue(row, ROW_OBJECT) == STATE_ON;
    usage.asInstances = RowValue(row, ROW_INSTANCE) == STATE_ON;
    usage.update = RowValue(row, ROW_UPDATE) == STATE_ON;
    if (usage.asObjects || usage.asInstances) memory->groupCount += 1;
  }
}

// The popup's chosen entry arrives as the action value. The handler answers true for every gadget.
bool cDlgInstance::OnGadget(host::Int32 id, const host::Container& message) {
  const host::Int32 action = message.GetInt32(host::DIALOG_ACTION_VALUE);
  switch (id) {
    case host::DIALOG_OK:
    case IDC_INSTANCE_OK:
      WriteChoices();
      Close(true);
      break;
    case host::DIALOG_CANCEL:
    case IDC_INSTANCE_CANCEL: Close(false); break;
    case IDC_INSTANCE_OBJECTS:
    case IDC_INSTANCE_INSTANCES: {
      const host::Int32 param = id == IDC_INSTANCE_OBJECTS ? ROW_OBJECT : ROW_INSTANCE;
      if (action == kPopupAll) CheckAll(param);
      if (action == kPopupNone) UncheckAll(param);
      if (action == kPopupInvert) InvertAll(param);
      break;
    }
    default: break;
  }
  return true;
}

// Objects and instances exclude each other, so checking one column clears the other on every row.
void cDlgInstance::CheckAll(host::Int32 param) {
  const host::Int32 other = param == ROW_OBJECT ? ROW_INSTANCE : ROW_OBJECT;
  for (host::ListNode* row = rootNode != nullptr ? rootNode->GetDown() : nullptr; row != nullptr; row = row->GetNext()) {
    SetRowValue(row, param, STATE_ON);
    SetRowValue(row, other, STATE_OFF);
  }
  Refresh();
}

// Only the named column changes, so a row can end with both columns off.
void cDlgInstance::UncheckAll(host::Int32 param) {
  for (host::ListNode* row = rootNode != nullptr ? rootNode->GetDown() : nullptr; row != nullptr; row = row->GetNext()) {
    SetRowValue(row, param, STATE_OFF);
  }
  Refresh();
}

// Turning a row on clears the other column, and turning it off leaves the other as it is. For
// example, object on with instance off, inverted on instances, gives instance on and object off.
void cDlgInstance::InvertAll(host::Int32 param) {
  const host::Int32 other = param == ROW_OBJECT ? ROW_INSTANCE : ROW_OBJECT;
  for (host::ListNode* row = rootNode != nullptr ? rootNode->GetDown() : nullptr; row != nullptr; row = row->GetNext()) {
    if (RowValue(row, param) == STATE_ON) {
      SetRowValue(row, param, STATE_OFF);
    } else {
      SetRowValue(row, param, STATE_ON);
      SetRowValue(row, other, STATE_OFF);
    }
  }
  Refresh();
}

// Sorting runs only when the first row's record has an owner whose first and last records differ,
// which means more than one record, and when a sort direction is set.
bool cDlgInstance::OnCoreEvent(host::Int32 id, const host::Container& /*message*/) {
  if (id != host::EVMSG_CHANGE_TREE) return true;
  if (rootNode != nullptr && rootNode->GetDown() != nullptr) {
    const host::Int64 found = index.Find(rootNode->GetDown());
    const AcObjNode* first = found != AcObjIndex::kNone ? index.At(found) : nullptr;
    const bool several = first != nullptr && first->owner != nullptr && first->owner->first != first->owner->last;
    if (several && rootRecord.sortDirection != 0) {
      const host::Int32 d = rootRecord.sortDirection;
      switch (rootRecord.sortColumn) {
        case COL_OBJECT: SortRowsByValue(ROW_OBJECT, d); break;
        case COL_INSTANCE: SortRowsByValue(ROW_INSTANCE, d); break;
        case COL_UPDATE: SortRowsByValue(ROW_UPDATE, d); break;
        case COL_TYPE: SortRowsByValue(ROW_TYPE, d); break;
        case COL_COUNT: SortRowsByValue(ROW_COUNT, d); break;
        case COL_NAME: SortRowsByName(d); break;
        default: break;
      }
    }
  }
  Refresh();
  return true;
}

// Only the contents of the rows move. The row nodes stay where they are, and each record keeps its
// row node.
template <typename SwapRule>
void cDlgInstance::SortRows(SwapRule swapNeeded) {
  if (rootNode == nullptr) return;
  std::vector<host::ListNode*> rows;
  for (host::ListNode* row = rootNode->GetDown(); row != nullptr; row = row->GetNext()) rows.push_back(row);
  // The order that passes of neighbour swaps reach: b ends before a exactly where the rule would
  // swap a and b, and rows the rule never swaps keep their order; a stable sort reaches it in
  // n log n comparisons, where the passes took n squared (seconds for thousands of part kinds).
  std::vector<std::size_t> from(rows.size());  // from[i]: the row whose contents go to row i
  std::iota(from.begin(), from.end(), std::size_t{0});
  std::stable_sort(from.begin(), from.end(),
                   [&](std::size_t x, std::size_t y) { return swapNeeded(rows[y], rows[x]); });
  // The contents move along the permutation's cycles, a swap per step: each row's contents move
  // once.
  std::vector<bool> placed(rows.size(), false);
  // Example: from = {2, 0, 1}. Row 0 swaps with row 2, then row 2 swaps with row 1, and the walk
  // ends at row 1 because from[1] is 0. That leaves rows 0, 1 and 2 holding the old contents of
  // rows 2, 0 and 1.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (placed[i]) continue;
    std::size_t j = i;
    while (from[j] != i) {
      SwapRows(rows[j], rows[from[j]]);
      placed[j] = true;
      j = from[j];
    }
    placed[j] = true;
  }
}

// With direction 1, a swap happens when b's value is lower, which gives ascending order. Any other
// direction gives descending order. Equal values are ordered by name in natural ascending order
// whatever the direction.
void cDlgInstance::SortRowsByValue(host::Int32 param, host::Int32 direction) {
  SortRows([&](host::ListNode* a, host::ListNode* b) {
    const host::Int32 va = RowValue(a, param), vb = RowValue(b, param);
    if (va == vb) return RowName(b).Compare(RowName(a), host::STRINGCOMPARE_NATURAL) < 0;
    return direction == 1 ? vb < va : va < vb;
  });
}

// Direction 1 gives natural ascending order. Any other direction gives descending order by plain
// comparison.
void cDlgInstance::SortRowsByName(host::Int32 direction) {
  SortRows([&](host::ListNode* a, host::ListNode* b) {
    const host::String na = RowName(a), nb = RowName(b);
    if (direction == 1) return nb.Compare(na, host::STRINGCOMPARE_NATURAL) < 0;
    return na.Compare(nb) < 0;
  });
}

// Swaps only rows that both have distinct indexed records. A parameter present on just one row is
// copied to the other and also stays where it was. The selection bit and the records' names are
// exchanged as well, so the tree's labels follow the contents.
void cDlgInstance::SwapRows(host::ListNode* a, host::ListNode* b) {
  if (a == nullptr || b == nullptr || a == b) return;
  const host::Int64 ia = index.Find(a);
  const host::Int64 ib = index.Find(b);
  if (ia == AcObjIndex::kNone || ib == AcObjIndex::kNone) return;
  AcObjNode* ra = index.At(ia);
  AcObjNode* rb = index.At(ib);
  if (ra == rb) return;
  for (host::Int32 p : kSwappedParams) {
    host::Value va, vb;
    const bool hasA = a->GetParameter(ParamId(p), va);
    const bool hasB = b->GetParameter(ParamId(p), vb);
    if (hasB) a->SetParameter(ParamId(p), vb);
    if (hasA) b->SetParameter(ParamId(p), va);
  }
  const bool selectedA = a->GetNBit(ROW_SELECTED_BIT);
  const bool selectedB = b->GetNBit(ROW_SELECTED_BIT);
  a->ChangeNBit(ROW_SELECTED_BIT, selectedB ? host::NBITCONTROL::SET : host::NBITCONTROL::CLEAR);
  b->ChangeNBit(ROW_SELECTED_BIT, selectedA ? host::NBITCONTROL::SET : host::NBITCONTROL::CLEAR);
  std::swap(ra->name, rb->name);
}
