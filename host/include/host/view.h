// The editor views of a document. A document that the host shows (one in its list) has an
// active view; a document that is not shown gets one when a plug-in prepares it for view access.
#pragma once
#include <vector>

#include "host/document.h"

namespace host {

constexpr Int32 Dview = 110061;
constexpr Int32 DRAWFLAGS_FORCEFULLREDRAW = 0x8000;

class View : public Node {
 public:
  View() = default;
  Int32 GetType() const override { return Dview; }
  Document* GetDocument() const { return static_cast<Document*>(document_.Get()); }
  // The host's test on a view: true while the view is locked (the user holds it on its own
  // camera and image), when plug-ins leave it alone.
  bool IsLocked() const;

 private:
  friend View* GetActiveView(Document* doc);
  friend bool PrepareViews(Document* doc);
  Link document_;
};

// Gives the document its views, so that view access works for it; false without a document.
bool PrepareViews(Document* doc);
// The document's active view; nullptr for no document, or one that is neither shown nor prepared.
View* GetActiveView(Document* doc);
// Redraws the view (all views of the active document when view is nullptr) with the draw flags.
void DrawViews(Int32 drawFlags, View* view = nullptr);

namespace test {

// Every view answers the view test with locked.
void LockViews(bool locked);
// Documents prepared for view access, one entry per call.
Int32 PrepareViewCalls();
struct RedrawRecord {
  Int32 flags;
  Link view;
};
const std::vector<RedrawRecord>& Redraws();

}  // namespace test

}  // namespace host
