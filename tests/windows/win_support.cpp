/*
 * Stands in for the plug-in's console and plug-in folder in the Windows test program: every
 * printed line is appended to a list the tests read and clear, and GetPluginFolder returns
 * whatever folder the tests last set.
 */
#include "win_support.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "import_c4d_Plugin.h"
#include "velmar_Console.h"

namespace {

host::FileName gPluginFolder;
std::vector<std::string> gLines;

// As the plug-in's console does: 2048 bytes at most, line feeds dropped.
constexpr size_t kLineBytes = 2048;

}  // namespace

namespace winsupport {

void SetPluginFolder(const host::FileName& folder) { gPluginFolder = folder; }
const std::vector<std::string>& ConsoleLines() { return gLines; }
void ClearConsole() { gLines.clear(); }

}  // namespace winsupport

const host::FileName& GetPluginFolder() { return gPluginFolder; }

// Compacts the text in place, dropping CR and LF, so a message ending in a line feed is recorded
// as one line.
void RemoveNewlines(char* text) {
  char* out = text;
  for (const char* in = text; *in != '\0'; ++in) {
    if (*in != '\n' && *in != '\r') *out++ = *in;
  }
  *out = '\0';
}

void ConsolePrint(const char* format, ...) {
  char buffer[kLineBytes];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  RemoveNewlines(buffer);
  gLines.emplace_back(buffer);
}

void ConsolePrintString(const host::String& text) { gLines.push_back(text.Utf8()); }
