#include "import_c4d_Attrib.h"

cAttrib::cAttrib(cLoader* sceneLoader, cSettings* importSettings) : loader(sceneLoader), settings(importSettings) {}

cAttrib::~cAttrib() = default;

host::Int32 cAttrib::Prepare() { return 0; }
