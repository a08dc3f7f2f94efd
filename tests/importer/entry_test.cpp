// The entry function, the start hook's registrations and the message hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/testing.h"
#include "import_c4d_Cleaner.h"
#include "import_c4d_Command.h"
#include "import_c4d_Ids.h"
#include "import_c4d_Main.h"
#include "import_c4d_Plugin.h"
#include "import_c4d_Sort.h"
#include "import_c4d_Updater.h"
#include "kelvo_symbols.h"
#include "plugin_folder.h"

// The plain allocation of the test program, able to fail once: the next allocation of the armed
// size throws as an exhausted heap does. Unarmed (size 0) it is malloc and free. Not in a
// sanitizer build: there the sanitizer's own new and delete stay, which check every pair.
#if defined(__SANITIZE_ADDRESS__)
#define KELVO_TEST_NEW_CAN_FAIL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
// Clang reports its sanitizers through __has_feature rather than through the GCC macro above, so
// any of these three also keeps the sanitizer's own new and delete.
#define KELVO_TEST_NEW_CAN_FAIL 0
#endif
#endif
#ifndef KELVO_TEST_NEW_CAN_FAIL
// Neither sanitizer check set the switch, so the replaced new and delete below are compiled in and
// an armed size can fail.
#define KELVO_TEST_NEW_CAN_FAIL 1
#endif

namespace {
// The size of the next allocation that must fail, with 0 meaning unarmed. The value is atomic so
// that one compare-exchange both tests the size and disarms it. At most one allocation fails per
// arming, even when several threads allocate at once.
std::atomic<std::size_t> gFailNewOfSize{0};
}  // namespace

#if KELVO_TEST_NEW_CAN_FAIL
// GCC pairs free with the replaced new where it inlines the two; they are malloc's own pair.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  // compare_exchange_strong overwrites its expected argument when the values differ, so a
  // throwaway copy of size is passed instead of size itself.
  std::size_t armed = size;
  // The size != 0 guard keeps a zero-byte request from matching the unarmed value 0 and failing.
  // Example: armed with 48, a 48-byte new swaps the value to 0 and throws. The next 48-byte new
  // sees 0 and goes on to malloc.
  if (size != 0 && gFailNewOfSize.compare_exchange_strong(armed, 0)) throw std::bad_alloc();
  // malloc(0) may return null without the heap being exhausted. Asking for one byte instead means
  // a null result can only mean exhaustion, and new still returns a distinct pointer for a
  // zero-size request.
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  // A real exhausted heap throws as the standard operator new does. No new-handler is consulted
  // here.
  throw std::bad_alloc();
}
// Both plain and sized delete are replaced so that every block from the malloc-based new is
// returned through free.
void operator delete(void* block) noexcept { std::free(block); }
// The size argument is not needed by free and is ignored.
void operator delete(void* block, std::size_t /*size*/) noexcept { std::free(block); }
#pragma GCC diagnostic pop
#endif

