#include "host/dialog.h"

#include <deque>

#include "host/testing.h"
#include "host/treeview.h"
#include "internal.h"

namespace host {

CustomGadget* GeDialog::AddCustomGui(Int32 id, Int32 type) {
  std::unique_ptr<CustomGadget> gadget;
  if (type == CUSTOMGUI_HYPERLINK) {
    gadget = std::make_unique<HyperLinkGadget>();
  } else if (type == CUSTOMGUI_TREEVIEW) {
    gadget = std::make_unique<TreeViewGadget>();
  } else {
    gadget = std::make_unique<CustomGadget>(type);
  }
  CustomGadget* made = gadget.get();
  for (auto& [gadgetId, existing] : gadgets_) {
    if (gadgetId == id) {
      existing = std::move(gadget);
      return made;
    }
  }
  gadgets_.emplace_back(id, std::move(gadget));
  return made;
}

CustomGadget* GeDialog::FindCustomGui(Int32 id, Int32 type) const {
  for (const auto& [gadgetId, gadget] : gadgets_) {
    if (gadgetId == id) return gadget->GetType() == type ? gadget.get() : nullptr;
  }
  return nullptr;
}

// ---- Modal dialogs and the scripted user ----

namespace {

struct ModalState {
  std::deque<test::DialogAnswer> answers;
  std::vector<test::DialogRecord> shown;
};

ModalState& Modal() {
  static ModalState state;
  return state;
}

}  // namespace

bool GeDialog::BuildLayout() { return true; }
bool GeDialog::FillGadgets() { return true; }
bool GeDialog::OnCoreEvent(Int32, const Container&) { return true; }
bool GeDialog::OnGadget(Int32, const Container&) { return true; }

bool GeDialog::Close(bool result) {
  if (!open_) return false;
  open_ = false;
  result_ = result;
  return true;
}

bool GeModalDialog::Open(Int32, Int32, Int32, Int32) {
  ModalState& m = Modal();
  result_ = false;
  if (!BuildLayout() || !FillGadgets()) {
    m.shown.push_back({GetTitle().Utf8(), false, false});
    return false;
  }
  open_ = true;
  test::DialogAnswer answer;
  if (!m.answers.empty()) {
    answer = m.answers.front();
    m.answers.pop_front();
  }
  for (const auto& [id, value] : answer.values) {
    if (!open_) break;
    // A tree view takes the user's action itself; the core event that its callbacks post goes
    // to the open dialog, as the host delivers it while the dialog runs.
    if (auto* tree = static_cast<TreeViewGadget*>(FindCustomGui(id, CUSTOMGUI_TREEVIEW))) {
      if (value.GetType() == DA::STRING) tree->UserAction(value.GetString());
      for (Int32 n = internal::TakePendingCoreEvents(EVMSG_CHANGE_TREE); n > 0 && open_; --n) {
        OnCoreEvent(EVMSG_CHANGE_TREE, Container());
      }
      continue;
    }
    SetGadgetValue(id, value);
    Container message;
    message.SetData(DIALOG_ACTION_VALUE, value);
    OnGadget(id, message);
  }
  if (open_) OnGadget(answer.button, Container());
  if (open_) Close(false);  // the user closes what is still open
  m.shown.push_back({GetTitle().Utf8(), true, result_});
  return result_;
}

namespace internal {
void ResetDialogs() { Modal() = ModalState{}; }
}  // namespace internal

namespace test {
void QueueDialogAnswer(const DialogAnswer& answer) { Modal().answers.push_back(answer); }
const std::vector<DialogRecord>& Dialogs() { return Modal().shown; }
}  // namespace test

}  // namespace host
