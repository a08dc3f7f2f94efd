#include "import_c4d_Hierarchy.h"

cHierarchy::cHierarchy(cLoader* sceneLoader, cSettings* importSettings, cAttrib* sceneAttrib, cMemory* indexTables,
                       cPolygonStats* importStats, cLight* lightBuilder)
    : loader(sceneLoader),
      memory(indexTables),
      attrib(sceneAttrib),
      settings(importSettings),
      stats(importStats),
      light(lightBuilder) {}

cHierarchy::~cHierarchy() = default;

host::Int32 cHierarchy::CreateObjects() { return 0; }

host::Int32 cHierarchy::CreateInstances() { return 0; }

host::Int32 cHierarchy::Optimize(host::Object* /*root*/, host::Int32 /*total*/) { return 0; }
