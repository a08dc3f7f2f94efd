/*
 * Node messages are accepted for any non-null node; while tests record, each accepted message's
 * id, node type, link and whether data came with it is logged.
 */
#include "host/message.h"

#include "host/document.h"
#include "host/testing.h"
#include "internal.h"

namespace host {
namespace {

std::vector<test::NodeMessageRecord>& Log() {
  static std::vector<test::NodeMessageRecord> log;
  return log;
}

}  // namespace

// A null node returns false and is never logged.
bool SendNodeMessage(Node* node, Int32 id, void* data) {
  if (node == nullptr) return false;
  if (test::Recording()) Log().push_back({id, node->GetType(), Link(node), data != nullptr});
  return true;
}

namespace internal {
void ResetNodeMessages() { Log().clear(); }
}  // namespace internal

namespace test {
const std::vector<NodeMessageRecord>& NodeMessages() { return Log(); }
}  // namespace test

}  // namespace host
