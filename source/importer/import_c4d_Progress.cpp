/*
 * Polls the keyboard for Escape and, after logging it, asks the user to confirm stopping; and
 * turns done over total into a clamped percentage for the status bar.
 */
#include "import_c4d_Progress.h"

#include <limits>

#include "host/host.h"
#include "kelvo_symbols.h"
#include "velmar_Console.h"

bool UserCancelled() {
  host::Container event;
  if (!host::GetInputEvent(host::INPUT_DEVICE_KEYBOARD, event)) return false;
  if (event.GetInt32(host::INPUT_CHANNEL) != host::KEY_ESC) return false;

  ConsoleBlock(host::String("CANCELED"));
  const host::Int32 answer =
      host::MessageDialog(host::GetResString(IDS_ASKCANCEL), host::GEMB::YESNO | host::GEMB::ICONQUESTION);
  if (answer != host::GEMB_R::V_YES) return false;
  host::EventAdd(host::EVENT::NONE);
  return true;
}

void ShowProgress(host::Int32 done, host::Int32 total) {
  if (total <= 0) return;
  double percent = static_cast<double>(done) / static_cast<double>(total) * 100.0;
  // Keeps the conversion defined for a done far beyond the total.
  constexpr double kLow = std::numeric_limits<host::Int32>::min();
  constexpr double kHigh = std::numeric_limits<host::Int32>::max();
  // Example: done 3 of total 12 gives 25; done near the Int32 maximum over total 1 gives about
  // 2e11, which is clamped to the Int32 maximum.
  if (percent < kLow) percent = kLow;
  if (percent > kHigh) percent = kHigh;
  host::StatusSetBar(static_cast<host::Int32>(percent));
}
