// cLight: the lights of the scene file, under their group null or inside the object of their
// library-part element. For now it builds none. It owns the mapping tables and the value
// converter of the import, one of each for all lights, built when it is constructed: with the
// scale and texture folder that the settings hold at that moment, which is before the options
// dialog (so 1.0 and "tex").
#pragma once
#include "host/host.h"
#include "velmar_Owned.h"

class cAttrib;
class cLoader;
class cSettings;
class cXmlMap;
class cXmlValue;

class cLight {
 public:
  // Builds the mapping tables (which print their banner) and the converter; when either cannot be
  // allocated it stays empty and CreateLights answers IDS_ERR_MEMORY. Entries that the tables fail
  // to file are left out after their console line; the import goes on without them.
  cLight(cLoader* sceneLoader, cAttrib* sceneAttrib, cSettings* importSettings);
  ~cLight();
  cLight(const cLight&) = delete;
  cLight& operator=(const cLight&) = delete;

  // The lights of no instance group; 0 or a result code (IDS_ERR_MEMORY without tables or converter).
  host::Int32 CreateLights();
  // The lights of one library-part element inside the object built for it; 0 or a result code.
  host::Int32 CreateElementLights(host::Object* parent, host::Int32 elementIndex, bool base,
                                  const host::String& objectName);

  cAttrib* attrib;
  cSettings* settings;
  cLoader* loader;
  velmar_Owned<cXmlMap> map;
  velmar_Owned<cXmlValue> valueConverter;
};
