// The update check: the version file's reader, the strict version and link checks, and the whole
// check against a loopback HTTPS server with a throw-away authority (no network is used): every
// result's box or dialog, every way the download can fail, the local file's life, the command and
// the import driver's check after a file of an unknown version.
#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/testing.h"
#include "import_c4d_Ids.h"
#include "import_c4d_IniReader.h"
#include "import_c4d_Plugin.h"
#include "import_c4d_UpdateDialog.h"
#include "import_c4d_Updater.h"
#include "import_fixture.h"
#include "kelvo_symbols.h"
#include "scene_writer.h"
#include "tls_server.h"
#include "update_endpoint.h"

namespace {

namespace fs = std::filesystem;
using kelvo_test::CannedReply;
using kelvo_test::HttpReply;
using kelvo_test::TlsServer;
using kelvo_test::UpdateEndpointScope;

// Every check is expected to send exactly this request line, so each server's recorded lines are
// compared with copies of it. The address-bound test also takes its path length from it.
constexpr const char* kRequestLine = "GET /files/updates/KELVO_importer_for_C4D_R2024_version.ini HTTP/1.1";
// A link the link check allows. It is the default download entry of VersionFile and the one
// address the browser should be asked to open after a press on the download button.
constexpr const char* kGoodLink = "https://updates.kelvo-plugins.example/downloads/KELVO_importer_2.70.zip";

// Resource strings are turned into UTF-8 so that recorded box texts can be compared as plain
// std::string.
std::string Text(host::Int32 id) { return host::GetResString(id).Utf8(); }

// Builds a four-key version file with CR LF line ends. The name and date are fixed because
// PublishedVersion and the dialog test expect exactly these values.
std::string VersionFile(const std::string& version, const std::string& link = kGoodLink) {
  return "name=Kelvo importer\r\nversion=" + version + "\r\ndate=2026-11-30\r\ndownload=" + link + "\r\n";
}

// ---------------------------------------------------------------- the version text

struct VersionCase {
  // The version as it would be published.
  const char* text;
  // Whether ParseVersion must accept the text.
  bool valid;
  // The expected reading: whole part times 100 plus the first two fraction digits. It is only
  // checked for valid texts.
  host::Int32 hundredths;
};

class VersionText : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionText, IsReadStrictlyAsHundredths) {
  const VersionCase c = GetParam();
  // -1 matches no expected value, because all accepted cases are zero or more. A parse that
  // reports success without writing the value therefore fails.
  host::Int32 value = -1;
  EXPECT_EQ(ParseVersion(host::String(c.text), value), c.valid);
  if (c.valid) {
    EXPECT_EQ(value, c.hundredths);
  }
}

// For its life, numbers in the process's locale take a comma as their decimal point, as under a
// host run by a user whose language writes them so. The locale is made for the test (the system
// has none but C), holding nothing but its numbers.
class DecimalCommaNumbers {
 public:
  // Writes a locale source that defines only the numeric category, with a comma as decimal point,
  // and compiles it into the folder. It then points LOCPATH at the folder and switches LC_NUMERIC
  // to the new locale. Any step that fails leaves ready_ false.
  DecimalCommaNumbers() {
    const fs::path& folder = folder_;
    fs::create_directories(folder);
    const fs::path source = folder / "comma.def";
    // The decimal point is given by its Unicode name and the thousands separator is empty, so only
    // the decimal point differs from C.
    std::ofstream(source) << "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"\"\ngrouping -1\nEND LC_NUMERIC\n";
    // -c: the other categories are missing on purpose, which localedef only warns of.
    const std::string command =
        "localedef -c -i '" + source.string() + "' '" + (folder / "comma").string() + "' >/dev/null 2>&1";
    // system returns -1 only when no shell could run, and the constructor then returns before
    // touching the environment. A localedef that fails is caught later, when setlocale returns
    // nullptr.
    if (std::system(command.c_str()) == -1) return;
    // The old LOCPATH is kept, and so is whether it existed at all, so the destructor can restore
    // it exactly, even by unsetting it.
    const char* path = std::getenv("LOCPATH");
    if (path != nullptr) oldPath_ = path;
    hadPath_ = path != nullptr;
    ::setenv("LOCPATH", folder.string().c_str(), 1);
    // The name is copied into a string at once, because the pointer setlocale returns may be
    // overwritten by the next setlocale call.
    oldNumbers_ = std::setlocale(LC_NUMERIC, nullptr);
    // glibc looks locales up under LOCPATH first, so "comma" names the locale just compiled into
    // the folder.
    ready_ = std::setlocale(LC_NUMERIC, "comma") != nullptr;
  }
  // Undoes the constructor in reverse: the numeric locale, then LOCPATH, then the folder. It also
  // runs after an early return, when oldNumbers_ still holds its default "C".
  ~DecimalCommaNumbers() {
    std::setlocale(LC_NUMERIC, oldNumbers_.c_str());
    if (hadPath_) {
      ::setenv("LOCPATH", oldPath_.c_str(), 1);
    } else {
      ::unsetenv("LOCPATH");
    }
    std::error_code ignored;
    // remove_all with an error code never throws from the destructor, even if the folder was never
    // made.
    fs::remove_all(folder_, ignored);  // the locale is made anew for every case
  }
  // Copies are forbidden: two of them would both restore the locale and both remove the same
  // folder.
  DecimalCommaNumbers(const DecimalCommaNumbers&) = delete;
  DecimalCommaNumbers& operator=(const DecimalCommaNumbers&) = delete;
  // Whether the locale was made and taken, and the C library reads numbers by it.
  bool Ready() const { return ready_ && std::strtod("2.5", nullptr) == 2.0; }

