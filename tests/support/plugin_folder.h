// Loading the plug-in in tests the way the host does, from the built plug-in folder or from a
// temporary copy whose resources a test may remove.
#pragma once
#include <filesystem>
#include <string>

#include "host/host.h"

namespace kelvo_test {

// A temporary plug-in folder holding a copy of the "res" folder of source and of the manual beside
// it; removed with the holder.
class TempPluginFolder {
 public:
  explicit TempPluginFolder(const std::filesystem::path& source);
  ~TempPluginFolder();
  TempPluginFolder(const TempPluginFolder&) = delete;
  TempPluginFolder& operator=(const TempPluginFolder&) = delete;

  std::string Path() const { return path_.string(); }
  // Deletes res/<leaf> (or the whole "res" folder for an empty leaf).
  void RemoveResource(const std::string& leaf);
  // Deletes <leaf> from the folder itself.
  void RemoveFile(const std::string& leaf);

 private:
  std::filesystem::path path_;
};

// The host's load sequence: init with the folder, the resource message, start. Answers the
// start action's result, or the init action's when it refused.
host::Int32 StartPlugin(const std::string& folder);
host::Int32 InitPlugin(const std::string& folder, host::Int32 apiNumber = host::HOST_API_NUMBER);
// Sends plug-in message id through the entry function.
host::Int32 SendPluginMessage(host::Int32 id, void* data);
// Answers every outstanding init with an end, so the next test starts unloaded.
void UnloadPlugin();

}  // namespace kelvo_test
