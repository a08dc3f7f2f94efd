// The in-house console and string helpers.
#pragma once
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