 private:
  // The process id in the name keeps test processes running in parallel from sharing or deleting
  // each other's locale.
  const fs::path folder_ = fs::path(::testing::TempDir()) / ("comma-locale-" + std::to_string(::getpid()));
  // "C" stays in place if the constructor returns before reading the current locale.
  std::string oldNumbers_ = "C";
  std::string oldPath_;
  bool hadPath_ = false;
  bool ready_ = false;
};

// Runs every case again while the C library does not take '.' as a decimal point. Any reading that
// went through the locale's number rules would give other results here.
TEST_P(VersionText, IsReadTheSameWhereTheDecimalPointIsAComma) {
  const VersionCase c = GetParam();
  // The guard lives to the end of the test, so the whole parse runs under the comma locale.
  const DecimalCommaNumbers numbers;
  // A missing locale fails the case rather than letting it pass untested.
  ASSERT_TRUE(numbers.Ready()) << "no locale with a decimal comma could be made";
  host::Int32 value = -1;
  EXPECT_EQ(ParseVersion(host::String(c.text), value), c.valid);
  if (c.valid) {
    EXPECT_EQ(value, c.hundredths);
  }
}

// Readings are cut, not rounded: "2.599" gives 259. "21474836.46" gives 2147483646, just under the
// Int32 maximum, while "21474836.48" would be 2147483648 and is refused. Signs, a missing digit on
// either side of the point, a second point, a comma, exponents, hex, trailing text or a tab, too
// many digits, nan and inf are all refused.
INSTANTIATE_TEST_SUITE_P(
    UpdateCheck, VersionText,
    ::testing::Values(VersionCase{"2.60", true, 260}, VersionCase{"2.6", true, 260}, VersionCase{"2.7", true, 270},
                      VersionCase{"2.59", true, 259}, VersionCase{"3", true, 300}, VersionCase{"2.599", true, 259},
                      // Their hundredfold falls just short in binary: the reading still gives the whole hundredths.
                      VersionCase{"2.3", true, 230}, VersionCase{"1.15", true, 115},
                      VersionCase{"0.0", true, 0}, VersionCase{"21474836.46", true, 2147483646},
                      VersionCase{"", false, 0}, VersionCase{"UNKNOWN", false, 0}, VersionCase{"2.", false, 0},
                      VersionCase{".5", false, 0}, VersionCase{"2.6.0", false, 0}, VersionCase{"-2.6", false, 0},
                      VersionCase{"+2.6", false, 0}, VersionCase{"2,60", false, 0}, VersionCase{"1e3", false, 0},
                      VersionCase{"0x10", false, 0}, VersionCase{"2.60 beta", false, 0},
                      VersionCase{"2.60\t", false, 0}, VersionCase{"99999999999", false, 0},
                      VersionCase{"21474836.48", false, 0}, VersionCase{"1.0000000000000", false, 0},
                      VersionCase{"nan", false, 0}, VersionCase{"inf", false, 0}));

// ---------------------------------------------------------------- the download link

struct LinkCase {
  // A link as it could appear in a version file.
  std::string link;
  // Whether the link check must let it through.
  bool allowed;
};

class DownloadLink : public ::testing::TestWithParam<LinkCase> {};

// The host passed in is the test's update host. The check is given the host, so it does not rely
// on a built-in one.
TEST_P(DownloadLink, IsOpenedOnlyWhenItIsAnHttpsLinkToTheUpdateHost) {
  EXPECT_EQ(IsAllowedDownloadLink(host::String(GetParam().link), kelvo_test::kTestDownloadHost), GetParam().allowed);
}

INSTANTIATE_TEST_SUITE_P(
    UpdateCheck, DownloadLink,
    ::testing::Values(LinkCase{kGoodLink, true}, LinkCase{"https://updates.kelvo-plugins.example", true},
                      LinkCase{"https://updates.kelvo-plugins.example/", true},
                      LinkCase{"http://updates.kelvo-plugins.example/x.zip", false},
                      LinkCase{"file:///etc/passwd", false}, LinkCase{"https://evil.example/x.zip", false},
                      LinkCase{"https://updates.kelvo-plugins.example.evil.example/x.zip", false},
                      LinkCase{"https://updates.kelvo-plugins.example@evil.example/x.zip", false},
                      LinkCase{"https://updates.kelvo-plugins.example:8443/x.zip", false},
                      LinkCase{"HTTPS://updates.kelvo-plugins.example/x.zip", false},
                      LinkCase{"https://updates.kelvo-plugins.example/a b.zip", false},
                      LinkCase{"https://updates.kelvo-plugins.example/a\tb.zip", false},
                      LinkCase{"https://updates.kelvo-plugins.example/a\nb.zip", false},
                      LinkCase{"https://updates.kelvo-plugins.example/a\x7f" "b.zip", false},
                      LinkCase{"https://updates.kelvo-plugins.example/\xc3\xa4.zip", false},
                      LinkCase{"https://updates.kelvo-plugins.example\\@evil.example/", false},
                      LinkCase{"UNKNOWN", false}, LinkCase{"", false},
                      LinkCase{"https://updates.kelvo-plugins.example/" + std::string(217, 'a'), true},
                      LinkCase{"https://updates.kelvo-plugins.example/" + std::string(218, 'a'), false}));

