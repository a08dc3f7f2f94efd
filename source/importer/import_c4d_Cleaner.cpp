#include "import_c4d_Cleaner.h"

#include "import_c4d_Ids.h"

void cCleaner::Reset() { *this = cCleaner(); }

void cCleaner::ClearPrevious(host::Object* /*object*/, bool /*top*/, bool /*undo*/) {}

void cCleaner::RemoveEmptyPolygons(host::Object* /*object*/) {}

void cCleaner::RemoveEmpty(host::Object* /*object*/, bool /*onlyTagged*/, bool /*polygons*/, bool /*undo*/) {}

void cCleaner::StripNewNullTags(host::Object* /*object*/) {}

bool cCommandCleaner::Run(host::Document* /*doc*/) { return true; }

bool RegisterCleaner() {
  constexpr CommandRow row{ID_CLEANER, 19000, "IDS_CLEANERNAME", 19001, "IDS_CLEANERSTATUS", "Kelvo_delnull.tif"};
  return RegisterCommandRow<cCommandCleaner>(row);
}
