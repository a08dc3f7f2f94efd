// File > Open of scene files: the scene loader called from a second thread as the host calls it,
// the hand-over to the import on the main thread, the choice of the target document, the core
// event and the plug-in messages that close the document the host opened for the load.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/host.h"
#include "host/testing.h"
#include "import_c4d_Direct.h"
#include "import_c4d_Ids.h"
#include "import_c4d_Message.h"
#include "import_fixture.h"
#include "kelvo_symbols.h"
#include "scene_writer.h"

namespace {

using kelvo_test::ImportFixture;

constexpr const char* kSeparator = "=====================================";

// Every console line with the thread that wrote it.
class ConsoleThreads {
 public:
  ConsoleThreads() {
    host::test::SetConsoleEcho([this](const std::string& line) {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.emplace_back(line, std::this_thread::get_id());
    });
  }
  ~ConsoleThreads() { host::test::SetConsoleEcho(nullptr); }
  ConsoleThreads(const ConsoleThreads&) = delete;
  ConsoleThreads& operator=(const ConsoleThreads&) = delete;

  // The thread that wrote the first line starting with prefix.
  std::thread::id WriterOf(const std::string& prefix) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [line, id] : lines_) {
      if (line.rfind(prefix, 0) == 0) return id;
    }
    return {};
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::string, std::thread::id>> lines_;
};

class DirectLoader : public ImportFixture {
 protected:
  void SetUp() override {
    ImportFixture::SetUp();
    path = SaveScene(testscene::SmallScene(), "hall");
  }

  // The host's side of a load: the loader runs on a second thread while this (the main) thread
  // serves the main-thread jobs; meanwhile runs once the hand-over has been queued.
  host::FILEERROR LoadOnWorker(host::Document* loading, host::Int32 flags, const std::function<void()>& meanwhile = {}) {
    std::atomic<bool> done{false};
    host::FILEERROR result = host::FILEERROR::UNKNOWN_VALUE;
    std::thread worker([&] {
      cDirectMethod loader;
      result = loader.LoadFile(nullptr, host::FileName(host::String(path)), loading, flags, nullptr);
      done = true;
    });
    while (!done && host::PendingMainThreadJobs() == 0) host::WaitForMainThreadWork(0.005);
    if (meanwhile) meanwhile();
    while (!done) {
      host::RunMainThreadJobs();
      host::WaitForMainThreadWork(0.005);
    }
    worker.join();
    return result;
  }

  // What the host does once a load has succeeded: it shows the document it loaded into.
  static void ShowLoaded(host::Document* loading) {
    if (!host::IsDocumentOpen(loading)) host::InsertDocument(loading);
  }

  static bool HasImportRoot(const host::Document* doc) {
    for (const host::Object* o = doc->GetFirstObject(); o != nullptr; o = o->GetNext()) {
      if (o->GetTag(ID_KELVO_TAG) != nullptr) return true;
    }
    return false;
  }

  static int ImportRoots(const host::Document* doc) {
    int n = 0;
    for (const host::Object* o = doc->GetFirstObject(); o != nullptr; o = o->GetNext()) {
      n += o->GetTag(ID_KELVO_TAG) != nullptr ? 1 : 0;
    }
    return n;
  }

  std::string path;
};

// ---------------------------------------------------------------- where a File > Open imports

struct OpenCase {
  const char* label;
  bool merge;
  bool activeDocument;          // a document is active when the load begins
  bool loadIntoActive;          // the host hands the active document itself to the loader
  bool closeActiveMeanwhile;    // the user closes it while the hand-over waits for the main thread
  bool expectNewTarget;         // the import goes into a new document (else into the active one)
  bool expectLoadingClosed;
};
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.label; }