// Without a host, null or empty, no link passes, not even the good one.
TEST(UpdateCheck, ADownloadLinkNeedsAnUpdateHost) {
  EXPECT_FALSE(IsAllowedDownloadLink(host::String(kGoodLink), nullptr));
  EXPECT_FALSE(IsAllowedDownloadLink(host::String(kGoodLink), ""));
}

// ---------------------------------------------------------------- the version file's reader

class IniReaderTest : public ::testing::Test {
 protected:
  // Host test state is reset on both sides so recorded boxes, dialogs and files never leak between
  // cases.
  void SetUp() override { host::test::Reset(); }
  void TearDown() override {
    // Removes the file the last ValueOf call wrote.
    std::remove(path_.c_str());
    host::test::Reset();
  }

  // Reads the bytes as a version file; the value of key, or "<none>".
  std::string ValueOf(const std::string& bytes, const char* key) {
    {
      // The inner scope closes the stream, so the bytes are on disk before the reader opens the
      // file. Binary mode writes line ends exactly as given.
      std::ofstream out(path_, std::ios::binary | std::ios::trunc);
      out << bytes;
    }
    cIniReader reader;
    reader.Open(host::FileName(path_.c_str()));
    // Every case here must open cleanly; only the reading of lines is under test.
    EXPECT_EQ(reader.OpenError(), 0);
    const std::string value = reader.GetString(key, host::String("<none>")).Utf8();
    reader.Close();
    return value;
  }

  // A per-process name, so parallel runs never read each other's file.
  std::string path_ = ::testing::TempDir() + std::string("kelvo_ini_") + std::to_string(::getpid()) + ".ini";
};

struct IniCase {
  // A label shown through SCOPED_TRACE when the case fails.
  const char* what;
  std::string bytes;
  const char* key;
  std::string value;
};

class IniLines : public IniReaderTest, public ::testing::WithParamInterface<IniCase> {};

// SCOPED_TRACE adds the case's label to any failure message, since parameter indices alone say
// little.
TEST_P(IniLines, GiveTheValueOfTheirKey) {
  const IniCase& c = GetParam();
  SCOPED_TRACE(c.what);
  EXPECT_EQ(ValueOf(c.bytes, c.key), c.value);
}

// A line ends at LF, CR, CR LF or byte 0x17. Blanks around key and value are trimmed but tabs are
// kept, and keys are case-sensitive. The value is everything after the first '=', lines without
// '=' are skipped, and the first matching line wins. The length 14 keeps the embedded zero byte in
// the string; without it the constructor would stop there.
INSTANTIATE_TEST_SUITE_P(
    UpdateCheck, IniLines,
    ::testing::Values(IniCase{"line feeds", "name=X\nversion=2.60\n", "version", "2.60"},
                      IniCase{"carriage returns", "name=X\rversion=2.60\r", "version", "2.60"},
                      IniCase{"CR LF", "name=X\r\nversion=2.60\r\n", "version", "2.60"},
                      IniCase{"0x17", std::string("name=X\x17version=2.60\x17"), "version", "2.60"},
                      IniCase{"blank lines", "\n\n\r\nversion=2.60\n\n", "version", "2.60"},
                      IniCase{"no final line end", "name=X\nversion=2.60", "version", "2.60"},
                      IniCase{"blanks around key, sign and value", "  version  =  2.60  \n", "version", "2.60"},
                      IniCase{"tabs stay", "version=\t2.60\n", "version", "\t2.60"},
                      IniCase{"a capital letter is another key", "Version=2.60\n", "version", "<none>"},
                      IniCase{"nothing after the sign", "download=\n", "download", ""},
                      IniCase{"blanks only after the sign", "download=   \n", "download", ""},
                      IniCase{"further signs belong to the value", "download=a=b\n", "download", "a=b"},
                      IniCase{"a line without a sign", "version\nversion=2.7\n", "version", "2.7"},
                      IniCase{"the first line wins", "version=2.7\nversion=2.8\n", "version", "2.7"},
                      IniCase{"a missing key", "name=X\n", "version", "<none>"},
                      IniCase{"an empty file", "", "version", "<none>"},
                      IniCase{"a zero byte ends the text", std::string("version=2.6\0x\n", 14), "version", "2.6"},
                      IniCase{"across a block border", std::string(4090, '\n') + "version=2.60\n", "version",
                              "2.60"}));