namespace {

using kelvo_test::InitPlugin;
using kelvo_test::SendPluginMessage;
using kelvo_test::StartPlugin;
using kelvo_test::TempPluginFolder;
using kelvo_test::UnloadPlugin;

// The plug-in folder of the build, with its res folder. Most tests init or start from it directly;
// the others copy it through TempPluginFolder before removing files.
const std::string kPluginDir = KELVO_PLUGIN_DIR;

// The lines a full start prints last. Tests compare them with the tail of the console. The second
// line is also used alone as the mark that the banner was printed at all.
const std::vector<std::string> kBanner = {
    "! =====================================",
    "! Kelvo importer for Cinema4D v2.60",
    "!",
    "! Initial build 2023 by https://www.kelvo-plugins.example",
    "! =====================================",
};

// Every registration of a full start, in the order the start hook makes them.
const std::vector<host::Int32> kAllIds = {
    ID_KELVO_TAG, ID_NEWNULL_TAG, ID_SORT_TAG, ID_UPDATE_TAG, ID_LOADER_COMMAND, ID_LOADER_HIDDEN, ID_SORTER,
    ID_CLEANER,   ID_UPDATER,     ID_LOADER_DIRECT, ID_RECEIVE_MESSAGE, ID_OBJ_NODE,
};
// The registrations made in every host kind. They are the first four of kAllIds, so a start that
// stops at a later row still has all of them.
const std::vector<host::Int32> kTagIds = {ID_KELVO_TAG, ID_NEWNULL_TAG, ID_SORT_TAG, ID_UPDATE_TAG};

// A registration counts as made when the host can find a plug-in record under its id.
bool Registered(host::Int32 id) { return host::FindPlugin(id) != nullptr; }

// Returns at most count lines. With fewer console lines than count it returns all of them, so a
// comparison against a longer expected list fails instead of reading before the start.
std::vector<std::string> LastLines(size_t count) {
  const auto& lines = host::test::ConsoleLines();
  // Clamps the start index to 0. For example, 3 lines and a count of 5 give from = 0.
  const size_t from = lines.size() > count ? lines.size() - count : 0;
  // The index is cast because iterator arithmetic takes the signed difference type.
  return {lines.begin() + static_cast<std::ptrdiff_t>(from), lines.end()};
}

// Matches whole lines only. A line that merely contains the text does not count.
bool ConsoleHas(const std::string& line) {
  const auto& lines = host::test::ConsoleLines();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Every failure line of the console, in order.
std::vector<std::string> FailureLines() {
  // The result keeps console order, so the tests can check which failure came first.
  std::vector<std::string> failures;
  for (const std::string& line : host::test::ConsoleLines()) {
    // rfind with position 0 can only match at the start of the line, which makes it a prefix test.
    if (line.rfind("Kelvo failed", 0) == 0) failures.push_back(line);
  }
  return failures;
}

// This is the same prefix test as FailureLines, for any prefix, answering only whether one line
// matches.
bool ConsoleHasPrefix(const std::string& prefix) {
  const auto& lines = host::test::ConsoleLines();
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// Each test resets the host's test state and unloads the plug-in both before and after it runs.
// This way no init count, folder or registration carries over between tests, whatever order they
// run in.
class EntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::test::Reset();
    UnloadPlugin();
  }
  void TearDown() override {
    UnloadPlugin();
    host::test::Reset();
  }
};

// ---------------------------------------------------------------------------------------------
// Entry actions

struct InitCase {
  // Used as the test name and printed for the case.
  const char* what;
  // The API number put into the entry info.
  host::Int32 apiNumber;
  const char* folder;  // nullptr: no folder
  // What c4d_main must answer for this init.
  host::Int32 answer;
};
// gtest prints a parameter with this overload in failure messages and listings instead of as raw
// bytes.
void PrintTo(const InitCase& c, std::ostream* out) { *out << c.what; }

class EntryInitTest : public EntryTest, public ::testing::WithParamInterface<InitCase> {};

// Sends ENTRY_INIT with filled entry info straight to c4d_main. The plug-in folder must be stored
// exactly when the init is accepted.
TEST_P(EntryInitTest, ChecksApiNumberAndFolder) {
  const InitCase& c = GetParam();
  host::EntryInfo info;
  info.apiNumber = c.apiNumber;
  info.pluginFolder = c.folder;
  // The host's function table goes in as well, so that only the API number and the folder decide
  // each case.
  info.functions = host::GetHostFunctions();
  EXPECT_EQ(c4d_main(host::ENTRY_INIT, &info, nullptr, nullptr), c.answer);
  if (c.answer == host::ENTRY_OK) {
    EXPECT_EQ(GetPluginFolder().GetString().Utf8(), c.folder);
  } else {
    // A refused init stores nothing, so the folder stays empty.
    EXPECT_TRUE(GetPluginFolder().IsEmpty());
  }
}

// The cases put the boundary between 2023999, which is refused, and 2024000, which is accepted.
// Zero and negative numbers are refused, and so is a good number that comes with a null or empty
// folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, EntryInitTest,
    ::testing::Values(InitCase{"current", 2024000, "/plugins/kelvo", host::ENTRY_OK},
                      InitCase{"newer", 2025100, "/plugins/kelvo", host::ENTRY_OK},
                      InitCase{"one_below", 2023999, "/plugins/kelvo", host::ENTRY_REFUSED},
                      InitCase{"older_generation", 23000, "/plugins/kelvo", host::ENTRY_REFUSED},
                      InitCase{"zero", 0, "/plugins/kelvo", host::ENTRY_REFUSED},
                      InitCase{"negative", -1, "/plugins/kelvo", host::ENTRY_REFUSED},
                      InitCase{"no_folder", 2024000, nullptr, host::ENTRY_REFUSED},
                      InitCase{"empty_folder", 2024000, "", host::ENTRY_REFUSED}),
    [](const ::testing::TestParamInfo<InitCase>& p) { return std::string(p.param.what); });

// Without entry info there is nothing to check, so the init is refused and no folder is stored.
TEST_F(EntryTest, InitWithoutInfoIsRefused) {
  EXPECT_EQ(c4d_main(host::ENTRY_INIT, nullptr, nullptr, nullptr), host::ENTRY_REFUSED);
  EXPECT_TRUE(GetPluginFolder().IsEmpty());
}

// Once an init has been accepted, later inits answer OK without checking anything. Even API number
// 0 passes, and the first folder stays.
TEST_F(EntryTest, OnlyTheFirstInitActs) {
  ASSERT_EQ(InitPlugin("/first"), host::ENTRY_OK);
  // Later inits neither check nor replace anything.
  EXPECT_EQ(InitPlugin("/second"), host::ENTRY_OK);
  // API number 0 would be refused by a first init.
  EXPECT_EQ(InitPlugin("/third", 0), host::ENTRY_OK);
  EXPECT_EQ(GetPluginFolder().GetString().Utf8(), "/first");
}

// A refused init must not raise the count of loads. Otherwise the single ENTRY_END below would
// leave the folder set.
TEST_F(EntryTest, RefusedInitDoesNotCountAsLoaded) {
  ASSERT_EQ(InitPlugin("/old", 2023000), host::ENTRY_REFUSED);
  ASSERT_EQ(InitPlugin(kPluginDir), host::ENTRY_OK);
  EXPECT_EQ(GetPluginFolder().GetString().Utf8(), kPluginDir);
  // One end answers the one accepted init.
  c4d_main(host::ENTRY_END, nullptr, nullptr, nullptr);
  EXPECT_TRUE(GetPluginFolder().IsEmpty());
}

