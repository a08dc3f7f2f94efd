#include "import_c4d_Camera.h"

cCamera::cCamera(cLoader* sceneLoader, cAttrib* sceneAttrib, cSettings* importSettings)
    : attrib(sceneAttrib), settings(importSettings), loader(sceneLoader) {}

cCamera::~cCamera() = default;

host::Int32 cCamera::CreateCameras() { return 0; }