// The assertion pins the split: 255 + 45 = 300 characters, and the 45-character tail is read as
// the key line "version=2.7xxx…".
TEST_F(IniReaderTest, ALongLineIsReadAsLinesOf255Characters) {
  // 300 characters: the first 255 are one line, the last 45 the next, which here is a key line.
  const std::string tail = "version=2.7" + std::string(34, 'x');
  ASSERT_EQ(tail.size(), 45u);
  const std::string line = std::string(255, 'a') + tail;
  // The second call shows what happens when the key line itself is long. "version=" is 8
  // characters, so the value keeps 255 − 8 = 247 of the 292 'v's. The other 45 form a line without
  // '=' and are skipped.
  EXPECT_EQ(ValueOf(line + "\n", "version"), "2.7" + std::string(34, 'x'));
  // A key line of 300 characters: its value is cut where the line is cut.
  EXPECT_EQ(ValueOf("version=" + std::string(292, 'v') + "\n", "version"), std::string(247, 'v'));
}

// On a file that cannot be opened, the error is set, FindValue finds nothing and GetString falls
// back to its default.
TEST_F(IniReaderTest, AFileThatCannotBeOpenedHasItsError) {
  cIniReader reader;
  reader.Open(host::FileName((path_ + ".missing").c_str()));
  EXPECT_NE(reader.OpenError(), 0);
  // FindValue writes into a caller buffer of kLineCapacity characters, so the test provides one of
  // that size.
  char value[cIniReader::kLineCapacity] = {};
  EXPECT_FALSE(reader.FindValue("version", value));
  EXPECT_EQ(reader.GetString("version", host::String("UNKNOWN")).Utf8(), "UNKNOWN");
}

// ---------------------------------------------------------------- the check against a server

class UpdateCheckTest : public kelvo_test::ImportFixture {
 protected:
  // The local copy of the version file lives in the preferences folder, so every test here needs
  // one.
  void SetUp() override {
    kelvo_test::ImportFixture::SetUp();
    ASSERT_FALSE(host::GetHostFolder(host::HOSTFOLDER_PREFS).IsEmpty());
  }

  static constexpr const char* kLocalName = "KELVO_importer_for_C4D_version.ini";
  static std::string LocalFile() {
    return (host::GetHostFolder(host::HOSTFOLDER_PREFS) + host::String(kLocalName)).Native();
  }
  // symlink_status does not follow links, so a planted or dangling link at the local path still
  // counts as present. The error code keeps a missing path from throwing.
  static bool LocalFileGone() {
    std::error_code ec;
    return !fs::exists(fs::symlink_status(LocalFile(), ec));
  }

  // Setup, Run and Release as the driver does; the result of Run.
  static bool RunCheck() {
    // Setup, then Run, then Release, in that order; Release runs even when Run reports false.
    cUpdater updater;
    updater.Setup();
    const bool result = updater.Run();
    updater.Release();
    return result;
  }

  // Leaves Release to the caller, so the fields the check filled in can be inspected first.
  static host::Int32 CheckOnly(cUpdater& updater) {
    updater.Setup();
    return updater.Check();
  }

  // The common ending of every failed check: exactly one stop box, no dialog, no browser request
  // and no local file left. The ASSERT returns from this helper only, not from the calling test.
  void ExpectFailedCheck() {
    ASSERT_EQ(host::test::MessageBoxes().size(), 1u);
    EXPECT_EQ(host::test::MessageBoxes()[0].text, Text(IDS_UPDATEFAILED));
    EXPECT_EQ(host::test::MessageBoxes()[0].flags, host::GEMB::OK | host::GEMB::ICONSTOP);
    EXPECT_TRUE(host::test::Dialogs().empty());
    EXPECT_TRUE(host::test::BrowserRequests().empty());
    EXPECT_TRUE(LocalFileGone());
  }
};

struct PublishedCase {
  const char* version;
  // The expected Check result against the plug-in's own version, 2.60.
  host::Int32 result;
  // The console line the check prints for this result.
  const char* line;
};

class PublishedVersion : public UpdateCheckTest, public ::testing::WithParamInterface<PublishedCase> {};

TEST_P(PublishedVersion, IsComparedWithThePluginsOwn) {
  const PublishedCase& c = GetParam();
  TlsServer server;
  ASSERT_TRUE(server.Ready()) << server.Error();
  // For its scope, the updater is pointed at this server and trusts only its throw-away authority.
  UpdateEndpointScope endpoint(server.BaseUrl(), server.CaFile());
  // Two replies are queued: one for CheckOnly and one for the full run below.
  server.Queue(HttpReply(200, VersionFile(c.version)));
  server.Queue(HttpReply(200, VersionFile(c.version)));

  cUpdater updater;
  // 2.60 against "2.7" is 260 < 270, so the result is newer; "2.59" gives 259, older; "2.60" gives
  // the same.
  EXPECT_EQ(CheckOnly(updater), c.result);
  EXPECT_EQ(updater.name.Utf8(), "Kelvo importer");
  EXPECT_EQ(updater.version.Utf8(), c.version);
  EXPECT_EQ(updater.date.Utf8(), "2026-11-30");
  EXPECT_EQ(updater.download.Utf8(), kGoodLink);
  EXPECT_TRUE(ConsoleHas(c.line));
  // The local file is already gone after Check, before Release.
  EXPECT_TRUE(LocalFileGone());
  updater.Release();

  // A newer version opens the dialog, whose result is the check's: the user closes it here.
  EXPECT_EQ(RunCheck(), c.result != kUpdateNewer);
  // Both checks made one request each, with the same line.
  EXPECT_EQ(server.RequestLines(), (std::vector<std::string>{kRequestLine, kRequestLine}));
  // The pointer is busy during each check and back to normal afterwards.
  EXPECT_EQ(host::test::MousePointerLog(), (std::vector<host::Int32>{host::MOUSE_BUSY, host::MOUSE_NORMAL}));
  if (c.result == kUpdateNewer) {
    EXPECT_TRUE(host::test::MessageBoxes().empty());
    ASSERT_EQ(host::test::Dialogs().size(), 1u);
    EXPECT_TRUE(host::test::Dialogs()[0].opened);
    // The logo area shows the plug-in's logo.
    const host::test::GadgetState* logo = host::test::FindState(host::test::Dialogs()[0].atOpen, IDC_UPDATE_LOGO);
    ASSERT_NE(logo, nullptr);
    EXPECT_TRUE(std::any_of(logo->displayList.begin(), logo->displayList.end(),
                            [](const host::DrawRecord& r) { return r.bitmapWidth > 0; }));
  } else {
    ASSERT_EQ(host::test::MessageBoxes().size(), 1u);
    EXPECT_EQ(host::test::MessageBoxes()[0].text, Text(IDS_UPDATENONE));
    EXPECT_EQ(host::test::MessageBoxes()[0].flags, host::GEMB::OK | host::GEMB::ICONASTERISK);
    EXPECT_TRUE(host::test::Dialogs().empty());
  }
  EXPECT_TRUE(host::test::BrowserRequests().empty());
  EXPECT_TRUE(LocalFileGone());
}

