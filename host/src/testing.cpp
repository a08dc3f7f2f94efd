#include "host/testing.h"

#include <atomic>

#include "internal.h"

namespace host::test {
namespace {
std::atomic<bool> g_recording{true};  // core events may be added from any thread
}  // namespace

void SetRecording(bool on) { g_recording = on; }
bool Recording() { return g_recording; }

void Reset() {
  g_recording = true;
  // Documents go first: their nodes may refer to plug-ins, resources and icons.
  internal::ResetThreads();
  internal::ResetDocuments();
  internal::ResetViews();
  internal::ResetUndo();
  internal::ResetNodeMessages();
  internal::ResetInserts();
  internal::ResetModeling();
  internal::ResetLights();
  internal::ResetEvents();
  internal::ResetFileDialogs();
  internal::ResetDialogs();
  internal::ResetFiles();
  internal::ResetSystem();
  internal::ResetFolders();
  internal::ResetMenus();
  internal::ResetPlugins();
  internal::ResetIcons();
  internal::ResetResources();
  internal::ResetWorld();
  internal::ResetUi();
  internal::ResetMemory();
}

}  // namespace host::test
