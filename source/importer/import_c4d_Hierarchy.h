// cHierarchy: the object tree under the import root, the library-part copies and instances, and
// the start of the optimise pass. For now its passes build nothing.
#pragma once
#include "host/host.h"

class cAttrib;
class cLight;
class cLoader;
class cMemory;
class cSettings;
struct cPolygonStats;

class cHierarchy {
 public:
  cHierarchy(cLoader* sceneLoader, cSettings* importSettings, cAttrib* sceneAttrib, cMemory* indexTables,
             cPolygonStats* importStats, cLight* lightBuilder);
  ~cHierarchy();
  cHierarchy(const cHierarchy&) = delete;
  cHierarchy& operator=(const cHierarchy&) = delete;

  // The objects pass; 0 or a result code.
  host::Int32 CreateObjects();
  // The instances pass; 0 or a result code.
  host::Int32 CreateInstances();
  // The optimise pass over the polygon objects under root; total is the progress total.
  host::Int32 Optimize(host::Object* root, host::Int32 total);

  cLoader* loader;
  cMemory* memory;
  cAttrib* attrib;
  cSettings* settings;
  cPolygonStats* stats;
  cLight* light;
};