INSTANTIATE_TEST_SUITE_P(
    UpdateCheck, PublishedVersion,
    ::testing::Values(PublishedCase{"2.60", kUpdateSame, "Network Version: You already have the newest version"},
                      PublishedCase{"2.7", kUpdateNewer, "Network Version: You are running an OLD version, Updating..."},
                      PublishedCase{"2.59", kUpdateOlder, "Network Version: Bigger! Interesting"}));

// How a check can fail: the server's replies, its certificate, the address's scheme, the total
// time-out. Every one ends with the stop box, no dialog, nothing opened and no local file.
struct FailureCase {
  // The case's label, shown through SCOPED_TRACE.
  const char* what;
  // Replies the server sends, in the order they are queued.
  std::vector<CannedReply> replies;
  TlsServer::Certificate certificate = TlsServer::Certificate::kTrusted;
  const char* scheme = "https";
  // Total time allowed for the check. The stalled case shortens it to 300 ms so it ends quickly.
  long totalTimeoutMs = kelvo_test::kTestTotalTimeoutMs;
  // Zero where the connection ends before any request line is sent: a TLS failure, plain http, or
  // an immediate close.
  size_t requests = 1;  // request lines the server records
};

// A reply that never answers, for the time-out case.
CannedReply Stall() { return CannedReply{CannedReply::Kind::kStall, ""}; }
// A reply that drops the connection without sending anything.
CannedReply CloseAtOnce() { return CannedReply{CannedReply::Kind::kClose, ""}; }

std::vector<FailureCase> FailureCases() {
  // The body "2.7" would count as newer, so a failure in these cases cannot come from an ordinary
  // result.
  const std::string newer = VersionFile("2.7");
  // 70 × 1024 = 71680 filler bytes on top of a valid file. The check must refuse the body both
  // with and without a declared length, as the case labels describe.
  const std::string oversized = newer + std::string(70 * 1024, '#') + "\n";
  return {
      {"an error page with a version inside", {HttpReply(404, newer)}},
      {"a server error", {HttpReply(500, newer)}},
      {"a redirect, not followed", {HttpReply(302, "", "Location: /files/elsewhere.ini\r\n"), HttpReply(200, newer)}},
      {"no content", {HttpReply(204, "", "", false)}},
      {"a stalled server", {Stall()}, TlsServer::Certificate::kTrusted, "https", 300},
      {"an oversized body with its length", {HttpReply(200, oversized)}},
      {"an oversized body without a length", {HttpReply(200, oversized, "", false)}},
      {"a connection closed at once", {CloseAtOnce()}, TlsServer::Certificate::kTrusted, "https",
       kelvo_test::kTestTotalTimeoutMs, 0},
      {"a certificate from an unknown authority", {HttpReply(200, newer)}, TlsServer::Certificate::kUnknownCa,
       "https", kelvo_test::kTestTotalTimeoutMs, 0},
      {"a certificate for another name", {HttpReply(200, newer)}, TlsServer::Certificate::kOtherName, "https",
       kelvo_test::kTestTotalTimeoutMs, 0},
      {"a plain http address", {HttpReply(200, newer)}, TlsServer::Certificate::kTrusted, "http",
       kelvo_test::kTestTotalTimeoutMs, 0},
      {"a version file without a version", {HttpReply(200, "name=Kelvo importer\ndate=2026-11-30\n")}},
      {"a version that is no number", {HttpReply(200, VersionFile("2.7 beta"))}},
      {"an empty version", {HttpReply(200, VersionFile(""))}},
      {"an empty body", {HttpReply(200, "")}},
  };
}

class FailedCheck : public UpdateCheckTest, public ::testing::WithParamInterface<FailureCase> {};

