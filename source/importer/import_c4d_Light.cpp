#include "import_c4d_Light.h"

cLight::cLight(cLoader* sceneLoader, cAttrib* sceneAttrib, cSettings* importSettings)
    : attrib(sceneAttrib), settings(importSettings), loader(sceneLoader) {}

cLight::~cLight() = default;

host::Int32 cLight::CreateLights() { return 0; }

host::Int32 cLight::CreateElementLights(host::Object* /*parent*/, host::Int32 /*elementIndex*/, bool /*base*/,
                                        const host::String& /*objectName*/) {
  return 0;
}
