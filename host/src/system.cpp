/*
 * Keeps every non-empty URL given to OpenHtml, as UTF-8, in a process-wide log instead of opening
 * anything. Tests read that log, and ResetSystem empties it.
 */
#include "host/system.h"

#include <string>
#include <vector>

#include "host/testing.h"
#include "internal.h"

namespace host {
namespace {

std::vector<std::string>& BrowserLog() {
  static std::vector<std::string> log;
  return log;
}

}  // namespace

bool OpenHtml(const String& url) {
  if (url.IsEmpty()) return false;
  BrowserLog().push_back(url.Utf8());
  return true;
}

namespace internal {
void ResetSystem() { BrowserLog().clear(); }
}  // namespace internal

namespace test {
const std::vector<std::string>& BrowserRequests() { return BrowserLog(); }
}  // namespace test

}  // namespace host