// Every failure still makes Run return true, after the stop box.
TEST_P(FailedCheck, ShowsTheStopBoxAndLeavesNothingBehind) {
  const FailureCase& c = GetParam();
  SCOPED_TRACE(c.what);
  TlsServer server(c.certificate);
  ASSERT_TRUE(server.Ready()) << server.Error();
  UpdateEndpointScope endpoint(server.BaseUrl(c.scheme), server.CaFile(), c.totalTimeoutMs);
  // Replies are queued in order. In the redirect case only the 302 is requested, so the queued 200
  // stays unsent.
  for (const CannedReply& reply : c.replies) server.Queue(reply);

  EXPECT_TRUE(RunCheck());
  ExpectFailedCheck();
  // A version inside an error page or refused body must never be taken as a newer version.
  EXPECT_FALSE(ConsoleHas("Network Version: You are running an OLD version, Updating..."));
  EXPECT_EQ(server.RequestLines().size(), c.requests);
}

INSTANTIATE_TEST_SUITE_P(UpdateCheck, FailedCheck, ::testing::ValuesIn(FailureCases()));

TEST_F(UpdateCheckTest, ARefusedConnectionIsAFailedCheck) {
  kelvo_test::RefusingPort port;
  // No TLS is ever reached on a refusing port, so no authority file is given.
  UpdateEndpointScope endpoint(TlsServer::LoopbackUrl(port.Port()), "");
  EXPECT_TRUE(RunCheck());
  ExpectFailedCheck();
}

TEST_F(UpdateCheckTest, AnAddressOverItsBoundIsRefusedNotCut) {
  TlsServer server;
  ASSERT_TRUE(server.Ready()) << server.Error();
  // The longest base whose address still fits 255 characters and the terminating zero.
  const std::string request = kRequestLine;
  // The path length is the request line minus "GET " (4 characters) and " HTTP/1.1" (9
  // characters).
  const size_t pathLength = request.size() - std::string("GET ").size() - std::string(" HTTP/1.1").size();
  const std::string base = server.BaseUrl();
  // The long base is sized so that its length plus the path comes to exactly 255: base + 1 + (255
  // − path − base − 1) + path.
  const std::string longBase = base + "/" + std::string(255 - pathLength - base.size() - 1, 'p');
  {
    UpdateEndpointScope endpoint(longBase, server.CaFile());
    cUpdater updater;
    updater.Setup();
    EXPECT_EQ(std::string(updater.url).size(), 255u);
  }
  // One 'p' more makes 256 characters. The address is then left empty rather than cut, and the
  // check fails without connecting.
  UpdateEndpointScope endpoint(longBase + "p", server.CaFile());
  cUpdater updater;
  updater.Setup();
  EXPECT_STREQ(updater.url, "");
  EXPECT_EQ(updater.Check(), kUpdateFailed);
  updater.Release();
  EXPECT_TRUE(server.RequestLines().empty());
}

TEST_F(UpdateCheckTest, ALocalFileThatCannotBeWrittenIsAFailedCheck) {
  TlsServer server;
  ASSERT_TRUE(server.Ready()) << server.Error();
  UpdateEndpointScope endpoint(server.BaseUrl(), server.CaFile());
  server.Queue(HttpReply(200, VersionFile("2.60")));
  // With 0, every file write fails from the first one on.
  host::test::FailFileWritesAfter(0);
  EXPECT_TRUE(RunCheck());
  // Writes are restored right after the check, so nothing later in the test runs with failing
  // writes.
  host::test::FailFileWritesAfter(-1);
  ExpectFailedCheck();
}

TEST_F(UpdateCheckTest, ALinkPlantedAtTheLocalFileIsNotFollowed) {
  TlsServer server;
  ASSERT_TRUE(server.Ready()) << server.Error();
  UpdateEndpointScope endpoint(server.BaseUrl(), server.CaFile());
  server.Queue(HttpReply(200, VersionFile("2.60")));
  const std::string victim = PathFor("victim", "txt");
  {
    std::ofstream out(victim, std::ios::binary);
    out << "keep me";
  }
  // A link is planted where the check will write its local file, pointing at a file that must keep
  // its content.
  fs::create_symlink(victim, LocalFile());

  EXPECT_TRUE(RunCheck());
  // The victim still holding "keep me" shows the check did not write through the link.
  std::ifstream in(victim, std::ios::binary);
  const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, "keep me");
  EXPECT_TRUE(LocalFileGone());
  // The link itself was taken away; the check wrote a file of its own and read it.
  ASSERT_EQ(host::test::MessageBoxes().size(), 1u);
  EXPECT_EQ(host::test::MessageBoxes()[0].text, Text(IDS_UPDATENONE));
}

TEST_F(UpdateCheckTest, WithoutAFolderOfItsOwnTheLocalFileLiesInTheHostsPreferencesFolder) {
  // With the preferences folder set to an empty name, the local file's directory is still exactly
  // what the host reports for that folder.
  host::test::SetHostFolder(host::HOSTFOLDER_PREFS, host::FileName());
  cUpdater updater;
  updater.Setup();
  EXPECT_EQ(updater.localFile.GetDirectory(), host::GetHostFolder(host::HOSTFOLDER_PREFS));
  updater.Release();
}

