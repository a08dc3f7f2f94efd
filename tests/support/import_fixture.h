// A test fixture for whole imports: the plug-in started from its built folder as the host starts
// it, its entry registered for the host's plug-in messages, scene files written by the tests'
// writer into files of the test's own, and a shown document to import into.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/testing.h"
#include "plugin_folder.h"
#include "scene_writer.h"
#include "stage_faults.h"
#include "update_endpoint.h"

namespace kelvo_test {

class ImportFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    host::test::Reset();
    UnloadPlugin();
    ClearStageFaults();
    // An import of an unknown file version runs the update check: it stays off the network.
    UseOfflineUpdateEndpoint();
    ASSERT_EQ(StartPlugin(KELVO_PLUGIN_DIR), host::ENTRY_OK);
    host::AddModuleEntry(c4d_main);
    host::test::ClearConsole();
    // Material files go into a folder of this test's own, not the user's. A test that starts
    // over calls SetUp again: the folder of its first start goes first.
    RemoveUserFolder();
    userFolder_ = PathFor("user", "");
    host::test::SetHostFolder(host::HOSTFOLDER_USERDATA, host::FileName(host::String(userFolder_)));
  }

  void TearDown() override {
    ClearStageFaults();
    ClearUpdateEndpoint();
    UnloadPlugin();
    host::test::Reset();
    for (const std::string& path : written_) std::remove(path.c_str());
    RemoveUserFolder();
  }

  // The host's per-user folder during this test (the material files go below it).
  const std::string& UserFolder() const { return userFolder_; }

 private:
  void RemoveUserFolder() {
    if (userFolder_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(userFolder_, ignored);
    userFolder_.clear();
  }

 public:
  // A file of this test's own in the temporary folder, its name ending in stem.suffix.
  std::string PathFor(const std::string& stem, const std::string& suffix = "KELVO") {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string folder = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : folder) {
      if (c == '/' || c == '\\' || c == ' ') c = '_';
    }
    // The process id keeps two test programs that run the same test at once off each other's files.
    const std::string path = ::testing::TempDir() + "kelvo_" + std::to_string(::getpid()) + "_" + folder + "_" +
                             std::to_string(++serial_) + "_" + stem +
                             (suffix.empty() ? "" : "." + suffix);
    written_.push_back(path);
    return path;
  }

  std::string SaveScene(const testscene::SceneDesc& desc, const std::string& stem = "house",
                        const std::string& suffix = "KELVO") {
    const std::string path = PathFor(stem, suffix);
    EXPECT_TRUE(testscene::SaveScene(path, desc));
    return path;
  }

  std::string SaveBytes(const std::vector<uint8_t>& bytes, const std::string& stem, const std::string& suffix) {
    const std::string path = PathFor(stem, suffix);
    EXPECT_TRUE(testscene::SaveBytes(path, bytes));
    return path;
  }

 protected:
  // The file part of a path, as the driver names documents and roots after it.
  static std::string Leaf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }
  static std::string Stem(const std::string& path) {
    const std::string leaf = Leaf(path);
    return leaf.substr(0, leaf.find_last_of('.'));
  }

  // A document the host shows, made active.
  static host::Document* ShownDocument(const std::string& name, const std::string& folder = "") {
    host::Document* doc = host::Document::Alloc();
    doc->SetDocumentName(host::String(name));
    doc->SetDocumentPath(host::FileName(host::String(folder)));
    host::InsertDocument(doc);
    return doc;
  }

  static std::vector<std::string> TopLevelNames(const host::Document* doc) {
    std::vector<std::string> names;
    for (const host::Object* o = doc->GetFirstObject(); o != nullptr; o = o->GetNext()) names.push_back(o->GetName().Utf8());
    return names;
  }

  static bool ConsoleHas(const std::string& line) {
    const auto& lines = host::test::ConsoleLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  static std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const auto& box : host::test::MessageBoxes()) texts.push_back(box.text);
    return texts;
  }

 private:
  std::vector<std::string> written_;
  int serial_ = 0;
  std::string userFolder_;
};

}  // namespace kelvo_test
