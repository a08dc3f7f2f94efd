// The row node of the instance dialog's tree.
#pragma once
#include "host/host.h"
#include "import_c4d_Register.h"

class cObjectNode : public host::NodeData {};

bool RegisterObjNode();