TEST_F(UpdateCheckTest, WithoutAPreferencesFolderTheCheckFailsWithoutAsking) {
  TlsServer server;
  ASSERT_TRUE(server.Ready()) << server.Error();
  UpdateEndpointScope endpoint(server.BaseUrl(), server.CaFile());
  server.Queue(HttpReply(200, VersionFile("2.70")));
  // The working folder is taken before the check, so the look for a stray file afterwards uses the
  // folder the test started in.
  const std::string workingFolder = fs::current_path().string();
  // With no preferences folder, Setup leaves the local file name empty.
  host::test::RemoveHostFolder(host::HOSTFOLDER_PREFS);
  cUpdater updater;
  updater.Setup();
  // A bare file name would land in whatever folder the host runs in.
  EXPECT_TRUE(updater.localFile.IsEmpty());
  EXPECT_EQ(updater.Check(), kUpdateFailed);
  updater.Release();
  // The check fails before connecting at all.
  EXPECT_TRUE(server.RequestLines().empty());
  EXPECT_FALSE(fs::exists(fs::path(workingFolder) / kLocalName));
}

// ---------------------------------------------------------------- the dialog

struct LinkChoiceCase {
  // The download entry of the published file.
  std::string link;
  // Whether the link may be opened, and so whether the button is enabled.
  bool opened;
};

class DownloadButton : public UpdateCheckTest, public ::testing::WithParamInterface<LinkChoiceCase> {};

TEST_P(DownloadButton, OpensOnlyAnAllowedLinkAndThenCloses) {
  const LinkChoiceCase& c = GetParam();
  TlsServer server;
  ASSERT_TRUE(server.Ready()) << server.Error();
  UpdateEndpointScope endpoint(server.BaseUrl(), server.CaFile());
  server.Queue(HttpReply(200, VersionFile("2.7", c.link)));
  // The queued answer presses the download button once the dialog is open.
  host::test::QueueDialogAnswer({{}, IDC_UPDATE_DOWNLOAD});

  // Run returns true only when the link was handed to the browser.
  EXPECT_EQ(RunCheck(), c.opened);
  ASSERT_EQ(host::test::Dialogs().size(), 1u);
  EXPECT_EQ(host::test::Dialogs()[0].result, c.opened);
  // A link that may not be opened leaves the button disabled: the user's press does nothing.
  const host::test::GadgetState* button = host::test::FindState(host::test::Dialogs()[0].atOpen, IDC_UPDATE_DOWNLOAD);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->enabled, c.opened);
  // A press on a disabled button lands in refused, so it is empty exactly when the link was
  // allowed.
  EXPECT_EQ(host::test::Dialogs()[0].refused.empty(), c.opened);
  EXPECT_EQ(host::test::BrowserRequests(), c.opened ? std::vector<std::string>{c.link} : std::vector<std::string>{});
  EXPECT_TRUE(LocalFileGone());
}

INSTANTIATE_TEST_SUITE_P(
    UpdateCheck, DownloadButton,
    ::testing::Values(LinkChoiceCase{kGoodLink, true}, LinkChoiceCase{"http://updates.kelvo-plugins.example/x.zip", false},
                      LinkChoiceCase{"file:///home/user/.bashrc", false},
                      LinkChoiceCase{"https://evil.example/x.zip", false},
                      LinkChoiceCase{"https://updates.kelvo-plugins.example.evil.example/x.zip", false},
                      LinkChoiceCase{std::string("https://updates.kelvo-plugins.example/x\x01.zip"), false},
                      LinkChoiceCase{"UNKNOWN", false}));

TEST_F(UpdateCheckTest, TheCloseButtonOpensNothing) {
  TlsServer server;
  ASSERT_TRUE(server.Ready()) << server.Error();
  UpdateEndpointScope endpoint(server.BaseUrl(), server.CaFile());
  server.Queue(HttpReply(200, VersionFile("2.7")));
  // The close button ends the dialog with false, and nothing is opened.
  host::test::QueueDialogAnswer({{}, IDC_UPDATE_CLOSE});
  EXPECT_FALSE(RunCheck());
  ASSERT_EQ(host::test::Dialogs().size(), 1u);
  EXPECT_FALSE(host::test::Dialogs()[0].result);
  EXPECT_TRUE(host::test::BrowserRequests().empty());
}

