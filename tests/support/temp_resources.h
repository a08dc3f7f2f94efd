// A small "res" folder written by a test (string table, description and dialog resources) and loaded
// into the host, for tests that need a few resources without the plug-in's own folder.
#pragma once
#include <filesystem>
#include <map>
#include <string>

#include "host/host.h"

namespace kelvo_test {

class TempResources {
 public:
  // strings: id -> text (symbols are made up); descriptions and dialogs: resource name -> its JSON text.
  TempResources(const std::map<host::Int32, std::string>& strings,
                const std::map<std::string, std::string>& descriptions = {},
                const std::map<std::string, std::string>& dialogs = {});
  ~TempResources();
  TempResources(const TempResources&) = delete;
  TempResources& operator=(const TempResources&) = delete;

  // Whether the host accepted the folder.
  bool Loaded() const { return loaded_; }

 private:
  std::filesystem::path path_;
  bool loaded_ = false;
};

}  // namespace kelvo_test
