// The host program: loading, starting and unloading the plug-in modules of a folder.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "standin_run.h"

namespace {

namespace fs = std::filesystem;

using kelvo_test::Has;
using kelvo_test::ProgramRun;
using kelvo_test::Standin;

// The first file ending in .so that directory iteration yields in the built plug-in folder; an
// empty path if there is none.
fs::path PluginModule() {
  for (const auto& entry : fs::directory_iterator(KELVO_PLUGIN_DIR)) {
    if (entry.path().extension() == ".so") return entry.path();
  }
  return {};
}

class StandinProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // One folder per process and test, so parallel runs do not meet; remove_all clears what an
    // earlier run left.
    dir_ = fs::temp_directory_path() / ("kelvo-standin-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "plugins");
    // Only the path is set; its folder is not created here, and the first test expects the program
    // to create the file.
    prefs_ = (dir_ / "prefs" / "prefs.json").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A command line naming the plug-in folder and the preferences file; extra arguments follow a
  // space only when given.
  std::string Args(const std::string& plugins, const std::string& more = "") const {
    return "--plugins " + plugins + " --prefs " + prefs_ + (more.empty() ? "" : " " + more);
  }
  // A plug-in folder with a copy of the module and, when asked, of the resources.
  void CopyPlugin(const std::string& name, bool withResources) {
    const fs::path folder = dir_ / "plugins" / name;
    fs::create_directories(folder);
    // The module keeps its file name inside the new plug-in folder.
    fs::copy_file(PluginModule(), folder / PluginModule().filename());
    // Resources are copied recursively; without them the module loads but fails to start.
    if (withResources) fs::copy(fs::path(KELVO_PLUGIN_DIR) / "res", folder / "res", fs::copy_options::recursive);
  }

  fs::path dir_;
  std::string prefs_;
};

TEST_F(StandinProgram, StartsThePluginBuildsItsMenuAndSavesPreferences) {
  // The parent of the built plug-in folder serves as the plug-in folder, so the built plug-in is
  // the one found.
  const ProgramRun run = Standin(Args(fs::path(KELVO_PLUGIN_DIR).parent_path().string()));
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(Has(run, "standin: KELVO_import: version 10100")) << run.output;
  EXPECT_TRUE(Has(run, "! Kelvo importer for Cinema4D v2.60")) << run.output;
  EXPECT_TRUE(Has(run, "! Kelvo use enhanced menus")) << run.output;
  EXPECT_TRUE(fs::exists(prefs_));
}

TEST_F(StandinProgram, AnotherHostKindStartsWithoutBanner) {
  // Version type 11 leaves out the banner line but still prints the menu line.
  const ProgramRun run = Standin(Args(fs::path(KELVO_PLUGIN_DIR).parent_path().string(), "--version-type 11"));
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_FALSE(Has(run, "! Kelvo importer for Cinema4D v2.60")) << run.output;
  EXPECT_TRUE(Has(run, "! Kelvo use enhanced menus")) << run.output;
}

TEST_F(StandinProgram, FoldersWithoutAWorkingPluginFail) {
  struct Case {
    const char* what;
    bool module, resources, garbage;
    const char* line;
  };
  // Each case expects exit code 1 and the named line in the output.
  const Case cases[] = {
      {"no plug-in at all", false, false, false, "no plug-in modules"},
      {"a module without its resources", true, false, false, "start failed"},
      {"a file that is no library", false, false, true, "cannot load"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The plug-in folder is rebuilt empty for each case, so nothing carries over from the case
    // before.
    fs::remove_all(dir_ / "plugins");
    fs::create_directories(dir_ / "plugins");
    if (c.module) CopyPlugin("broken", c.resources);
    if (c.garbage) {
      fs::create_directories(dir_ / "plugins" / "junk");
      std::ofstream(dir_ / "plugins" / "junk" / "junk.so") << "not a library";
    }
    const ProgramRun run = Standin(Args((dir_ / "plugins").string()));
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_TRUE(Has(run, c.line)) << run.output;
  }
}

// One module that cannot load does not keep a good one from starting.
TEST_F(StandinProgram, AGoodPluginStartsBesideABrokenOne) {
  // A file that is no library, in a folder of its own beside a working plug-in.
  fs::create_directories(dir_ / "plugins" / "aaa_junk");
  std::ofstream(dir_ / "plugins" / "aaa_junk" / "junk.so") << "not a library";
  CopyPlugin("zzz_good", true);
  const ProgramRun run = Standin(Args((dir_ / "plugins").string()));
  // Exit code 0 and the "cannot load" line together show the failure is reported while the good
  // plug-in still starts.
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(Has(run, "cannot load")) << run.output;
  EXPECT_TRUE(Has(run, "! Kelvo importer for Cinema4D v2.60")) << run.output;
}

TEST_F(StandinProgram, BadArgumentsAreRefused) {
  // A flag without its value, a non-number version type, an unknown flag and a stray word all give
  // exit code 2 and the usage line.
  for (const char* args : {"--plugins", "--version-type x", "--colour red", "no-such-verb"}) {
    SCOPED_TRACE(args);
    const ProgramRun run = Standin(std::string("--prefs ") + prefs_ + " " + args);
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_TRUE(Has(run, "usage: standin")) << run.output;
  }
}

}  // namespace
