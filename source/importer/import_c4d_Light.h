// cLight: the lights of the scene file, under their group null or inside the object of their
// library-part element. For now it builds none.
#pragma once
#include "host/host.h"

class cAttrib;
class cLoader;
class cSettings;

class cLight {
 public:
  cLight(cLoader* sceneLoader, cAttrib* sceneAttrib, cSettings* importSettings);
  ~cLight();
  cLight(const cLight&) = delete;
  cLight& operator=(const cLight&) = delete;

  // The lights of no instance group; 0 or a result code.
  host::Int32 CreateLights();
  // The lights of one library-part element inside the object built for it; 0 or a result code.
  host::Int32 CreateElementLights(host::Object* parent, host::Int32 elementIndex, bool base,
                                  const host::String& objectName);

  cAttrib* attrib;
  cSettings* settings;
  cLoader* loader;
};
