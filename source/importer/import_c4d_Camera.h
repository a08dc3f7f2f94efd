// cCamera: the cameras of the scene file under the import root. For now it builds none.
#pragma once
#include "host/host.h"

class cAttrib;
class cLoader;
class cSettings;

class cCamera {
 public:
  cCamera(cLoader* sceneLoader, cAttrib* sceneAttrib, cSettings* importSettings);
  ~cCamera();
  cCamera(const cCamera&) = delete;
  cCamera& operator=(const cCamera&) = delete;

  // 0 or a result code.
  host::Int32 CreateCameras();

  cAttrib* attrib;
  cSettings* settings;
  cLoader* loader;
};
