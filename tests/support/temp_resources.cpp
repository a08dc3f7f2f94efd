/*
 * Writes a throw-away resource folder under the system temp directory and hands it to the host in
 * the constructor, then deletes it in the destructor.
 */
#include "temp_resources.h"

#include <atomic>
#include <fstream>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace kelvo_test {

TempResources::TempResources(const std::map<host::Int32, std::string>& strings,
                             const std::map<std::string, std::string>& descriptions,
                             const std::map<std::string, std::string>& dialogs) {
  // The process id and a shared counter give every instance its own folder, even across parallel
  // test processes.
  static std::atomic<int> counter{0};
  path_ = std::filesystem::temp_directory_path() /
          ("kelvo-res-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // Clears a folder left by an earlier run under the same name.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_ / "strings_en-US");
  std::filesystem::create_directories(path_ / "description");

  nlohmann::json table = nlohmann::json::object();
  for (const auto& [id, text] : strings) {
    // Each string id becomes a key whose entry holds a made-up symbol and the text.
    table[std::to_string(id)] = {{"symbol", "IDS_TEST_" + std::to_string(id)}, {"text", text}};
  }
  std::ofstream(path_ / "strings_en-US" / "strings.json") << table.dump(1);
  for (const auto& [name, json] : descriptions) std::ofstream(path_ / "description" / (name + ".json")) << json;
  // The dialogs folder exists only when dialogs are given.
  if (!dialogs.empty()) std::filesystem::create_directories(path_ / "dialogs");
  for (const auto& [name, json] : dialogs) std::ofstream(path_ / "dialogs" / (name + ".json")) << json;

  loaded_ = host::InitResources(host::FileName(host::String(path_.string())));
}

TempResources::~TempResources() {
  std::error_code ignored;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace kelvo_test
