#include "import_c4d_ObjNode.h"

#include "import_c4d_Ids.h"

bool RegisterObjNode() {
  return host::RegisterNodePlugin(ID_OBJ_NODE, "Kelvo AcObject Node", 0x40000000, AllocNodeData<cObjectNode>,
                                  nullptr, 0);
}