// The test expects three ENTRY_ENDs to be needed after the start and two more inits. Only the last
// one clears the folder and unloads the resource strings.
TEST_F(EntryTest, EndReleasesOnlyAfterAsManyEndsAsInits) {
  ASSERT_EQ(StartPlugin(kPluginDir), host::ENTRY_OK);
  ASSERT_EQ(InitPlugin(kPluginDir), host::ENTRY_OK);
  ASSERT_EQ(InitPlugin(kPluginDir), host::ENTRY_OK);
  // The start loaded the resources, so a resource string is non-empty before any end.
  ASSERT_FALSE(host::GetResString(IDS_IMPORTNAME).IsEmpty());

  // Ends 1 and 2 must each leave the folder and the resources in place.
  for (int end = 1; end <= 2; ++end) {
    c4d_main(host::ENTRY_END, nullptr, nullptr, nullptr);
    EXPECT_EQ(GetPluginFolder().GetString().Utf8(), kPluginDir) << "after end " << end;
    EXPECT_FALSE(host::GetResString(IDS_IMPORTNAME).IsEmpty()) << "after end " << end;
  }
  c4d_main(host::ENTRY_END, nullptr, nullptr, nullptr);
  EXPECT_TRUE(GetPluginFolder().IsEmpty());
  EXPECT_TRUE(host::GetResString(IDS_IMPORTNAME).IsEmpty());
}

// An END before any init must not push the count below zero. If it did, one later init would need
// no END, or two ENDs, to be released.
TEST_F(EntryTest, EndWithoutInitChangesNothing) {
  c4d_main(host::ENTRY_END, nullptr, nullptr, nullptr);
  ASSERT_EQ(InitPlugin("/after"), host::ENTRY_OK);
  EXPECT_EQ(GetPluginFolder().GetString().Utf8(), "/after");
  // The stray end did not count towards this load: one end releases it.
  c4d_main(host::ENTRY_END, nullptr, nullptr, nullptr);
  EXPECT_TRUE(GetPluginFolder().IsEmpty());
}

// After a full release the next init acts as a first one again and stores the new folder.
TEST_F(EntryTest, LoadsAgainAfterFullUnload) {
  ASSERT_EQ(InitPlugin("/one"), host::ENTRY_OK);
  c4d_main(host::ENTRY_END, nullptr, nullptr, nullptr);
  ASSERT_EQ(InitPlugin("/two"), host::ENTRY_OK);
  EXPECT_EQ(GetPluginFolder().GetString().Utf8(), "/two");
}

// A resource file is the plug-in folder, then res, then the file name.
TEST_F(EntryTest, ResourceFilesLieInTheResFolder) {
  ASSERT_EQ(InitPlugin("/plugins/kelvo"), host::ENTRY_OK);
  EXPECT_EQ(GetResourceFile("Kelvo_logo.tif").GetString().Utf8(), "/plugins/kelvo/res/Kelvo_logo.tif");
}

// ENTRY_QUERY is answered with 0 and needs no info.
TEST_F(EntryTest, QueryAnswersZero) {
  EXPECT_EQ(c4d_main(host::ENTRY_QUERY, nullptr, nullptr, nullptr), 0);
}

// ---------------------------------------------------------------------------------------------
// Message hook

struct MessageCase {
  const char* what;
  // The message id sent to the hook.
  host::Int32 id;
  // Whether a pointer to an integer goes along as the message data.
  bool withData;
  host::Int32 answer;     // through the entry function: 1 handled, 0 not
  host::Int32 dataAfter;  // the integer the data points to
};
void PrintTo(const MessageCase& c, std::ostream* out) { *out << c.what; }

// A value the hook is not expected to write. If the integer still holds it afterwards, the hook
// did not touch the data.
constexpr host::Int32 kUntouched = -12345;

class HostMessageTest : public EntryTest, public ::testing::WithParamInterface<MessageCase> {};

// Each message goes through the entry function, which answers 1 or 0, and then straight to
// HostMessage, which must answer the same as a bool.
TEST_P(HostMessageTest, AnswersItsTable) {
  const MessageCase& c = GetParam();
  ASSERT_EQ(InitPlugin(kPluginDir), host::ENTRY_OK);
  host::Int32 value = kUntouched;
  EXPECT_EQ(SendPluginMessage(c.id, c.withData ? &value : nullptr), c.answer);
  // The data is only checked when it was sent. Without data, value keeps the sentinel.
  EXPECT_EQ(value, c.withData ? c.dataAfter : kUntouched);
  // The second call gets the value the first call may have written. Only the answer is compared
  // here.
  EXPECT_EQ(HostMessage(c.id, c.withData ? &value : nullptr), c.answer == 1);
}

