// Description ids: how parameters of a node are addressed by the host's get- and set-parameter calls.
#pragma once
#include "host/types.h"

namespace host {

// One level of a description id: the parameter id, its data type and its creator (0 for either
// means "any"; this host does not check them).
struct DescLevel {
  Int32 id = 0;
  Int32 dtype = 0;
  Int32 creator = 0;
};

// A one-level description id, as every parameter of this host's nodes is addressed.
class DescID {
 public:
  DescID() = default;
  DescID(Int32 id) : level_{id, 0, 0} {}             // NOLINT(google-explicit-constructor)
  DescID(const DescLevel& level) : level_(level) {}  // NOLINT(google-explicit-constructor)
  const DescLevel& operator[](Int32 /*depth*/) const { return level_; }
  Int32 GetDepth() const { return 1; }
  Int32 GetId() const { return level_.id; }

 private:
  DescLevel level_;
};

enum class DESCFLAGS_SET : Int32 { NONE = 0 };
enum class DESCFLAGS_GET : Int32 { NONE = 0 };

}  // namespace host
