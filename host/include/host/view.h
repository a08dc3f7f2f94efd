// The editor views of a document. A document that the host shows (one in its list) has an
// active view; a document that is not shown gets one when a plug-in prepares it for view access.
#pragma once
#include <vector>

#include "host/document.h"

namespace host {

constexpr Int32 Dview = 110061;
constexpr Int32 DRAWFLAGS_FORCEFULLREDRAW = 0x8000;
// A view's parameter that holds it on the camera it has: 0 (the default) lets the scene's
// cameras take it over.
constexpr Int32 VIEW_KEEP_CAMERA = 1018;

class View : public Node {
 public:
  View();
  Int32 GetType() const override { return Dview; }
  Document* GetDocument() const { return static_cast<Document*>(document_.Get()); }
  // The host's test on a view: true while the view is locked (the user holds it on its own
  // camera and image), when plug-ins leave it alone.
  bool IsLocked() const;
  // The camera object the view looks through; nullptr for the view's own camera or when that
  // object is gone. Animate records a change that the host would animate.
  void SetSceneCamera(Object* camera, bool animate = false);
  Object* GetSceneCamera() const;
  bool SceneCameraAnimated() const { return cameraAnimated_; }

 private:
  friend View* GetActiveView(Document* doc);
  friend bool PrepareViews(Document* doc);
  Link document_;
  Link camera_;
  bool cameraAnimated_ = false;
};

// Gives the document its views, so that view access works for it; false without a document.
bool PrepareViews(Document* doc);
// The document's active view; nullptr for no document, or one that is neither shown nor prepared.
View* GetActiveView(Document* doc);
// Redraws the view (all views of the active document when view is nullptr) with the draw flags.
void DrawViews(Int32 drawFlags, View* view = nullptr);

}  // namespace host