class FileOpen : public DirectLoader, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(FileOpen, ImportsIntoThePickedDocumentAndClosesTheLoadingOne) {
  const OpenCase& c = GetParam();
  host::Document* active = nullptr;
  if (c.activeDocument) {
    active = ShownDocument("project.c4d", "/work/project");
    host::Object* existing = host::Object::Alloc(host::Onull);
    existing->SetName("existing");
    active->InsertObject(existing);
  }
  host::Document* loading = c.loadIntoActive ? active : host::Document::Alloc();
  const host::Int32 flags = c.merge ? host::SCENEFILTER_MERGESCENE : 0;

  const host::FILEERROR result = LoadOnWorker(loading, flags, [&] {
    if (c.closeActiveMeanwhile) host::KillDocument(active);
  });
  EXPECT_EQ(result, host::FILEERROR::NONE);
  if (c.closeActiveMeanwhile) active = nullptr;

  // The target is the active document now, and holds the import.
  host::Document* target = host::GetActiveDocument();
  ASSERT_NE(target, nullptr);
  EXPECT_TRUE(HasImportRoot(target));
  if (c.expectNewTarget) {
    EXPECT_NE(target, active);
    EXPECT_NE(target, loading);
  } else {
    EXPECT_EQ(target, active);
  }
  const bool eventPosted = target != loading;
  EXPECT_EQ(host::test::CoreEvents().size(), eventPosted ? 1u : 0u);

  ShowLoaded(loading);
  host::ProcessEvents();
  EXPECT_EQ(host::IsDocumentOpen(loading), !c.expectLoadingClosed);
  EXPECT_TRUE(host::IsDocumentOpen(target));
  if (eventPosted) {
    EXPECT_EQ(host::test::PluginMessages(), std::vector<host::Int32>{ID_CLOSE_DOCUMENT_MESSAGE});
  }
  if (c.activeDocument && !c.closeActiveMeanwhile) {
    EXPECT_TRUE(host::IsDocumentOpen(active));
  }
}

INSTANTIATE_TEST_SUITE_P(
    DirectLoader, FileOpen,
    ::testing::Values(OpenCase{"saved_document_active", false, true, false, false, false, true},
                      OpenCase{"active_closed_meanwhile", false, true, false, true, true, true},
                      OpenCase{"no_document_active", false, false, false, false, true, true},
                      OpenCase{"merge_into_active", true, true, true, false, false, false},
                      OpenCase{"active_is_the_loading_document", false, true, true, false, false, false}),
    [](const auto& p) { return std::string(p.param.label); });

TEST_F(DirectLoader, TheImportRunsOnTheMainThreadWhileTheLoaderWaits) {
  ConsoleThreads threads;
  host::Document* active = ShownDocument("project.c4d", "/work/project");
  host::Document* loading = host::Document::Alloc();
  ASSERT_EQ(LoadOnWorker(loading, 0), host::FILEERROR::NONE);
  const std::thread::id main = std::this_thread::get_id();
  EXPECT_NE(threads.WriterOf("File Opened from File Menu: "), main);
  EXPECT_NE(threads.WriterOf("File Opened from File Menu: "), std::thread::id());
  EXPECT_EQ(threads.WriterOf("Binary file version: "), main);
  EXPECT_EQ(threads.WriterOf("Total Run Time:"), main);
  EXPECT_TRUE(HasImportRoot(active));
  host::Document::Free(loading);
}

TEST_F(DirectLoader, OnTheMainThreadTheImportRunsDirectly) {
  host::Document* active = ShownDocument("project.c4d", "/work/project");
  host::Document* loading = host::Document::Alloc();
  cDirectMethod loader;
  EXPECT_EQ(loader.LoadFile(nullptr, host::FileName(host::String(path)), loading, 0, nullptr), host::FILEERROR::NONE);
  EXPECT_TRUE(HasImportRoot(active)) << "done before the load returns, without serving any queue";
  EXPECT_EQ(host::PendingMainThreadJobs(), 0);
  host::Document::Free(loading);
}

