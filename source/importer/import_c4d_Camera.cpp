#include "import_c4d_Camera.h"

#include <cmath>
#include <numbers>

#include "host/view.h"
#include "import_c4d_Attrib.h"
#include "import_c4d_Loader.h"
#include "import_c4d_Progress.h"
#include "import_c4d_Settings.h"

namespace {

constexpr double kApertureWidth = 36.0;

}  // namespace

double CameraFocalLength(double viewAngle, double fallback) {
  // An angle of 0 would divide by zero; half a turn or more (or a negative angle) gives no lens.
  if (!std::isfinite(viewAngle) || viewAngle <= 0.0 || viewAngle >= std::numbers::pi) return fallback;
  const double focal = kApertureWidth / (2.0 * std::tan(viewAngle / 2.0));
  return std::isfinite(focal) && focal > 0.0 ? focal : fallback;
}

cCamera::cCamera(cLoader* sceneLoader, cAttrib* sceneAttrib, cSettings* importSettings)
    : attrib(sceneAttrib), settings(importSettings), loader(sceneLoader) {}

cCamera::~cCamera() = default;

host::Int32 cCamera::CreateCameras() {
  if (!settings->cameras || loader->cameraRead <= 0) return 0;
  host::StatusSetText(host::GetResString(IDS_STATUS_CAMERAS));
  const host::String groupName = host::GetResString(IDS_NAME_CAMERAS);
  if (groupName.IsEmpty()) return IDS_ERR_MISSINGTEXT;
  host::Object* group = attrib->CreateNull(groupName, settings->importRoot);
  if (group == nullptr) return IDS_ERR_CAMERASGROUP;
  // A protected group keeps every camera of the earlier import as it is.
  if (attrib->HasUpdateTag(group)) return 0;
  // Without its sort tag the group's cameras would lose their record order to the Sorter.
  if (const host::Int32 code = attrib->AddSortTag(group, /*value=*/true); code != 0) return code;

  const host::Int32 total = loader->cameraRead;
  for (host::Int32 i = 0; i < total; ++i) {
    // Built from the last record to the first: with every object inserted as the first child,
    // the cameras end up in record order.
    if (const host::Int32 code = CreateCamera(group, total - 1 - i); code != 0) return code;
    if (UserCancelled()) return IDS_CANCELLED;
    ShowProgress(i, total);
  }
  host::StatusClear();
  return 0;
}

host::String cCamera::CameraName(host::Int32 index) const {
  const AcCamera& record = loader->cameras[index];
  if (loader->version >= SCENE_VERSION_220 && record.number != 0) {
    return record.name + settings->nameJoiner + host::String::FromInt(record.number);
  }
  return record.name;
}

host::Int32 cCamera::CreateCamera(host::Object* group, host::Int32 index) {
  const AcCamera& record = loader->cameras[index];
  host::Object* parent = group;
  if (record.cameraSet >= 0) {
    if (record.cameraSet >= loader->cameraSetRead || loader->cameraSets == nullptr) return IDS_ERR_GROUPNULL;
    parent = attrib->FindOrCreateNull(loader->cameraSets[record.cameraSet], group);
    if (parent == nullptr) return IDS_ERR_GROUPNULL;
    // A protected set keeps its cameras from the earlier import.
    if (attrib->HasUpdateTag(parent)) return 0;
  }

  const host::String name = CameraName(index);
  // A camera of this name that the user protected stands for this one, aiming where the user left
  // it: a second camera of the name is not built beside it.
  if (attrib->TakeProtectedObject(host::Ocamera, name, parent) != nullptr) return 0;
  host::Object* camera = host::Object::Alloc(host::Ocamera);
  if (camera == nullptr) return IDS_ERR_CAMERAOBJECT;
  camera->SetName(name);

  const double target[3] = {record.target.x, record.target.y, record.target.z};
  host::Object* targetNull =
      attrib->CreateNullAt(name + settings->nameJoiner + host::GetResString(IDS_NAME_TARGET), parent, target);
  if (targetNull == nullptr) {
    // The camera is in no tree yet, so nothing else would ever free it.
    host::Object::Free(camera);
    return IDS_ERR_TARGETNULL;
  }

  if (const host::Int32 code = PlaceCamera(camera, parent, targetNull, index); code != 0) return code;
  if (record.name == host::String("ACCamera_0")) MakeViewCamera(camera);
  return 0;
}

host::Int32 cCamera::PlaceCamera(host::Object* camera, host::Object* parent, host::Object* target,
                                 host::Int32 index) {
  const AcCamera& record = loader->cameras[index];
  host::Vector position = record.position;
  if (settings->moveToOrigin) {
    position.x -= loader->centre.x;
    position.y -= loader->centre.y;
    position.z -= loader->centre.z;
  }
  camera->SetRelPos(position);
  camera->SetRelRot(host::Vector{0.0, 0.0, -record.roll});

  host::Container* data = camera->GetDataInstance();
  data->SetInt32(host::CAMERA_PROJECTION, 0);
  // A view angle that gives no lens keeps the camera's own focal length.
  data->SetFloat(host::CAMERA_FOCAL_LENGTH,
                 CameraFocalLength(record.viewAngle, data->GetFloat(host::CAMERA_FOCAL_LENGTH)));
  data->SetFloat(host::CAMERA_APERTURE, kApertureWidth);

  camera->InsertUnder(parent);  // as the parent's first child, in the parent's document
  host::EventAdd();

  host::Tag* tag = camera->MakeTag(host::Ttargetexpression, nullptr);
  if (tag == nullptr) return IDS_ERR_TARGETTAG;
  tag->GetDataInstance()->SetLink(host::TARGETTAG_LINK, target);
  return 0;
}

void cCamera::MakeViewCamera(host::Object* camera) {
  host::View* view = host::GetActiveView(host::GetActiveDocument());
  if (view == nullptr || view->IsLocked()) return;
  host::Value keep;
  if (!view->GetParameter(host::DescID(host::VIEW_KEEP_CAMERA), keep)) return;
  if (keep.GetType() == host::DA::INT32 && keep.GetInt32() == 0) view->SetSceneCamera(camera, /*animate=*/false);
}
