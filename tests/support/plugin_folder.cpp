/*
 * Drives the plug-in's entry function c4d_main with the host's actions and can copy a built
 * plug-in folder into a fresh temporary one that tests may strip. Start runs init, then the
 * resource message, then start. Unloading sends end actions until the plug-in's folder reads
 * empty.
 */
#include "plugin_folder.h"

#include <atomic>
#include <cstdint>
#include <unistd.h>

#include "import_c4d_OpenHelp.h"
#include "import_c4d_Plugin.h"

namespace kelvo_test {

TempPluginFolder::TempPluginFolder(const std::filesystem::path& source) {
  // The counter and the process id give each holder in a process its own folder, e.g.
  // kelvo-plugin-<pid>-0, then -1.
  static std::atomic<int> counter{0};
  path_ = std::filesystem::temp_directory_path() /
          ("kelvo-plugin-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // A leftover folder of the same name is cleared first, so the copy meets no existing files.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
  std::filesystem::copy(source / "res", path_ / "res", std::filesystem::copy_options::recursive);
  // The manual is optional: without it the copy holds only res.
  if (std::filesystem::exists(source / kManualFile)) std::filesystem::copy(source / kManualFile, path_ / kManualFile);
}

TempPluginFolder::~TempPluginFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempPluginFolder::RemoveResource(const std::string& leaf) {
  std::filesystem::remove_all(leaf.empty() ? path_ / "res" : path_ / "res" / leaf);
}

void TempPluginFolder::RemoveFile(const std::string& leaf) { std::filesystem::remove(path_ / leaf); }

host::Int32 InitPlugin(const std::string& folder, host::Int32 apiNumber) {
  host::EntryInfo info;
  info.apiNumber = apiNumber;
  info.pluginFolder = folder.c_str();
  info.functions = host::GetHostFunctions();
  return c4d_main(host::ENTRY_INIT, &info, nullptr, nullptr);
}

host::Int32 SendPluginMessage(host::Int32 id, void* data) {
  // The message id travels in the first pointer argument, widened through intptr_t.
  return c4d_main(host::ENTRY_MESSAGE, reinterpret_cast<void*>(static_cast<std::intptr_t>(id)), data, nullptr);
}

host::Int32 StartPlugin(const std::string& folder) {
  const host::Int32 init = InitPlugin(folder);
  // A refused init skips the resource message and the start, and its own code is returned.
  if (init != host::ENTRY_OK) return init;
  SendPluginMessage(host::MSG_INIT_RESOURCE, nullptr);
  return c4d_main(host::ENTRY_START, nullptr, nullptr, nullptr);
}

// The cap of 64 bounds the loop even if the folder never reads empty.
void UnloadPlugin() {
  // Each end answers one init; the last one releases the folder.
  for (int i = 0; i < 64 && !GetPluginFolder().IsEmpty(); ++i) c4d_main(host::ENTRY_END, nullptr, nullptr, nullptr);
}

}  // namespace kelvo_test