// The version message needs data to write into. The menu message is handled without data. Ids the
// plug-in itself registers, such as its command and its core message, are not handled by the hook.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostMessageTest,
    ::testing::Values(
        MessageCase{"version", host::MSG_GETVERSION, true, 1, 10100},
        // Nothing to write into: not handled, and no crash.
        MessageCase{"version_without_data", host::MSG_GETVERSION, false, 0, kUntouched},
        MessageCase{"menu_without_main_menu", host::MSG_BUILDMENU, false, 1, kUntouched},
        // Without an earlier hand-over there is nothing to import again or to close.
        MessageCase{"import_without_handover", ID_LOADER_HIDDEN, false, 0, kUntouched},
        MessageCase{"close_without_handover", ID_CLOSE_DOCUMENT_MESSAGE, false, 0, kUntouched},
        MessageCase{"unknown_2", 2, true, 0, kUntouched},
        MessageCase{"unknown_negative", -1, true, 0, kUntouched},
        MessageCase{"unknown_near_menu", host::MSG_BUILDMENU - 1, true, 0, kUntouched},
        MessageCase{"unknown_command_id", ID_LOADER_COMMAND, true, 0, kUntouched},
        MessageCase{"unknown_core_event", ID_RECEIVE_MESSAGE, true, 0, kUntouched},
        MessageCase{"unknown_without_data", 12345, false, 0, kUntouched}),
    [](const ::testing::TestParamInfo<MessageCase>& p) { return std::string(p.param.what); });

// An init alone loads no strings. The resource message loads them from the res folder and answers
// 1.
TEST_F(EntryTest, ResourceMessageLoadsTheResFolder) {
  ASSERT_EQ(InitPlugin(kPluginDir), host::ENTRY_OK);
  ASSERT_TRUE(host::GetResString(IDS_IMPORTNAME).IsEmpty());
  EXPECT_EQ(SendPluginMessage(host::MSG_INIT_RESOURCE, nullptr), 1);
  EXPECT_FALSE(host::GetResString(IDS_IMPORTNAME).IsEmpty());
}

// RemoveResource with an empty name removes the res folder itself, which the test name describes.
// The init still succeeds, but the resource message answers 0.
TEST_F(EntryTest, ResourceMessageFailsWithoutResFolder) {
  TempPluginFolder folder(kPluginDir);
  folder.RemoveResource("");
  ASSERT_EQ(InitPlugin(folder.Path()), host::ENTRY_OK);
  EXPECT_EQ(SendPluginMessage(host::MSG_INIT_RESOURCE, nullptr), 0);
}

// ---------------------------------------------------------------------------------------------
// Registrations of a full start

struct RowExpectation {
  // The id under which the row is registered, which is also the key for FindPlugin.
  host::Int32 id;
  host::PLUGINTYPE type;
  host::Int32 info;
  // A resource string id; 0 means the row's literal name is used instead.
  host::Int32 nameId;     // 0: the name is literal
  const char* name;       // literal name when nameId is 0
  host::Int32 helpId;     // 0: no help text
  // Whether the record must carry an icon.
  bool icon;
  // The description resource name expected on the record; empty for rows that have none.
  const char* description;
};

// One row per registration, in the same order as kAllIds.
const std::vector<RowExpectation> kRows = {
    {ID_KELVO_TAG, host::PLUGINTYPE::TAG, 1, IDS_TAG_KELVO, nullptr, 0, true, "tkelvotag"},
    {ID_NEWNULL_TAG, host::PLUGINTYPE::TAG, 0x30000000, IDS_TAG_NEWNULL, nullptr, 0, false, "tnewnulltag"},
    {ID_SORT_TAG, host::PLUGINTYPE::TAG, 1, IDS_TAG_SORT, nullptr, 0, true, "tsorttag"},
    {ID_UPDATE_TAG, host::PLUGINTYPE::TAG, 1, IDS_TAG_UPDATE, nullptr, 0, true, "tupdatetag"},
    {ID_LOADER_COMMAND, host::PLUGINTYPE::COMMAND, 0x20000000, IDS_IMPORTNAME, nullptr, IDS_STATUSCLICK, true, ""},
    {ID_LOADER_HIDDEN, host::PLUGINTYPE::COMMAND, 0x20000000, IDS_IMPORTNAME, nullptr, IDS_STATUSCLICK, false, ""},
    {ID_SORTER, host::PLUGINTYPE::COMMAND, 0x20000000, IDS_SORTERNAME, nullptr, IDS_SORTERSTATUS, true, ""},
    {ID_CLEANER, host::PLUGINTYPE::COMMAND, 0x20000000, IDS_CLEANERNAME, nullptr, IDS_CLEANERSTATUS, true, ""},
    {ID_UPDATER, host::PLUGINTYPE::COMMAND, 0x20000000, IDS_UPDATERNAME, nullptr, IDS_UPDATERSTATUS, true, ""},
    {ID_LOADER_DIRECT, host::PLUGINTYPE::SCENELOADER, 0, IDS_LOADERNAME, nullptr, 0, false, ""},
    {ID_RECEIVE_MESSAGE, host::PLUGINTYPE::COREMESSAGE, 1, 0, "", 0, false, ""},
    {ID_OBJ_NODE, host::PLUGINTYPE::NODE, 0x40000000, 0, "Kelvo AcObject Node", 0, false, ""},
};

