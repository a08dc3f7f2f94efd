// cDlgInstance: the instance dialog, in which the user chooses per library part between copies,
// instances and the update of an existing instance source. One row per usage entry of cMemory in
// the tree view (rows are host list nodes of the row node type; the tree view walks their mirror
// records); OK writes the rows' states into the usage entries and counts the chosen ones.
#pragma once
#include "host/dialog.h"
#include "host/host.h"
#include "host/treeview.h"
#include "import_c4d_DlgHeader.h"
#include "import_c4d_ObjNode.h"

class cMemory;

class cDlgInstance : public host::GeModalDialog {
 public:
  // The normal mouse pointer while the dialog exists, busy again afterwards.
  explicit cDlgInstance(cMemory* indexTables);
  ~cDlgInstance() override;
  cDlgInstance(const cDlgInstance&) = delete;
  cDlgInstance& operator=(const cDlgInstance&) = delete;

  bool BuildLayout() override;
  bool FillGadgets() override;
  // Whether the dialog was shown to the user: a dialog that could not be built or filled (no
  // memory) closes as a cancel does, but the user chose nothing.
  bool Shown() const { return shown_; }
  bool OnCoreEvent(host::Int32 id, const host::Container& message) override;
  bool OnGadget(host::Int32 id, const host::Container& message) override;

  // The popups' actions on every row, for the object (ROW_OBJECT) or instance (ROW_INSTANCE) column.
  void CheckAll(host::Int32 param);
  void UncheckAll(host::Int32 param);
  void InvertAll(host::Int32 param);
  // Sorts of the rows' contents, once per click; equal values are ordered by name.
  void SortRowsByValue(host::Int32 param, host::Int32 direction);
  void SortRowsByName(host::Int32 direction);
  // Exchanges the contents of two rows (parameters, selection, the records' names).
  void SwapRows(host::ListNode* a, host::ListNode* b);
  // Mirrors rowNode and every row below it under parent: records of oldIndex are reused (and
  // leave it), new ones are made; every record mirrored is in newIndex before it is linked.
  bool MirrorRows(AcObjNode* parent, AcObjIndex& oldIndex, AcObjIndex& newIndex, host::ListNode* rowNode);

  cMemory* memory;
  host::TreeViewGadget* treeView = nullptr;  // not owned
  LogoBmp warning;                           // the warning image beside the tree
  host::ListNode* rootNode = nullptr;        // owned, with every row under it
  AcObjNode rootRecord;
  AcObjIndex index;

 private:
  bool FillRows();
  void Refresh();
  void WriteChoices();
  // Sorts the rows' contents into the order that passes of neighbour swaps by the rule reach
  // (swapNeeded(a, b): b goes before a).
  template <typename SwapRule>
  void SortRows(SwapRule swapNeeded);

  bool shown_ = false;
};
