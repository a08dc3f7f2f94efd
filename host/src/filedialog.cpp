/*
 * Answers file dialogs from a queue of choices that tests fill, and records every dialog shown
 * with its title, type, mode, forced suffix and the chosen path.
 */
#include "host/filedialog.h"

#include <deque>

#include "host/testing.h"
#include "internal.h"

namespace host {
namespace {

struct DialogState {
  std::deque<FileName> choices;
  std::vector<test::FileDialogRecord> shown;
};

DialogState& State() {
  static DialogState state;
  return state;
}

}  // namespace

// Takes queued choices in order. With none queued or an empty choice, it returns false and leaves
// name unchanged, but the dialog is still recorded.
bool FileSelect(FileName& name, FILESELECTTYPE type, FILESELECT mode, const String& title,
                const String& forcedSuffix) {
  DialogState& s = State();
  FileName chosen;
  if (!s.choices.empty()) {
    chosen = s.choices.front();
    s.choices.pop_front();
  }
  s.shown.push_back({title.Utf8(), type, mode, forcedSuffix.Utf8(), chosen.Native()});
  if (chosen.IsEmpty()) return false;
  name = chosen;
  return true;
}

namespace internal {
void ResetFileDialogs() { State() = DialogState{}; }
}  // namespace internal

namespace test {
void QueueFileChoice(const FileName& name) { State().choices.push_back(name); }
const std::vector<FileDialogRecord>& FileDialogs() { return State().shown; }
}  // namespace test

}  // namespace host
