/*
 * Registers a marker tag type whose Evaluate does nothing and answers 0, taking its name,
 * description and icon from one table row.
 */
#include "import_c4d_Tag_NoUpdate.h"

#include "import_c4d_Ids.h"
#include "import_c4d_TagRegister.h"

host::Int32 cTagUpdatePlugin::Evaluate(host::Tag* /*tag*/, host::Document* /*doc*/, host::Object* /*object*/) {
  return 0;
}

bool RegisterUpdateTag() {
  return RegisterTagRow({ID_UPDATE_TAG, IDS_TAG_UPDATE, 1, "tupdatetag", "Kelvo_noupdate.tif"},
                        AllocNodeData<cTagUpdatePlugin>);
}
