#include "import_c4d_Light.h"

#include "import_XmlMap.h"
#include "import_XmlValue.h"
#include "import_c4d_Settings.h"
#include "kelvo_symbols.h"

cLight::cLight(cLoader* sceneLoader, cAttrib* sceneAttrib, cSettings* importSettings)
    : attrib(sceneAttrib), settings(importSettings), loader(sceneLoader) {
  const double scale = settings != nullptr ? settings->fileScale : 1.0;
  if (!map.Make(scale)) return;
  const host::FileName textureFolder = settings != nullptr ? settings->textureFolder : host::FileName();
  valueConverter.Make(map.get(), scale, textureFolder);
}

// The converter refers to the tables: it goes first.
cLight::~cLight() {
  valueConverter.Reset();
  map.Reset();
}

host::Int32 cLight::CreateLights() {
  // Without its tables or converter the builder lacks a helper, as a member without its own does.
  if (map == nullptr || valueConverter == nullptr) return IDS_ERR_MEMORY;
  return 0;
}

host::Int32 cLight::CreateElementLights(host::Object* /*parent*/, host::Int32 /*elementIndex*/, bool /*base*/,
                                        const host::String& /*objectName*/) {
  return 0;
}
