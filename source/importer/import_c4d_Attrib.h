// cAttrib: the scene service that every builder of one import shares (named nulls, layers,
// marker tags, materials and texture tags). For now only the driver's entry point exists.
#pragma once
#include "host/host.h"

class cLoader;
class cSettings;

class cAttrib {
 public:
  cAttrib(cLoader* sceneLoader, cSettings* importSettings);
  ~cAttrib();
  cAttrib(const cAttrib&) = delete;
  cAttrib& operator=(const cAttrib&) = delete;

  // Texture folder and material mode of the import; 0 or a result code.
  host::Int32 Prepare();

  cLoader* loader;
  cSettings* settings;
  host::Int32 materialMode = 1;
  host::FileName documentFolder;
  bool textureFolderChecked = false;
  bool textureFolderExists = false;
  bool grassTagAvailable = false;
};
