// The host's user-facing services: console, status bar, mouse pointer, timer, message boxes,
// keyboard state and events. Tests drive and read them through host/testing.h.
#pragma once
#include "host/container.h"
#include "host/string.h"

namespace host {

void ConsoleWrite(const String& line, Int32 audience = CONSOLE_AUDIENCE_ALL, Int32 meta = CONSOLE_META_DEFAULT);

void StatusSetText(const String& text);
void StatusSetBar(Int32 percent);
void StatusClear();
void StatusNetClear();  // the host's second status reset

void SetMousePointer(Int32 pointer);

Int32 GetTimer();  // milliseconds

// A modal message box; returns the answer (GEMB_R values).
Int32 MessageDialog(const String& text, Int32 flags);

// The current input event of a device ('keyb' 0x6B657962 for the keyboard) into result;
// false when there is none. The key pressed goes under the channel key 0x69706361.
constexpr Int32 INPUT_DEVICE_KEYBOARD = 0x6B657962;
constexpr Int32 INPUT_CHANNEL = 0x69706361;
constexpr Int32 KEY_ESC = 0xF11B;
bool GetInputEvent(Int32 device, Container& result);

// The general update event.
void EventAdd(EVENT flags = EVENT::NONE);

// The host's kind.
VERSIONTYPE GetVersionType();

}  // namespace host
