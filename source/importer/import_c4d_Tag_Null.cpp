#include "import_c4d_Tag_Null.h"

#include "import_c4d_Ids.h"
#include "import_c4d_TagRegister.h"

host::Int32 cTagNewNullPlugin::Evaluate(host::Tag* /*tag*/, host::Document* /*doc*/, host::Object* /*object*/) {
  return 0;
}

bool RegisterNewNullTag() {
  // The info word hides the tag from the user.
  return RegisterTagRow({ID_NEWNULL_TAG, IDS_TAG_NEWNULL, 0x30000000, "tnewnulltag", nullptr},
                        AllocNodeData<cTagNewNullPlugin>);
}