// Checks every registered record against its row. A full start must end with the banner and print
// no failure line.
TEST_F(EntryTest, FullStartRegistersEveryRowAndPrintsTheBanner) {
  ASSERT_EQ(StartPlugin(kPluginDir), host::ENTRY_OK);
  for (const RowExpectation& row : kRows) {
    SCOPED_TRACE(row.id);
    const host::PluginRecord* record = host::FindPlugin(row.id);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->type, row.type);
    EXPECT_EQ(record->info, row.info);
    // The expected name comes from the resource string when the row names one, else from the
    // literal.
    const host::String name = row.nameId != 0 ? host::GetResString(row.nameId) : host::String(row.name);
    EXPECT_EQ(record->name.Utf8(), name.Utf8());
    // If the resource string came back empty, the comparison above would pass on two empty names.
    // This line makes an empty name fail for resource-named rows.
    EXPECT_FALSE(record->name.IsEmpty() && row.nameId != 0);
    EXPECT_EQ(record->help.Utf8(), row.helpId != 0 ? host::GetResString(row.helpId).Utf8() : "");
    EXPECT_EQ(record->icon != nullptr, row.icon);
    EXPECT_EQ(record->description.Utf8(), row.description);
    // Each plug-in type needs its own hook on the record: commands need a command object, the core
    // message plug-in needs its message callback, and tags, the scene loader and the node need an
    // allocation function.
    if (row.type == host::PLUGINTYPE::COMMAND) {
      EXPECT_TRUE(record->command != nullptr);
    } else if (row.type == host::PLUGINTYPE::COREMESSAGE) {
      EXPECT_TRUE(record->message != nullptr);
    } else {
      EXPECT_NE(record->alloc, nullptr);
    }
  }
  EXPECT_EQ(LastLines(kBanner.size()), kBanner);
  // Only checking for a missing failure line is not enough, because a failed start would not print
  // the banner compared above.
  EXPECT_FALSE(ConsoleHasPrefix("Kelvo failed"));
}

// The two type icons must be 16 by 16 cells cut side by side from the type image, left cell first.
TEST_F(EntryTest, TypeIconsAreTheTwoCellsOfTheTypeImage) {
  ASSERT_EQ(StartPlugin(kPluginDir), host::ENTRY_OK);
  // The custom deleter frees the bitmap through the host on every way out, including a failed
  // ASSERT.
  std::unique_ptr<host::Bitmap, void (*)(host::Bitmap*)> image(host::Bitmap::Alloc(),
                                                                [](host::Bitmap* b) { host::Bitmap::Free(b); });
  ASSERT_EQ(image->Init(GetResourceFile("Kelvo_type.tif")), host::IMAGERESULT::OK);
  const host::Int32 ids[] = {ID_ICON_TYPE_0, ID_ICON_TYPE_1};
  // Cell c covers image columns c*16 to c*16+15. For example, cell 1 with x = 0 is compared with
  // image pixel (16, y).
  for (int cell = 0; cell < 2; ++cell) {
    SCOPED_TRACE(cell);
    const host::Bitmap* icon = host::GetIcon(ids[cell]);
    ASSERT_NE(icon, nullptr);
    ASSERT_EQ(icon->GetWidth(), 16);
    ASSERT_EQ(icon->GetHeight(), 16);
    bool same = true;
    for (int y = 0; y < 16; ++y) {
      // The && keeps same false from the first differing pixel on.
      for (int x = 0; x < 16; ++x) same = same && icon->GetPixel(x, y) == image->GetPixel(cell * 16 + x, y);
    }
    EXPECT_TRUE(same);
  }
}

// A refused registration ends the start with its line; what came before stays registered.
struct RefusalCase {
  host::Int32 id;
  // The name the start prints in its failure line for this row.
  const char* label;
};
// The id is printed too because two rows share a label.
void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.label << " " << c.id; }

class RegistrationRefusedTest : public EntryTest, public ::testing::WithParamInterface<RefusalCase> {};

// Refuses one registration. The start must then fail with a single failure line naming it, printed
// last, and with no banner.
TEST_P(RegistrationRefusedTest, StopsTheStartAtThatRow) {
  const RefusalCase& c = GetParam();
  host::test::RefuseRegistration(c.id);
  EXPECT_EQ(StartPlugin(kPluginDir), host::ENTRY_FAILED);
  EXPECT_EQ(FailureLines(), std::vector<std::string>{std::string("Kelvo failed to register '") + c.label + "'"});
  EXPECT_EQ(LastLines(1), FailureLines());
  EXPECT_FALSE(ConsoleHas(kBanner[1]));

  // Registration stops at the refused row. Every id before it is registered, and it and every
  // later id are not.
  const auto at = std::find(kAllIds.begin(), kAllIds.end(), c.id);
  ASSERT_NE(at, kAllIds.end());
  for (auto it = kAllIds.begin(); it != kAllIds.end(); ++it) {
    // it < at compares the positions in kAllIds, which random-access iterators allow.
    EXPECT_EQ(Registered(*it), it < at) << "id " << *it;
  }
}

