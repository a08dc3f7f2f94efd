// The host's preferences folder (made per test, private, removed again; or chosen by a test) and
// the web-browser requests that the stand-in host records instead of starting a browser.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "host/host.h"
#include "host/testing.h"

namespace {

namespace fs = std::filesystem;

class HostSystem : public ::testing::Test {
 protected:
  void SetUp() override { host::test::Reset(); }
  void TearDown() override { host::test::Reset(); }
};

TEST_F(HostSystem, ThePreferencesFolderIsMadePrivateAndRemovedOnReset) {
  const host::FileName folder = host::GetHostFolder(host::HOSTFOLDER_PREFS);
  ASSERT_FALSE(folder.IsEmpty());
  EXPECT_EQ(host::GetHostFolder(host::HOSTFOLDER_PREFS), folder);  // the same folder for the whole test
  struct stat info{};
  ASSERT_EQ(::lstat(folder.Native().c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  // A file left in it goes with the folder.
  host::File file;
  ASSERT_TRUE(file.Create(folder + host::String("left.ini")));
  ASSERT_TRUE(file.Close());
  host::test::Reset();
  EXPECT_FALSE(fs::exists(folder.Native()));
  EXPECT_NE(host::GetHostFolder(host::HOSTFOLDER_PREFS), folder);
}

TEST_F(HostSystem, AChosenPreferencesFolderIsUsedAndLeftInPlace) {
  const fs::path chosen = fs::path(::testing::TempDir()) / (std::string("kelvo-prefs-") + std::to_string(::getpid()));
  fs::create_directories(chosen);
  host::test::SetHostFolder(host::HOSTFOLDER_PREFS, host::FileName(chosen.string().c_str()));
  EXPECT_EQ(host::GetHostFolder(host::HOSTFOLDER_PREFS).Native(), chosen.string());
  host::test::Reset();
  EXPECT_TRUE(fs::exists(chosen));
  EXPECT_NE(host::GetHostFolder(host::HOSTFOLDER_PREFS).Native(), chosen.string());
  fs::remove_all(chosen);
}

TEST_F(HostSystem, UnknownFolderIdsHaveNoFolder) {
  EXPECT_TRUE(host::GetHostFolder(0).IsEmpty());
  EXPECT_TRUE(host::GetHostFolder(2).IsEmpty());
}

TEST_F(HostSystem, BrowserRequestsAreRecordedInOrderAndNeverStarted) {
  EXPECT_TRUE(host::OpenHtml(host::String("https://a.example/")));
  EXPECT_FALSE(host::OpenHtml(host::String()));
  EXPECT_TRUE(host::OpenHtml(host::String("https://b.example/")));
  EXPECT_EQ(host::test::BrowserRequests(), (std::vector<std::string>{"https://a.example/", "https://b.example/"}));
  host::test::Reset();
  EXPECT_TRUE(host::test::BrowserRequests().empty());
}

}  // namespace
