// Parameters of nodes by description id.
#include "host/document.h"

namespace host {

bool Node::SetParameter(const DescID& id, const Value& value, DESCFLAGS_SET /*flags*/) {
  data_.SetData(id.GetId(), value);
  return true;
}

bool Node::GetParameter(const DescID& id, Value& value, DESCFLAGS_GET /*flags*/) const {
  const Value* stored = data_.GetData(id.GetId());
  if (stored == nullptr) return false;
  value = *stored;
  return true;
}

}  // namespace host
