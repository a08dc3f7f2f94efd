/*
 * Keeps console lines, status-bar changes, mouse pointers, message boxes and events in one
 * process-wide UiState instead of showing anything. The test functions read that record or seed it
 * with message answers, key presses, a timer value and the version type. Display calls append to
 * logs, while MessageDialog, GetInputEvent and GetTimer consume what tests queued or set. ResetUi
 * swaps in a fresh UiState, which also drops the echo callbacks.
 */
#include "host/ui.h"

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "host/testing.h"
#include "internal.h"

namespace host {
namespace {

struct UiState {
  std::vector<std::string> console;
  std::function<void(const std::string&)> consoleEcho;
  std::vector<std::string> statusLog;
  std::string statusText;
  // The value -1 means no progress bar; StatusClear and StatusNetClear put it back.
  Int32 statusBar = -1;
  std::function<void(const std::string&)> statusEcho;
  std::vector<Int32> pointers;
  Int32 timer = 0;
  Int32 timerStep = 0;
  bool realTimer = false;
  // Answers queued by tests, which MessageDialog uses in first-in first-out order.
  std::deque<Int32> answers;
  std::vector<test::MessageBoxRecord> boxes;
  std::deque<Int32> keys;
  std::vector<Int32> events;
  VERSIONTYPE versionType = VERSIONTYPE::CINEMA4D;
};

UiState& Ui() {
  static UiState state;
  return state;
}

void LogStatus(std::string entry) {
  UiState& ui = Ui();
  ui.statusLog.push_back(std::move(entry));
  // The echo sees the stored copy, after it has been logged.
  if (ui.statusEcho) ui.statusEcho(ui.statusLog.back());
}

Int32 RealMilliseconds() {
  using Clock = std::chrono::steady_clock;
  // Time is measured from the first call, so that call returns 0 or close to it.
  static const Clock::time_point start = Clock::now();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  // Masking keeps the result non-negative, and it wraps to 0 after 2^31 ms, about 24.8 days.
  return static_cast<Int32>(ms & 0x7FFFFFFF);
}

Int32 DefaultAnswer(Int32 flags) {
  // The low four bits choose the buttons. Yes/no boxes default to No, and every other kind
  // defaults to OK.
  const Int32 buttons = flags & 15;
  if (buttons == GEMB::YESNO || buttons == GEMB::YESNOCANCEL) return GEMB_R::V_NO;
  return GEMB_R::V_OK;
}

}  // namespace

void ConsoleWrite(const String& line, Int32 /*audience*/, Int32 /*meta*/) {
  UiState& ui = Ui();
  ui.console.push_back(line.Utf8());
  if (ui.consoleEcho) ui.consoleEcho(ui.console.back());
}

void StatusSetText(const String& text) {
  Ui().statusText = text.Utf8();
  LogStatus("text:" + text.Utf8());
}

void StatusSetBar(Int32 percent) {
  Ui().statusBar = percent;
  LogStatus("bar:" + std::to_string(percent));
}

void StatusClear() {
  Ui().statusText.clear();
  Ui().statusBar = -1;
  LogStatus("clear");
}

void StatusNetClear() {
  Ui().statusText.clear();
  Ui().statusBar = -1;
  LogStatus("netclear");
}

void SetMousePointer(Int32 pointer) { Ui().pointers.push_back(pointer); }

Int32 GetTimer() {
  UiState& ui = Ui();
  if (ui.realTimer) return RealMilliseconds();
  const Int32 now = ui.timer;
  // With the timer at 100 and a step of 10, successive calls return 100, 110 and 120.
  ui.timer += ui.timerStep;
  return now;
}

Int32 MessageDialog(const String& text, Int32 flags) {
  UiState& ui = Ui();
  Int32 answer = DefaultAnswer(flags);
  // A queued answer overrides the default. Either way, the box and the answer given are recorded.
  if (!ui.answers.empty()) {
    answer = ui.answers.front();
    ui.answers.pop_front();
  }
  ui.boxes.push_back(test::MessageBoxRecord{text.Utf8(), flags, answer});
  return answer;
}

bool GetInputEvent(Int32 device, Container& result) {
  UiState& ui = Ui();
  // Only the keyboard has queued input, and each call takes one key.
  if (device != INPUT_DEVICE_KEYBOARD || ui.keys.empty()) return false;
  result.SetInt32(INPUT_CHANNEL, ui.keys.front());
  ui.keys.pop_front();
  return true;
}

void EventAdd(EVENT flags) {
  // While recording is off, events are dropped rather than held back.
  if (test::Recording()) Ui().events.push_back(static_cast<Int32>(flags));
}

VERSIONTYPE GetVersionType() { return Ui().versionType; }

namespace internal {
void ResetUi() { Ui() = UiState{}; }
}  // namespace internal

namespace test {

const std::vector<std::string>& ConsoleLines() { return Ui().console; }
void ClearConsole() { Ui().console.clear(); }
void SetConsoleEcho(std::function<void(const std::string&)> echo) { Ui().consoleEcho = std::move(echo); }

const std::vector<std::string>& StatusLog() { return Ui().statusLog; }
const std::string& StatusText() { return Ui().statusText; }
Int32 StatusBar() { return Ui().statusBar; }
void SetStatusEcho(std::function<void(const std::string&)> echo) { Ui().statusEcho = std::move(echo); }

const std::vector<Int32>& MousePointerLog() { return Ui().pointers; }

void SetTimer(Int32 milliseconds) { Ui().timer = milliseconds; }
void AdvanceTimer(Int32 milliseconds) { Ui().timer += milliseconds; }
void SetTimerStep(Int32 milliseconds) { Ui().timerStep = milliseconds; }
void UseRealTimer(bool on) { Ui().realTimer = on; }

void QueueMessageAnswer(Int32 answer) { Ui().answers.push_back(answer); }
const std::vector<MessageBoxRecord>& MessageBoxes() { return Ui().boxes; }

void PressKey(Int32 key) { Ui().keys.push_back(key); }

const std::vector<Int32>& Events() { return Ui().events; }

void SetVersionType(VERSIONTYPE type) { Ui().versionType = type; }

}  // namespace test

}  // namespace host