// Both command rows print the same label, so the hidden command's refusal reads as the loader
// command's.
INSTANTIATE_TEST_SUITE_P(Rows, RegistrationRefusedTest,
                         ::testing::Values(RefusalCase{ID_KELVO_TAG, "KelvoTag"},
                                           RefusalCase{ID_NEWNULL_TAG, "NewNullTag"},
                                           RefusalCase{ID_SORT_TAG, "SortTag"},
                                           RefusalCase{ID_UPDATE_TAG, "UpdateTag"},
                                           RefusalCase{ID_LOADER_COMMAND, "LoaderCommand"},
                                           RefusalCase{ID_LOADER_HIDDEN, "LoaderCommand"},
                                           RefusalCase{ID_SORTER, "Sorter"},
                                           RefusalCase{ID_CLEANER, "Cleaner"},
                                           RefusalCase{ID_UPDATER, "Updater"},
                                           RefusalCase{ID_LOADER_DIRECT, "LoaderDirect"},
                                           RefusalCase{ID_RECEIVE_MESSAGE, "ReceiveMessage"},
                                           RefusalCase{ID_OBJ_NODE, "ObjNode"}),
                         [](const ::testing::TestParamInfo<RefusalCase>& p) {
                           // Named by id, since labels repeat across rows.
                           return std::to_string(p.param.id);
                         });

// Empty string resources: the commands name the missing symbol (help before name), the others
// fail silently; the start then names the registration.
struct BlankCase {
  const char* what;
  // Resource strings blanked before the start.
  std::vector<host::Int32> blank;
  // Compared with the whole list, so an extra or missing failure line fails the case.
  std::vector<std::string> lines;  // every failure line of the console
  // Every id of kAllIds before this one must be registered, and this one and all after it must not
  // be.
  host::Int32 firstMissing;        // first id of the full order that is not registered
};
void PrintTo(const BlankCase& c, std::ostream* out) { *out << c.what; }

class BlankStringTest : public EntryTest, public ::testing::WithParamInterface<BlankCase> {};

// The last failure line must also be the last console line, so the start prints nothing after
// naming the failed registration.
TEST_P(BlankStringTest, FailsTheRegistrationWithItsLines) {
  const BlankCase& c = GetParam();
  for (host::Int32 id : c.blank) host::test::BlankString(id);
  EXPECT_EQ(StartPlugin(kPluginDir), host::ENTRY_FAILED);
  EXPECT_EQ(FailureLines(), c.lines);
  EXPECT_EQ(LastLines(1), std::vector<std::string>{c.lines.back()});
  const auto at = std::find(kAllIds.begin(), kAllIds.end(), c.firstMissing);
  ASSERT_NE(at, kAllIds.end());
  for (auto it = kAllIds.begin(); it != kAllIds.end(); ++it) EXPECT_EQ(Registered(*it), it < at) << "id " << *it;
}

// When both name and help are blank, only the help string is named. The help is checked first, and
// the first missing string stops the registration. Tags and the scene loader print no string line
// at all.
INSTANTIATE_TEST_SUITE_P(
    Strings, BlankStringTest,
    ::testing::Values(
        BlankCase{"tag_name", {IDS_TAG_KELVO}, {"Kelvo failed to register 'KelvoTag'"}, ID_KELVO_TAG},
        BlankCase{"newnull_name", {IDS_TAG_NEWNULL}, {"Kelvo failed to register 'NewNullTag'"}, ID_NEWNULL_TAG},
        BlankCase{"sorttag_name", {IDS_TAG_SORT}, {"Kelvo failed to register 'SortTag'"}, ID_SORT_TAG},
        BlankCase{"updatetag_name", {IDS_TAG_UPDATE}, {"Kelvo failed to register 'UpdateTag'"}, ID_UPDATE_TAG},
        BlankCase{"import_help",
                  {IDS_STATUSCLICK},
                  {"Kelvo failed to load str: IDS_STATUSCLICK", "Kelvo failed to register 'LoaderCommand'"},
                  ID_LOADER_COMMAND},
        BlankCase{"import_name",
                  {IDS_IMPORTNAME},
                  {"Kelvo failed to load str: IDS_IMPORTNAME", "Kelvo failed to register 'LoaderCommand'"},
                  ID_LOADER_COMMAND},
        BlankCase{"import_both",
                  {IDS_IMPORTNAME, IDS_STATUSCLICK},
                  {"Kelvo failed to load str: IDS_STATUSCLICK", "Kelvo failed to register 'LoaderCommand'"},
                  ID_LOADER_COMMAND},
        BlankCase{"sorter_help",
                  {IDS_SORTERSTATUS},
                  {"Kelvo failed to load str: IDS_SORTERSTATUS", "Kelvo failed to register 'Sorter'"},
                  ID_SORTER},
        BlankCase{"sorter_name",
                  {IDS_SORTERNAME},
                  {"Kelvo failed to load str: IDS_SORTERNAME", "Kelvo failed to register 'Sorter'"},
                  ID_SORTER},
        BlankCase{"cleaner_help",
                  {IDS_CLEANERSTATUS},
                  {"Kelvo failed to load str: IDS_CLEANERSTATUS", "Kelvo failed to register 'Cleaner'"},
                  ID_CLEANER},
        BlankCase{"cleaner_name",
                  {IDS_CLEANERNAME},
                  {"Kelvo failed to load str: IDS_CLEANERNAME", "Kelvo failed to register 'Cleaner'"},
                  ID_CLEANER},
        BlankCase{"updater_help",
                  {IDS_UPDATERSTATUS},
                  {"Kelvo failed to load str: IDS_UPDATERSTATUS", "Kelvo failed to register 'Updater'"},
                  ID_UPDATER},
        BlankCase{"updater_both",
                  {IDS_UPDATERNAME, IDS_UPDATERSTATUS},
                  {"Kelvo failed to load str: IDS_UPDATERSTATUS", "Kelvo failed to register 'Updater'"},
                  ID_UPDATER},
        BlankCase{"updater_name_only",
                  {IDS_UPDATERNAME},
                  {"Kelvo failed to load str: IDS_UPDATERNAME", "Kelvo failed to register 'Updater'"},
                  ID_UPDATER},
        BlankCase{"loader_name", {IDS_LOADERNAME}, {"Kelvo failed to register 'LoaderDirect'"}, ID_LOADER_DIRECT}),
    [](const ::testing::TestParamInfo<BlankCase>& p) { return std::string(p.param.what); });

