/*
 * Console output, string splitting and message-box helpers over the host's API. ConsolePrint
 * formats into a fixed buffer, strips line feeds and writes one line to every audience. The rule
 * and block helpers frame text with separator lines. The three Split functions share SplitEach and
 * differ only in where each piece goes: a vector, clamped ints, or a reset host array.
 */
#include "velmar_Console.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "host/dialog.h"

namespace {

constexpr std::size_t kConsoleBufferSize = 2048;

host::Int32 ToInt32Clamped(const host::String& piece) {
  // Parsing stops at the first non-digit, so "12abc" gives 12 and "abc" gives 0; "3000000000"
  // exceeds int32 and is clamped to 2147483647.
  const long long value = std::strtoll(piece.Utf8().c_str(), nullptr, 10);
  if (value > std::numeric_limits<host::Int32>::max()) return std::numeric_limits<host::Int32>::max();
  if (value < std::numeric_limits<host::Int32>::min()) return std::numeric_limits<host::Int32>::min();
  return static_cast<host::Int32>(value);
}

bool IsWhiteSpaceByte(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

void ConsolePrint(const char* format, ...) {
  char buffer[kConsoleBufferSize];
  // Stays empty when format is null or formatting fails, so an empty line is still written.
  buffer[0] = '\0';
  if (format != nullptr) {
    va_list args;
    va_start(args, format);
    // The bounded formatter cuts longer output to the buffer's size less its terminator.
    if (std::vsnprintf(buffer, sizeof buffer, format, args) < 0) buffer[0] = '\0';
    va_end(args);
  }
  // Only '\n' is dropped; a '\r' stays in the line.
  RemoveNewlines(buffer);
  host::ConsoleWrite(host::String::FromUtf8(buffer, static_cast<host::Int64>(std::strlen(buffer))),
                     host::CONSOLE_AUDIENCE_ALL, host::CONSOLE_META_DEFAULT);
}

void ConsolePrintString(const host::String& text) {
  host::ConsoleWrite(text, host::CONSOLE_AUDIENCE_ALL, host::CONSOLE_META_DEFAULT);
}

void ConsoleRule() { ConsolePrintString(host::String("=====================================")); }

void ConsoleBlock(const host::String& text) {
  ConsoleRule();
  ConsolePrintString(text);
  ConsoleRule();
}

void RemoveNewlines(char* text) {
  if (text == nullptr) return;
  char* out = text;
  for (const char* in = text; *in != '\0'; ++in) {
    // Compacts in place: out never gets ahead of in, so "a\nb" becomes "ab" without a second
    // buffer.
    if (*in != '\n') *out++ = *in;
  }
  *out = '\0';
}

velmar_Vector<host::String> SplitToStrings(const host::String& text, const host::String& separator) {
  velmar_Vector<host::String> pieces;
  // A failed Add returns false and stops the split; the pieces added so far are kept.
  SplitEach(text, separator, [&](const host::String& piece) { return pieces.Add(piece); });
  return pieces;
}

velmar_Vector<host::Int32> SplitToInts(const host::String& text, const host::String& separator) {
  velmar_Vector<host::Int32> numbers;
  SplitEach(text, separator, [&](const host::String& piece) { return numbers.Add(ToInt32Clamped(piece)); });
  return numbers;
}

void SplitToArray(const host::String& text, const host::String& separator, host::StringArray& pieces) {
  // Reset first, so pieces from an earlier call do not stay in front of the new ones.
  pieces.Reset();
  SplitEach(text, separator, [&](const host::String& piece) {
    pieces.Append(piece);
    return true;
  });
}

void SplitFileName(const host::FileName& path, host::String& name, host::String& suffix) {
  suffix = path.GetSuffix();
  host::FileName bare = path;
  bare.ClearSuffix();
  name = bare.GetFile().GetString();
}

host::String RemoveWhiteSpace(const host::String& text) {
  // White space is ASCII only, and no byte of a multi-byte UTF-8 character is ASCII.
  std::string kept;
  // The result is never longer than the input, so one reservation covers it.
  kept.reserve(text.Utf8().size());
  for (const char c : text.Utf8()) {
    if (!IsWhiteSpaceByte(c)) kept.push_back(c);
  }
  return host::String(std::move(kept));
}

host::Int32 MessageStop(const host::String& text) {
  return host::MessageDialog(text, host::GEMB::OK | host::GEMB::ICONSTOP);
}

host::Int32 MessageWarning(const host::String& text) {
  return host::MessageDialog(text, host::GEMB::OK | host::GEMB::ICONEXCLAMATION);
}

host::Int32 MessageInfo(const host::String& text) {
  return host::MessageDialog(text, host::GEMB::OK | host::GEMB::ICONASTERISK);
}

void SetHyperlink(host::GeDialog* dialog, host::Int32 id, const host::String& text, const host::String& link) {
  if (dialog == nullptr) return;
  // The cast yields null when the gadget found under id is not a hyperlink, and the call then does
  // nothing.
  auto* gadget = dynamic_cast<host::HyperLinkGadget*>(dialog->FindCustomGui(id, host::CUSTOMGUI_HYPERLINK));
  if (gadget == nullptr) return;
  gadget->SetLinkString(link, text);
}
