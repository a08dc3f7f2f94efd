// cCamera: the cameras of the scene file under the import root: one group null, a null per camera
// set, and for every camera record a host camera aimed at a target null by a target tag. The
// camera named "ACCamera_0" also becomes the camera of the host's active view.
#pragma once
#include "host/host.h"
#include "kelvo_symbols.h"

class cAttrib;
class cLoader;
class cSettings;

// Result codes (string ids): IDS_ERR_CAMERASGROUP the cameras' group null, IDS_ERR_GROUPNULL a
// camera-set null, IDS_ERR_CAMERAOBJECT a camera object, IDS_ERR_MISSINGTEXT the group's name
// string is empty, IDS_ERR_TARGETNULL a target null, IDS_ERR_TARGETTAG a target tag, IDS_CANCELLED.

class cCamera {
 public:
  cCamera(cLoader* sceneLoader, cAttrib* sceneAttrib, cSettings* importSettings);
  ~cCamera();
  cCamera(const cCamera&) = delete;
  cCamera& operator=(const cCamera&) = delete;

  // Every camera record, from the last to the first; 0 or a result code. A failure leaves what
  // was built in the document.
  host::Int32 CreateCameras();
  // One record under the group (or under its camera-set null); 0 or a result code.
  host::Int32 CreateCamera(host::Object* group, host::Int32 index);
  // Places the camera, inserts it as the parent's first child and aims it at the target;
  // 0 or IDS_ERR_TARGETTAG (the camera then stays in the document without its tag).
  host::Int32 PlaceCamera(host::Object* camera, host::Object* parent, host::Object* target, host::Int32 index);

  cAttrib* attrib;
  cSettings* settings;
  cLoader* loader;

 private:
  host::String CameraName(host::Int32 index) const;
  // The camera becomes the scene camera of the active document's active view, unless the view is
  // locked or holds on to its own camera.
  static void MakeViewCamera(host::Object* camera);
};

// The focal length that shows the view angle (radians) across an aperture of width 36; fallback
// when the angle gives no usable lens (not between 0 and half a turn, or no finite positive length).
double CameraFocalLength(double viewAngle, double fallback);