TEST_F(DirectLoader, TheHostsFileOpenRunsTheWholeChain) {
  host::Document* active = ShownDocument("project.c4d", "/work/project");
  ASSERT_EQ(host::OpenSceneFile(host::FileName(host::String(path)), 0, true), host::FILEERROR::NONE);
  ASSERT_EQ(host::GetDocuments().size(), 2u) << "the host shows the document it loaded into";
  EXPECT_TRUE(ConsoleHas("File Opened from File Menu: " + path));
  host::ProcessEvents();
  EXPECT_EQ(host::GetDocuments(), std::vector<host::Document*>{active});
  EXPECT_EQ(host::GetActiveDocument(), active);
  EXPECT_EQ(ImportRoots(active), 1);
  ASSERT_EQ(host::test::CoreEvents().size(), 1u);
  EXPECT_EQ(host::test::CoreEvents()[0].id, ID_RECEIVE_MESSAGE);
  EXPECT_EQ(host::test::PluginMessages(), std::vector<host::Int32>{ID_CLOSE_DOCUMENT_MESSAGE});
}

TEST_F(DirectLoader, FileOpenLeavesTheImportedDocumentActiveWhenAnotherWasOpenedAfterIt) {
  host::Document* active = ShownDocument("project.c4d", "/work/project");
  host::Document* other = ShownDocument("other.c4d", "/work/other");
  host::SetActiveDocument(active);
  ASSERT_EQ(host::OpenSceneFile(host::FileName(host::String(path)), 0, true), host::FILEERROR::NONE);
  host::ProcessEvents();
  EXPECT_EQ(host::GetDocuments(), (std::vector<host::Document*>{active, other}));
  EXPECT_EQ(ImportRoots(active), 1);
  EXPECT_EQ(host::GetActiveDocument(), active) << "the scene imported into is active again, not the one opened last";
}

// The user asks the options for a new document: the import makes it and shows it, and the
// File > Open then makes the document it picked active again, so that once the loading document
// is closed the user is back in the scene the file was opened from.
TEST_F(DirectLoader, FileOpenIntoANewDocumentLeavesThePickedDocumentActive) {
  host::Document* active = ShownDocument("project.c4d", "/work/project");
  host::test::QueueDialogAnswer({{{IDC_MODE_NEWDOC, host::Value(true)}}, host::DIALOG_OK});
  ASSERT_EQ(host::OpenSceneFile(host::FileName(host::String(path)), 0, true), host::FILEERROR::NONE);
  host::ProcessEvents();
  const std::vector<host::Document*> docs = host::GetDocuments();
  ASSERT_EQ(docs.size(), 2u) << "the picked document and the import's own";
  EXPECT_EQ(docs[0], active);
  EXPECT_EQ(ImportRoots(active), 0);
  EXPECT_EQ(ImportRoots(docs[1]), 1);
  EXPECT_EQ(host::GetActiveDocument(), active);
}

TEST_F(DirectLoader, AFailedImportIsShownAndTheLoadStillSucceeds) {
  ShownDocument("project.c4d", "/work/project");
  const std::vector<uint8_t> bytes = {'K', 'L', 'V', 'O', 'B', 'I', 'N'};
  path = SaveBytes(bytes, "broken", "KELVO");
  host::Document* loading = host::Document::Alloc();
  EXPECT_EQ(LoadOnWorker(loading, 0), host::FILEERROR::NONE);
  ASSERT_EQ(host::test::MessageBoxes().size(), 1u);
  EXPECT_EQ(host::test::MessageBoxes()[0].text, host::GetResString(IDS_ERR_HEADER).Utf8());
  host::Document::Free(loading);
}

// No document is active, and the new document to import into cannot be made: the import still
// runs and says what failed, and the document the host loaded into is closed, instead of the host
// showing it empty as the loaded file without a word.
TEST_F(DirectLoader, ANewTargetThatCannotBeMadeIsShownAndTheLoadingDocumentClosed) {
  host::Document* loading = host::Document::Alloc();
  const host::Int64 reports = host::test::OutOfMemoryReports();
  host::test::FailAllocations(0, 1);  // the new document to import into
  cDirectMethod loader;
  EXPECT_EQ(loader.LoadFile(nullptr, host::FileName(host::String(path)), loading, 0, nullptr), host::FILEERROR::NONE);
  host::test::FailAllocations(0, 0);
  ASSERT_EQ(host::test::OutOfMemoryReports(), reports + 1);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{host::GetResString(IDS_ERR_NEWDOCUMENT).Utf8()});

  ShowLoaded(loading);
  host::ProcessEvents();
  EXPECT_FALSE(host::IsDocumentOpen(loading));
  EXPECT_TRUE(host::GetDocuments().empty());
}

