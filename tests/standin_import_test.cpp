// The host program's import and open verbs on generated scene files: its console, its exit code,
// the answers file of the scripted user and the JSON picture of the documents.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "sample_building.h"
#include "scene_writer.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// An exitCode of -1 means either the pipe could not be opened or the program did not exit
// normally.
struct ProgramRun {
  int exitCode = -1;
  std::string output;  // stdout and stderr together
};

// Runs the built program through the shell with stderr merged into stdout, so console text and
// error messages arrive in one string. fgets reads at most 4095 bytes at a time; a longer line
// arrives in several pieces, which are appended in order.
ProgramRun Standin(const std::string& args) {
  ProgramRun run;
  const std::string command = std::string(KELVO_STANDIN) + " " + args + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 4096> buffer{};
  while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) run.output += buffer.data();
  const int status = ::pclose(pipe);
  // WEXITSTATUS is meaningful only after a normal exit, so a program stopped by a signal reports
  // -1.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

bool Has(const ProgramRun& run, const std::string& text) { return run.output.find(text) != std::string::npos; }

class StandinImport : public ::testing::Test {
 protected:
  // The directory name carries the process id and the test name, so concurrent runs and separate
  // tests each get their own folder. Removing it first discards anything left by an earlier run.
  // The scene is a one-storey, one-bay sample building saved as villa.KELVO.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("kelvo-standin-import-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    scene_ = (dir_ / "villa.KELVO").string();
    testscene::BuildingOptions small;
    small.storeys = 1;
    small.bays = 1;
    ASSERT_TRUE(testscene::SaveScene(scene_, testscene::SampleBuilding(small)));
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Keeps the preferences file inside the test directory and points the program at the parent of
  // the plugin directory.
  std::string Args(const std::string& more) const {
    return "--plugins " + fs::path(KELVO_PLUGIN_DIR).parent_path().string() + " --prefs " +
           (dir_ / "prefs.json").string() + " " + more;
  }
  std::string Write(const std::string& leaf, const std::string& text) const {
    const fs::path path = dir_ / leaf;
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the program is started.
    std::ofstream(path) << text;
    return path.string();
  }
  // Json::parse throws if the program wrote no file or wrote invalid JSON, which fails the test.
  Json ReadJson(const std::string& leaf) const {
    std::ifstream in(dir_ / leaf);
    return Json::parse(in);
  }

  fs::path dir_;
  std::string scene_;
};

// A piped run must show no carriage-return progress line. The JSON must hold one active document
// named after the file stem, with one root object whose first tag stores the file name. It must
// also hold at least three undo entries.
TEST_F(StandinImport, ImportShowsTheConsoleAndWritesTheDocument) {
  const std::string json = (dir_ / "out.json").string();
  const ProgramRun run = Standin(Args("--json " + json + " import " + scene_));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(Has(run, "File Opened from Plugins Menu")) << run.output;
  EXPECT_TRUE(Has(run, "Binary file version: 2.50"));
  EXPECT_TRUE(Has(run, "Total Run Time:"));
  EXPECT_FALSE(Has(run, "\r")) << "no progress line when the output is no terminal";

  const Json picture = ReadJson("out.json");
  ASSERT_EQ(picture["documents"].size(), 1u);
  const Json& doc = picture["documents"][0];
  EXPECT_EQ(doc["name"], "villa");
  EXPECT_EQ(doc["active"], true);
  ASSERT_EQ(doc["objects"].size(), 1u);
  const Json& root = doc["objects"][0];
  EXPECT_EQ(root["type"], 5140);
  EXPECT_EQ(root["name"], "villa");
  ASSERT_GE(root["tags"].size(), 1u);
  EXPECT_EQ(root["tags"][0]["type"], 1027290);
  EXPECT_EQ(root["tags"][0]["values"]["30106"], "villa.KELVO");
  ASSERT_GE(doc["undo"].size(), 3u);
  EXPECT_EQ(doc["undo"][0]["type"], 44);
  EXPECT_EQ(doc["undo"][0]["name"], "villa");
}

// Open also has to end with exactly one document, the loaded one.
TEST_F(StandinImport, OpenHandsOverAndClosesTheLoadingDocument) {
  const std::string json = (dir_ / "open.json").string();
  const ProgramRun run = Standin(Args("--json " + json + " open " + scene_));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(Has(run, "File Opened from File Menu: " + scene_)) << run.output;
  EXPECT_TRUE(Has(run, "Total Run Time:"));
  const Json picture = ReadJson("open.json");
  ASSERT_EQ(picture["documents"].size(), 1u) << picture.dump(1);
  EXPECT_EQ(picture["documents"][0]["objects"][0]["name"], "villa");
}

// A file that is not a scene exits with 1 for both import and open, and a missing file exits with
// 1 as well.
TEST_F(StandinImport, FailuresExitWithTheMessageText) {
  const std::string notScene = Write("notes.KELVO", "shopping list");
  ProgramRun run = Standin(Args("import " + notScene));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(Has(run, "standin: import failed: The file is not a Kelvo scene file.")) << run.output;

  run = Standin(Args("open " + notScene));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(Has(run, "standin: import failed: The file is not a Kelvo scene file.")) << run.output;

  run = Standin(Args("open " + (dir_ / "absent.KELVO").string()));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(Has(run, "standin: cannot open")) << run.output;
}

// A cancelled dialog exits with 1, and an OK with a gadget value and a "yes" message exits with 0.
// Each malformed answers file exits with 2 before anything is imported. bad.json is overwritten on
// each pass.
TEST_F(StandinImport, TheAnswersFileScriptsTheUser) {
  const std::string cancel = Write("cancel.json", R"({"dialogs": [{"button": "cancel"}]})");
  ProgramRun run = Standin(Args("--answers " + cancel + " import " + scene_));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(Has(run, "standin: import failed: The import was cancelled.")) << run.output;

  const std::string ok = Write("ok.json", R"({"dialogs": [{"button": "ok", "values": [{"gadget": 12104, "value": false}]}],
                                              "messages": ["yes"]})");
  run = Standin(Args("--answers " + ok + " import " + scene_));
  EXPECT_EQ(run.exitCode, 0) << run.output;

  const struct {
    const char* text;
    const char* complaint;
  } bad[] = {
      {"not json", "is not JSON"},
      {R"({"dialogs": [{"button": "maybe"}]})", "a dialog button"},
      {R"({"dialogs": [{"values": [{"gadget": 1}]}]})", "a dialog value needs"},
      {R"({"messages": ["perhaps"]})", "a message answer"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.text);
    run = Standin(Args("--answers " + Write("bad.json", b.text) + " import " + scene_));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(Has(run, b.complaint)) << run.output;
    EXPECT_FALSE(Has(run, "File Opened from Plugins Menu")) << "nothing runs on a bad answers file";
  }
}

// A usage error exits with 2, as a bad answers file does, and is kept apart from import failures,
// which exit with 1.
TEST_F(StandinImport, AVerbWithoutItsFileIsRefused) {
  const ProgramRun run = Standin(Args("import"));
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(Has(run, "import takes one scene file")) << run.output;
}

}  // namespace