// A missing icon file leaves that plug-in without an icon; the start goes on.
struct IconCase {
  // The file removed from the res folder of a copied plug-in folder.
  const char* file;
  // The only registration that must lose its icon.
  host::Int32 id;
};
void PrintTo(const IconCase& c, std::ostream* out) { *out << c.file; }

class MissingIconTest : public EntryTest, public ::testing::WithParamInterface<IconCase> {};

// Every row is still registered. Only the row tied to the removed file loses its icon, and the
// banner is printed as in a full start.
TEST_P(MissingIconTest, RegistersWithoutTheIcon) {
  const IconCase& c = GetParam();
  TempPluginFolder folder(kPluginDir);
  folder.RemoveResource(c.file);
  ASSERT_EQ(StartPlugin(folder.Path()), host::ENTRY_OK);
  for (const RowExpectation& row : kRows) {
    const host::PluginRecord* record = host::FindPlugin(row.id);
    ASSERT_NE(record, nullptr) << "id " << row.id;
    EXPECT_EQ(record->icon != nullptr, row.icon && row.id != c.id) << "id " << row.id;
  }
  EXPECT_EQ(LastLines(kBanner.size()), kBanner);
  EXPECT_FALSE(ConsoleHasPrefix("Kelvo failed"));
}

INSTANTIATE_TEST_SUITE_P(Files, MissingIconTest,
                         ::testing::Values(IconCase{"Kelvo_tag.tif", ID_KELVO_TAG},
                                           IconCase{"Kelvo_nosort.tif", ID_SORT_TAG},
                                           IconCase{"Kelvo_noupdate.tif", ID_UPDATE_TAG},
                                           IconCase{"Kelvo_window.tif", ID_LOADER_COMMAND},
                                           IconCase{"Kelvo_sort.tif", ID_SORTER},
                                           IconCase{"Kelvo_delnull.tif", ID_CLEANER},
                                           IconCase{"Kelvo_update.tif", ID_UPDATER}),
                         [](const ::testing::TestParamInfo<IconCase>& p) {
                           // The test name is the file name up to its first dot.
                           std::string name = p.param.file;
                           return name.substr(0, name.find('.'));
                         });

// A command whose object cannot be allocated is not registered: the registration fails as a
// refused one does, and no exception leaves the start.
struct CommandMemoryCase {
  const char* what;
  // The registration function called directly.
  bool (*registration)();
  // The allocation size that is armed to fail, which is the size of the command's object.
  std::size_t objectSize;
  host::Int32 id;
};
void PrintTo(const CommandMemoryCase& c, std::ostream* out) { *out << c.what; }

class CommandObjectMemoryTest : public EntryTest, public ::testing::WithParamInterface<CommandMemoryCase> {};