// ---------------------------------------------------------------- the hand-over record

TEST_F(DirectLoader, TheHandOverRecordKeepsWeakLinks) {
  host::Document* active = ShownDocument("project.c4d", "/work/project");
  host::Document* loading = host::Document::Alloc();
  cDirectMethod loader;
  loader.LoadFile(nullptr, host::FileName(host::String(path)), loading, host::SCENEFILTER_MERGESCENE | 1, nullptr);
  const auto& lines = host::test::ConsoleLines();
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
            (std::vector<std::string>{kSeparator, "File Opened from File Menu: " + path, kSeparator,
                                      "Not Found BaseContainer: Direct Loader", kSeparator}));

  const host::Container* record = host::GetWorldPluginData(ID_LOADER_DIRECT);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->GetFileName(HANDOVER_FILE).Native(), path);
  EXPECT_EQ(record->GetLink(HANDOVER_ACTIVE_DOCUMENT), active);
  EXPECT_EQ(record->GetLink(HANDOVER_LOADING_DOCUMENT), loading);
  EXPECT_TRUE(record->GetBool(HANDOVER_MERGE));

  host::Document::Free(loading);
  EXPECT_EQ(host::GetWorldPluginData(ID_LOADER_DIRECT)->GetLink(HANDOVER_LOADING_DOCUMENT), nullptr);

  // A second load finds the record and keeps what else it holds.
  host::GetWorldPluginData(ID_LOADER_DIRECT)->SetInt32(5, 55);
  host::test::ClearConsole();
  host::Document* second = host::Document::Alloc();
  loader.LoadFile(nullptr, host::FileName(host::String(path)), second, 0, nullptr);
  EXPECT_FALSE(ConsoleHas("Not Found BaseContainer: Direct Loader"));
  EXPECT_EQ(host::GetWorldPluginData(ID_LOADER_DIRECT)->GetInt32(5), 55);
  EXPECT_FALSE(host::GetWorldPluginData(ID_LOADER_DIRECT)->GetBool(HANDOVER_MERGE));
  host::Document::Free(second);
}

TEST_F(DirectLoader, AcceptsFilesByTheirSuffixAlone) {
  const std::vector<uint8_t> scene = testscene::WriteScene(testscene::SmallScene());
  std::vector<unsigned char> garbage(64, 0xAB);
  const struct {
    const char* name;
    bool sceneBytes;
    bool accepted;
  } rows[] = {
      {"/work/a.KELVO", true, true},  {"/work/a.kelvo", false, true}, {"/work/a.Kelvo", false, true},
      {"/work/a.txt", true, false},   {"/work/KELVO", true, false},   {"/work/a.KELVO.bak", true, false},
      {"/work/a.KELVOX", true, false},
  };
  cDirectMethod loader;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const unsigned char* probe = row.sceneBytes ? scene.data() : garbage.data();
    EXPECT_EQ(loader.AcceptsFile(nullptr, host::FileName(row.name), probe, 64), row.accepted);
  }
}

TEST_F(DirectLoader, WithoutTheHiddenCommandNothingIsImportedButTheTargetIsActivated) {
  host::Document* active = ShownDocument("project.c4d", "/work/project");
  host::Document* other = ShownDocument("other.c4d", "/work/other");
  host::SetActiveDocument(active);
  ASSERT_TRUE(host::Unregister(ID_LOADER_HIDDEN));
  host::Document* loading = host::Document::Alloc();
  // The user turns to the other document while the file loads: the one active at the load is
  // made active again.
  EXPECT_EQ(LoadOnWorker(loading, 0, [&] { host::SetActiveDocument(other); }), host::FILEERROR::NONE);
  EXPECT_FALSE(HasImportRoot(active));
  EXPECT_FALSE(HasImportRoot(other));
  EXPECT_EQ(host::GetActiveDocument(), active);
  EXPECT_EQ(host::test::CoreEvents().size(), 1u);
  host::Document::Free(loading);
}

