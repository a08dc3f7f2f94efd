// The in-house console and string helpers.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "host/host.h"
#include "velmar_Vector.h"

namespace host {
class GeDialog;
}

// Formats into a 2048-byte buffer, drops line feeds, prints one console line.
void ConsolePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ConsolePrintString(const host::String& text);
// The rule line that frames the plug-in's console blocks.
void ConsoleRule();
// One console line framed by rule lines above and below.
void ConsoleBlock(const host::String& text);
void RemoveNewlines(char* text);

// The one splitting rule of the library: cut at every occurrence of the separator, continue one
// character after it, and keep the final rest as the last piece even when it is empty. Works on
// the UTF-8 bytes so that long texts split in linear time. An empty separator cuts nothing. Each
// piece goes to emit, in order, without a list of them; emit answers false to stop (an allocation
// of the caller's failed).
template <typename Emit>
void SplitEach(const host::String& text, const host::String& separator, Emit emit) {
  const std::string& bytes = text.Utf8();
  const std::string& sep = separator.Utf8();
  std::size_t start = 0;
  if (!sep.empty()) {
    const std::size_t step = separator.Left(1).Utf8().size();
    for (std::size_t pos = bytes.find(sep); pos != std::string::npos; pos = bytes.find(sep, start)) {
      if (!emit(host::String(std::string_view(bytes).substr(start, pos - start)))) return;
      start = pos + step;
    }
  }
  emit(host::String(std::string_view(bytes).substr(start)));
}

velmar_Vector<host::String> SplitToStrings(const host::String& text, const host::String& separator);
// Pieces that are not numbers give 0; numbers beyond the int32 range are clamped to it.
velmar_Vector<host::Int32> SplitToInts(const host::String& text, const host::String& separator);
void SplitToArray(const host::String& text, const host::String& separator, host::StringArray& pieces);
void SplitFileName(const host::FileName& path, host::String& name, host::String& suffix);
host::String RemoveWhiteSpace(const host::String& text);

host::Int32 MessageStop(const host::String& text);
host::Int32 MessageWarning(const host::String& text);
host::Int32 MessageInfo(const host::String& text);

// Sets link and shown text of the dialog's hyperlink gadget id; nothing when it has none there.
void SetHyperlink(host::GeDialog* dialog, host::Int32 id, const host::String& text, const host::String& link);