// Fails the allocation of exactly the command object's size while the command registers. The
// registration must answer false, must not throw and must leave the id unregistered.
TEST_P(CommandObjectMemoryTest, FailsTheRegistrationWhenTheCommandCannotBeAllocated) {
  if (!KELVO_TEST_NEW_CAN_FAIL) GTEST_SKIP() << "the sanitizer's new cannot be made to fail";
  const CommandMemoryCase& c = GetParam();
  ASSERT_EQ(InitPlugin(kPluginDir), host::ENTRY_OK);
  // Resource strings are loaded first, so the registration reaches the allocation instead of
  // stopping at a blank string.
  ASSERT_EQ(SendPluginMessage(host::MSG_INIT_RESOURCE, nullptr), 1);
  gFailNewOfSize = c.objectSize;
  bool registered = true;
  // The registration is expected to catch the bad_alloc itself.
  EXPECT_NO_THROW(registered = c.registration());
  // exchange returns the armed size and disarms in one step. A result of 0 means the replaced new
  // consumed the arming. Any other result means no allocation of that size was made, and the reset
  // keeps a later allocation from failing.
  const bool failed = gFailNewOfSize.exchange(0) == 0;
  ASSERT_TRUE(failed) << "no allocation of the command's size was made";
  EXPECT_FALSE(registered);
  EXPECT_FALSE(Registered(c.id));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandObjectMemoryTest,
    ::testing::Values(
        CommandMemoryCase{"loader_command", RegisterLoaderCommand, sizeof(cCommandPluginKELVO), ID_LOADER_COMMAND},
        CommandMemoryCase{"sorter", RegisterSorter, sizeof(cCommandSorter), ID_SORTER},
        CommandMemoryCase{"cleaner", RegisterCleaner, sizeof(cCommandCleaner), ID_CLEANER},
        CommandMemoryCase{"updater", RegisterUpdater, sizeof(cCommandUpdater), ID_UPDATER}),
    [](const ::testing::TestParamInfo<CommandMemoryCase>& p) { return std::string(p.param.what); });

// Without the type image the four tags still register. The loader command is the first
// registration to fail, the hidden command is never reached, and neither type icon exists.
TEST_F(EntryTest, MissingTypeImageStopsTheStartBeforeTheCommands) {
  TempPluginFolder folder(kPluginDir);
  folder.RemoveResource("Kelvo_type.tif");
  EXPECT_EQ(StartPlugin(folder.Path()), host::ENTRY_FAILED);
  EXPECT_EQ(LastLines(2), (std::vector<std::string>{"Kelvo failed to load image: Kelvo_type.tif",
                                                   "Kelvo failed to register 'LoaderCommand'"}));
  for (host::Int32 id : kTagIds) EXPECT_TRUE(Registered(id)) << "id " << id;
  EXPECT_FALSE(Registered(ID_LOADER_COMMAND));
  EXPECT_FALSE(Registered(ID_LOADER_HIDDEN));
  EXPECT_EQ(host::GetIcon(ID_ICON_TYPE_0), nullptr);
  EXPECT_EQ(host::GetIcon(ID_ICON_TYPE_1), nullptr);
}

// A file that is not an image fails the same way as a missing one, with the same two lines.
TEST_F(EntryTest, UnreadableTypeImageStopsTheStart) {
  TempPluginFolder folder(kPluginDir);
  folder.RemoveResource("Kelvo_type.tif");
  {
    std::FILE* f = std::fopen((folder.Path() + "/res/Kelvo_type.tif").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not an image", f);
    std::fclose(f);
  }
  EXPECT_EQ(StartPlugin(folder.Path()), host::ENTRY_FAILED);
  EXPECT_EQ(LastLines(2), (std::vector<std::string>{"Kelvo failed to load image: Kelvo_type.tif",
                                                   "Kelvo failed to register 'LoaderCommand'"}));
}

// Hosts without a user get the tags only: nothing else is registered and no banner is printed.
class HostKindTest : public EntryTest, public ::testing::WithParamInterface<host::VERSIONTYPE> {};

// Each of these host kinds counts as not full. The start succeeds with only the tags, prints no
// line beginning with "!" (so no banner), and loads no type icon.
TEST_P(HostKindTest, RegistersOnlyTheTags) {
  host::test::SetVersionType(GetParam());
  EXPECT_FALSE(IsFullApplication());
  EXPECT_EQ(StartPlugin(kPluginDir), host::ENTRY_OK);
  for (host::Int32 id : kAllIds) {
    const bool tag = std::find(kTagIds.begin(), kTagIds.end(), id) != kTagIds.end();
    EXPECT_EQ(Registered(id), tag) << "id " << id;
  }
  EXPECT_FALSE(ConsoleHasPrefix("!"));
  EXPECT_FALSE(ConsoleHasPrefix("Kelvo failed"));
  EXPECT_EQ(host::GetIcon(ID_ICON_TYPE_0), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Kinds, HostKindTest,
                         ::testing::Values(host::VERSIONTYPE::COMMANDLINE, host::VERSIONTYPE::LITE,
                                           host::VERSIONTYPE::TEAMRENDER_CLIENT,
                                           host::VERSIONTYPE::TEAMRENDER_SERVER, host::VERSIONTYPE::CINEWARE));

// A refused tag still fails the start in a host kind without a user, with the tag's line last.
TEST_F(EntryTest, TagRefusalInOtherHostKindsStillFailsTheStart) {
  host::test::SetVersionType(host::VERSIONTYPE::COMMANDLINE);
  host::test::RefuseRegistration(ID_UPDATE_TAG);
  EXPECT_EQ(StartPlugin(kPluginDir), host::ENTRY_FAILED);
  EXPECT_EQ(LastLines(1), std::vector<std::string>{"Kelvo failed to register 'UpdateTag'"});
}

// After the reset in SetUp the host kind is the full application, which the other tests rely on
// when they start the plug-in.
TEST_F(EntryTest, FullApplicationIsTheOnlyFullKind) {
  EXPECT_TRUE(IsFullApplication());
}

}  // namespace
