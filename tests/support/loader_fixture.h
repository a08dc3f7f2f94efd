// A test fixture that writes a scene file with the tests' writer, opens it as the import driver
// does and hands it to a fresh cLoader.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "host/testing.h"
#include "import_c4d_Loader.h"
#include "import_c4d_Settings.h"
#include "scene_writer.h"

namespace kelvo_test {

class SceneFileTest : public ::testing::Test {
 protected:
  void SetUp() override { host::test::Reset(); }

  void TearDown() override {
    loader.reset();
    file.Close();
    for (const auto& entry : written_) std::remove(entry.second.c_str());
  }

  // A file name of this test and process alone, so tests running side by side (also from other
  // build folders) never share a file.
  std::string PathFor(const std::string& suffix) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
      if (c == '/' || c == '\\' || c == ' ') c = '_';
    }
    return ::testing::TempDir() + "kelvo_" + name + "_" + std::to_string(static_cast<long>(getpid())) + "_" +
           std::to_string(++serial_) + "." + suffix;
  }

  // Writes the bytes, opens them for reading and builds a fresh loader over the open file.
  cLoader& OpenBytes(const std::vector<uint8_t>& bytes, const std::string& suffix = "KELVO") {
    loader.reset();
    file.Close();
    // One file per suffix and test, rewritten for each open.
    std::string path;
    for (const auto& [known, name] : written_) {
      if (known == suffix) path = name;
    }
    if (path.empty()) {
      path = PathFor(suffix);
      written_.emplace_back(suffix, path);
    }
    EXPECT_TRUE(testscene::SaveBytes(path, bytes));
    settings.sceneFile = host::FileName(host::String(path));
    EXPECT_TRUE(file.Open(settings.sceneFile, host::FILEOPEN::READ, host::BYTEORDER::V_INTEL));
    loader = std::make_unique<cLoader>(&file, settings);
    return *loader;
  }

  cLoader& Open(const testscene::SceneDesc& desc, const testscene::Damage& damage = {}) {
    return OpenBytes(testscene::WriteScene(desc, damage));
  }

  // The driver's order: ReadInfo, then ReadScene; the first code that is not 0.
  host::Int32 Load(const testscene::SceneDesc& desc, const testscene::Damage& damage = {}) {
    Open(desc, damage);
    return LoadOpened();
  }
  host::Int32 LoadOpened() {
    const host::Int32 info = loader->ReadInfo();
    if (info != 0) return info;
    return loader->ReadScene();
  }

  // True when the console holds a line that contains every one of the parts.
  static bool ConsoleHas(const std::vector<std::string>& parts) {
    for (const std::string& line : host::test::ConsoleLines()) {
      bool all = true;
      for (const std::string& part : parts) all = all && line.find(part) != std::string::npos;
      if (all) return true;
    }
    return false;
  }
  static int ConsoleCount(const std::string& part) {
    int n = 0;
    for (const std::string& line : host::test::ConsoleLines()) n += line.find(part) != std::string::npos ? 1 : 0;
    return n;
  }

  cSettings settings;
  host::File file;
  std::unique_ptr<cLoader> loader;

 private:
  std::vector<std::pair<std::string, std::string>> written_;  // suffix, path
  int serial_ = 0;
};

}  // namespace kelvo_test
