/*
 * Inserts objects at the top of a document and records each insertion (object name and both flags)
 * in a function-local log that tests read and the internal reset clears.
 */
#include "host/insert.h"

#include "host/testing.h"
#include "internal.h"

namespace host {
namespace {

std::vector<test::TopLevelInsertRecord>& Log() {
  static std::vector<test::TopLevelInsertRecord> log;
  return log;
}

}  // namespace

bool InsertTopLevel(Document* doc, Object* object, bool flag1, bool flag2) {
  // A null document or object is refused without a log entry.
  if (doc == nullptr || object == nullptr) return false;
  doc->InsertObject(object, nullptr, nullptr);
  Log().push_back({object->GetName().Utf8(), flag1, flag2});
  return true;
}

namespace internal {
void ResetInserts() { Log().clear(); }
}  // namespace internal

namespace test {
const std::vector<TopLevelInsertRecord>& TopLevelInserts() { return Log(); }
}  // namespace test

}  // namespace host