// ---------------------------------------------------------------- later messages on the record

class StaleHandOver : public DirectLoader {
 protected:
  // A complete File > Open into a saved document; the loading document is closed afterwards.
  void SetUp() override {
    DirectLoader::SetUp();
    active = ShownDocument("project.c4d", "/work/project");
    ASSERT_EQ(host::OpenSceneFile(host::FileName(host::String(path)), 0, true), host::FILEERROR::NONE);
    host::ProcessEvents();
    ASSERT_EQ(host::GetDocuments(), std::vector<host::Document*>{active});
  }
  host::Document* active = nullptr;
};

TEST_F(StaleHandOver, ImportFromMessageImportsAgainWithoutTouchingTheClosedDocument) {
  // The options dialog offers to update the first import of the file; the user imports it again.
  host::test::QueueDialogAnswer({{{IDC_MODE_CURRENTDOC, host::Value(true)}}, host::DIALOG_OK});
  EXPECT_EQ(kelvo_test::SendPluginMessage(ID_LOADER_HIDDEN, nullptr), 1);
  EXPECT_EQ(ImportRoots(active), 2);
  EXPECT_EQ(host::GetDocuments(), std::vector<host::Document*>{active});
}

TEST_F(StaleHandOver, ImportFromMessageAfterTheActiveDocumentClosedMakesANewOne) {
  host::Document* loading = ShownDocument("loading");
  host::Container record = *host::GetWorldPluginData(ID_LOADER_DIRECT);
  record.SetLink(HANDOVER_LOADING_DOCUMENT, loading);
  host::SetWorldPluginData(ID_LOADER_DIRECT, record);
  host::KillDocument(active);

  EXPECT_EQ(kelvo_test::SendPluginMessage(ID_LOADER_HIDDEN, nullptr), 1);
  const auto docs = host::GetDocuments();
  ASSERT_EQ(docs.size(), 1u) << "the loading document is closed on the way";
  // By name: the new document may take the freed loading document's address.
  EXPECT_NE(docs[0]->GetDocumentName(), host::String("loading"));
  EXPECT_EQ(host::GetActiveDocument(), docs[0]);
  EXPECT_EQ(ImportRoots(docs[0]), 1);
}

// Both documents of the hand-over closed: the import goes into a new document, as for a closed
// target, and never into a document that the user opened since.
class BothDocumentsClosed : public StaleHandOver, public ::testing::WithParamInterface<bool> {};

TEST_P(BothDocumentsClosed, ImportFromMessageMakesANewDocument) {
  const bool otherOpen = GetParam();
  host::KillDocument(active);
  active = nullptr;
  host::Document* other = otherOpen ? ShownDocument("other.c4d", "/work/other") : nullptr;
  ASSERT_EQ(host::GetActiveDocument(), other);

  EXPECT_EQ(kelvo_test::SendPluginMessage(ID_LOADER_HIDDEN, nullptr), 1);
  const auto docs = host::GetDocuments();
  ASSERT_EQ(docs.size(), otherOpen ? 2u : 1u);
  host::Document* fresh = docs.back();
  EXPECT_NE(fresh, other);
  EXPECT_EQ(host::GetActiveDocument(), fresh);
  EXPECT_EQ(ImportRoots(fresh), 1);
  if (otherOpen) {
    EXPECT_EQ(docs[0], other);
    EXPECT_EQ(other->GetFirstObject(), nullptr) << "the document opened since stays untouched";
  }
}

INSTANTIATE_TEST_SUITE_P(DirectLoader, BothDocumentsClosed, ::testing::Bool(),
                         [](const auto& p) { return std::string(p.param ? "another_document_open" : "none_open"); });