TEST_F(UpdateCheckTest, TheDialogShowsBothVersionsTheDateAndTheChangeLog) {
  TlsServer server;
  ASSERT_TRUE(server.Ready()) << server.Error();
  UpdateEndpointScope endpoint(server.BaseUrl(), server.CaFile());
  server.Queue(HttpReply(200, VersionFile("2.7")));
  host::test::QueueDialogAnswer({{}, IDC_UPDATE_CLOSE});
  RunCheck();

  ASSERT_EQ(host::test::Dialogs().size(), 1u);
  const auto& shown = host::test::Dialogs()[0].atOpen;
  const auto text = [&](host::Int32 id) {
    const host::test::GadgetState* state = host::test::FindState(shown, id);
    return state != nullptr ? state->text : std::string("<none>");
  };
  // The own version shown is 2.60, the value all other comparisons here use.
  EXPECT_EQ(host::test::Dialogs()[0].title, "Kelvo importer update");
  EXPECT_EQ(text(IDC_UPDATE_OWNVERSION), "2.60");
  EXPECT_EQ(text(IDC_UPDATE_REMOTEVERSION), "2.7");
  EXPECT_EQ(text(IDC_UPDATE_REMOTEDATE), "2026-11-30");
  const host::test::GadgetState* download = host::test::FindState(shown, IDC_UPDATE_DOWNLOAD);
  ASSERT_NE(download, nullptr);
  EXPECT_TRUE(download->enabled);

  // The change-log link, as the dialog sets it on its hyperlink gadget.
  cUpdater updater;
  // A dialog built directly from a fresh updater is used, so its hyperlink gadget can be inspected
  // without opening it.
  cUpdateDialog dialog(updater);
  // The layout is built first so that FillGadgets has gadgets to fill.
  ASSERT_TRUE(dialog.BuildLayout());
  ASSERT_TRUE(dialog.FillGadgets());
  // The gadget is looked up by both id and custom GUI type, which is what the static_cast relies
  // on.
  const auto* link =
      static_cast<const host::HyperLinkGadget*>(dialog.FindCustomGui(IDC_UPDATE_CHANGELOG, host::CUSTOMGUI_HYPERLINK));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->GetText().Utf8(), kMakerAddress);
  EXPECT_EQ(link->GetLink().Utf8(), kMakerChangeLog);
}

TEST_F(UpdateCheckTest, WithoutItsLayoutTheDialogDoesNotOpen) {
  // With the resources freed there is no layout to load, so Open fails instead of showing an empty
  // dialog.
  host::FreeResources();
  cUpdater updater;
  cUpdateDialog dialog(updater);
  EXPECT_FALSE(dialog.Open(-1, -1));
}

// ---------------------------------------------------------------- the command and the driver

TEST_F(UpdateCheckTest, TheCommandStopsTheThreadsChecksAndCleansUp) {
  TlsServer server;
  ASSERT_TRUE(server.Ready()) << server.Error();
  UpdateEndpointScope endpoint(server.BaseUrl(), server.CaFile());
  server.Queue(HttpReply(200, VersionFile("2.60")));
  host::Document* doc = ShownDocument("Untitled 1");
  // The command is enabled for a shown document.
  EXPECT_EQ(host::GetCommandState(ID_UPDATER, doc), host::CMD_ENABLED);
  EXPECT_TRUE(host::CallCommand(ID_UPDATER, doc));
  // Running the command makes exactly one StopThread call, with argument 7, before it checks.
  EXPECT_EQ(host::test::StopThreadCalls(), std::vector<host::Int32>{7});
  // "2.60" is the same version, so a single "no update" box is shown.
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(IDS_UPDATENONE)});
  EXPECT_EQ(server.RequestLines(), std::vector<std::string>{kRequestLine});
  EXPECT_TRUE(LocalFileGone());
}

TEST_F(UpdateCheckTest, AnImportOfAnUnknownFileVersionChecksForUpdatesAfterItsWarning) {
  TlsServer server;
  ASSERT_TRUE(server.Ready()) << server.Error();
  UpdateEndpointScope endpoint(server.BaseUrl(), server.CaFile());
  server.Queue(HttpReply(200, VersionFile("2.7")));
  testscene::SceneDesc scene = testscene::SmallScene();
  // 20300 is a file version the importer does not know, which takes the import down the
  // unknown-version path.
  scene.header.version = 20300;
  host::Document* doc = ShownDocument("Untitled 1");
  // The queued file choice answers the importer's file dialog.
  host::test::QueueFileChoice(host::FileName(host::String(SaveScene(scene))));
  // The download press is queued ahead, for the dialog the later check opens.
  host::test::QueueDialogAnswer({{}, IDC_UPDATE_DOWNLOAD});

  // The import itself fails, yet the check still runs: one request, one dialog, and the link
  // opened.
  EXPECT_FALSE(host::CallCommand(ID_LOADER_COMMAND, doc));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(IDS_ERR_VERSIONUNKNOWN)});
  EXPECT_EQ(server.RequestLines(), std::vector<std::string>{kRequestLine});
  ASSERT_EQ(host::test::Dialogs().size(), 1u);
  EXPECT_EQ(host::test::BrowserRequests(), std::vector<std::string>{kGoodLink});
  EXPECT_TRUE(LocalFileGone());
}

TEST_F(UpdateCheckTest, OtherImportFailuresDoNotCheckForUpdates) {
  TlsServer server;
  ASSERT_TRUE(server.Ready()) << server.Error();
  UpdateEndpointScope endpoint(server.BaseUrl(), server.CaFile());
  testscene::SceneDesc scene = testscene::SmallScene();
  // A version known to be too old must not trigger the check.
  scene.header.version = testscene::kV200;  // too old: its own warning, no check
  host::Document* doc = ShownDocument("Untitled 1");
  host::test::QueueFileChoice(host::FileName(host::String(SaveScene(scene))));
  EXPECT_FALSE(host::CallCommand(ID_LOADER_COMMAND, doc));
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{Text(IDS_ERR_VERSIONOLD)});
  // Connections counts accepted connections, not only request lines, so this proves no check was
  // even started.
  EXPECT_EQ(server.Connections(), 0);
}

}  // namespace
