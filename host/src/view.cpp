/*
 * Gives each document one View, made on first request and kept in a map keyed by document address.
 * An entry resets when its document's alive token expires. PrepareViews marks a document so that
 * it gets a view even when it is not open. DrawViews logs redraw requests, and the lock flag is
 * shared by every view.
 */
#include "host/view.h"

#include <map>
#include <memory>

#include "host/memory.h"
#include "host/testing.h"
#include "internal.h"

namespace host {
namespace {

struct DocViews {
  std::weak_ptr<void> alive;
  std::unique_ptr<View> view;
  bool prepared = false;
};

struct ViewState {
  std::map<const Document*, DocViews> docs;
  bool locked = false;
  Int32 prepareCalls = 0;
  std::vector<test::RedrawRecord> redraws;
};

ViewState& State() {
  static ViewState state;
  return state;
}

// The entry of a live document; a freed document's address may come back for a new one.
DocViews& EntryOf(Document* doc) {
  DocViews& entry = State().docs[doc];
  if (entry.alive.expired()) {
    entry = DocViews{};
    entry.alive = doc->AliveToken();
  }
  return entry;
}

}  // namespace

View::View() { GetDataInstance()->SetInt32(VIEW_KEEP_CAMERA, 0); }

bool View::IsLocked() const { return State().locked; }

void View::SetSceneCamera(Object* camera, bool animate) {
  camera_ = Link(camera);
  cameraAnimated_ = animate;
}

Object* View::GetSceneCamera() const { return static_cast<Object*>(camera_.Get()); }

bool PrepareViews(Document* doc) {
  // The call is counted before the null check, so failed calls count too.
  ++State().prepareCalls;
  if (doc == nullptr) return false;
  EntryOf(doc).prepared = true;
  return true;
}

View* GetActiveView(Document* doc) {
  if (doc == nullptr) return nullptr;
  DocViews& entry = EntryOf(doc);
  // A document that is neither prepared nor open gets no view. Otherwise the same View is returned
  // on every call while the entry lives.
  if (!entry.prepared && !IsDocumentOpen(doc)) return nullptr;
  if (!entry.view) {
    entry.view = std::make_unique<View>();
    entry.view->document_ = Link(doc);
  }
  return entry.view.get();
}

void DrawViews(Int32 drawFlags, View* view) {
  // A null view means the active document's view, which may itself be null and is still logged.
  if (view == nullptr) view = GetActiveView(GetActiveDocument());
  State().redraws.push_back({drawFlags, Link(view)});
}

namespace internal {
void ResetViews() { State() = ViewState{}; }
}  // namespace internal

namespace test {
void LockViews(bool locked) { State().locked = locked; }
Int32 PrepareViewCalls() { return State().prepareCalls; }
const std::vector<RedrawRecord>& Redraws() { return State().redraws; }
}  // namespace test

}  // namespace host