TEST_F(StaleHandOver, CloseHostDocumentOnlyClosesAnOpenLoadingDocument) {
  EXPECT_EQ(kelvo_test::SendPluginMessage(ID_CLOSE_DOCUMENT_MESSAGE, nullptr), 0) << "already closed";
  EXPECT_EQ(host::GetDocuments(), std::vector<host::Document*>{active});

  host::Document* loading = ShownDocument("loading");
  host::GetWorldPluginData(ID_LOADER_DIRECT)->SetLink(HANDOVER_LOADING_DOCUMENT, loading);
  EXPECT_EQ(kelvo_test::SendPluginMessage(ID_CLOSE_DOCUMENT_MESSAGE, nullptr), 1);
  EXPECT_EQ(host::GetDocuments(), std::vector<host::Document*>{active});
}

TEST_F(StaleHandOver, AMergeRecordNeverClosesTheLoadingDocument) {
  host::Document* loading = ShownDocument("loading");
  host::SetActiveDocument(active);
  host::Container* record = host::GetWorldPluginData(ID_LOADER_DIRECT);
  record->SetLink(HANDOVER_LOADING_DOCUMENT, loading);
  record->SetBool(HANDOVER_MERGE, true);
  EXPECT_EQ(PickTargetDocument(true), active);
  EXPECT_TRUE(host::IsDocumentOpen(loading));
}

TEST_F(StaleHandOver, ImportFromMessageOnASecondThreadImportsOnTheMainThread) {
  ConsoleThreads threads;
  host::test::ClearConsole();
  host::test::QueueDialogAnswer({{{IDC_MODE_CURRENTDOC, host::Value(true)}}, host::DIALOG_OK});  // import it again
  std::atomic<bool> done{false};
  host::Int32 answer = -1;
  std::thread worker([&] {
    answer = kelvo_test::SendPluginMessage(ID_LOADER_HIDDEN, nullptr);
    done = true;
  });
  while (!done) {
    host::RunMainThreadJobs();
    host::WaitForMainThreadWork(0.005);
  }
  worker.join();
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(threads.WriterOf("Binary file version: "), std::this_thread::get_id());
  EXPECT_EQ(ImportRoots(active), 2);
}

TEST_F(DirectLoader, WithoutAHandOverRecordTheMessagesDoNothing) {
  host::Document* doc = ShownDocument("project.c4d", "/work/project");
  EXPECT_EQ(PickTargetDocument(true), nullptr);
  EXPECT_EQ(kelvo_test::SendPluginMessage(ID_LOADER_HIDDEN, nullptr), 0);
  EXPECT_EQ(kelvo_test::SendPluginMessage(ID_CLOSE_DOCUMENT_MESSAGE, nullptr), 0);
  EXPECT_EQ(doc->GetFirstObject(), nullptr);
  EXPECT_EQ(host::GetDocuments(), std::vector<host::Document*>{doc});
}

// ---------------------------------------------------------------- the message plug-in

TEST_F(DirectLoader, TheMessagePluginTurnsItsCoreEventIntoTheCloseMessage) {
  cMessage message;
  EXPECT_EQ(message.TimerInterval(), 0);
  EXPECT_TRUE(message.OnCoreEvent(12345, host::Container()));
  EXPECT_TRUE(host::test::PluginMessages().empty());
  EXPECT_TRUE(message.OnCoreEvent(ID_RECEIVE_MESSAGE, host::Container()));
  EXPECT_EQ(host::test::PluginMessages(), std::vector<host::Int32>{ID_CLOSE_DOCUMENT_MESSAGE});

  // The registered one gets the event from the host's main loop, not when it is posted.
  host::SpecialEventAdd(ID_RECEIVE_MESSAGE);
  EXPECT_EQ(host::test::PluginMessages().size(), 1u);
  host::ProcessEvents();
  EXPECT_EQ(host::test::PluginMessages().size(), 2u);
}

}  // namespace
