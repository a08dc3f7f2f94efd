// The stand-in host's File > Open: the probe shown to the scene loaders, the loading document,
// what becomes of it, and the load on a second thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "host/host.h"
#include "host/testing.h"

namespace {

// What the test loader saw and what it answers; one per test.
struct LoaderScript {
  // The file-name suffix the loader claims; AcceptsFile turns down any name that does not end with
  // it, so a ".xyz" file finds no loader.
  std::string suffix = "scn";
  // The result LoadFile hands back; a test sets READ to check that a failed load leaves the
  // document list and the active document as they were.
  host::FILEERROR answer = host::FILEERROR::NONE;
  bool queueJob = false;  // the load hands work to the main thread and waits for it
  // A copy of the bytes the host passed to AcceptsFile, as many as the size it gave.
  std::vector<unsigned char> probe;
  // Stays nullptr unless LoadFile ran, which is how the refusal test tells that no load was tried.
  host::Document* loadedInto = nullptr;
  // Starts true, so it reads false only when LoadFile ran and found its document not yet open.
  bool docShownDuringLoad = true;
  // -1 until LoadFile records the flags it was given.
  host::Int32 flags = -1;
  // A default-constructed id until LoadFile records the thread it ran on.
  std::thread::id loadThread;
  // Set only by the queued job, so it names the thread that served it.
  std::thread::id jobThread;
};
// The loader is made by a factory with no arguments, so it reaches the current test's script
// through this pointer, set in SetUp and cleared in TearDown.
LoaderScript* gScript = nullptr;

class TestLoader : public host::SceneLoaderData {
 public:
  bool AcceptsFile(host::Node*, const host::FileName& name, const unsigned char* probe, host::Int32 size) override {
    if (!name.CheckSuffix(host::String(gScript->suffix))) return false;
    // Records the probe only for accepted names, so a refused file leaves it empty.
    gScript->probe.assign(probe, probe + size);
    return true;
  }
  host::FILEERROR LoadFile(host::Node*, const host::FileName&, host::Document* doc, host::Int32 flags,
                           host::String*) override {
    gScript->loadedInto = doc;
    // Asked while the load is still running, before the host has decided what to do with the
    // document.
    gScript->docShownDuringLoad = host::IsDocumentOpen(doc);
    gScript->flags = flags;
    gScript->loadThread = std::this_thread::get_id();
    if (gScript->queueJob) {
      // The job runs wherever the host serves its main-thread queue; it records that thread and
      // posts core event 77.
      const host::JobRef job = host::EnqueueMainThreadJob([] {
        gScript->jobThread = std::this_thread::get_id();
        host::SpecialEventAdd(77);
      });
      // The loader blocks on its own job, so a threaded open only finishes if the main thread
      // keeps running queued jobs while the load is in progress.
      host::WaitForJob(job, 1.0e300);
    }
    return gScript->answer;
  }
};

// Handed to the registration below; the host calls it to get a new loader object.
host::NodeData* AllocTestLoader() { return new TestLoader(); }

class HostSceneLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset clears host state left by another test before this test's loader is registered under
    // id 910001.
    host::test::Reset();
    gScript = &script;
    ASSERT_TRUE(host::RegisterSceneLoaderPlugin(910001, "test loader", 0, AllocTestLoader, host::String()));
  }
  void TearDown() override {
    // Reset comes before gScript is cleared, while the registered loader can still reach the
    // script.
    host::test::Reset();
    gScript = nullptr;
    // Removes every path File recorded, including ones fopen could not create; remove on those
    // just fails.
    for (const std::string& p : files_) std::remove(p.c_str());
  }
  // Writes the bytes to a file in the test temp folder and returns its path; an empty vector gives
  // an empty file.
  std::string File(const std::string& leaf, const std::vector<unsigned char>& bytes) {
    const std::string path = ::testing::TempDir() + "kelvo_sceneload_" + leaf;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f != nullptr) {
      if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    files_.push_back(path);
    return path;
  }
  LoaderScript script;

 private:
  std::vector<std::string> files_;
};

TEST_F(HostSceneLoad, TheLoaderSeesAZeroFilledProbe) {
  const std::string path = File("short.scn", {'a', 'b', 'c'});
  ASSERT_EQ(host::OpenSceneFile(path.c_str(), 0, false), host::FILEERROR::NONE);
  // The file holds 3 bytes, yet the probe has 64: the host pads the probe with zeros up to that
  // size.
  ASSERT_EQ(script.probe.size(), 64u);
  EXPECT_EQ(std::string(script.probe.begin(), script.probe.begin() + 3), "abc");
  for (size_t i = 3; i < script.probe.size(); ++i) EXPECT_EQ(script.probe[i], 0) << i;
}

TEST_F(HostSceneLoad, ANewDocumentIsShownOnlyAfterASuccessfulLoad) {
  host::Document* before = host::Document::Alloc();
  host::InsertDocument(before);
  const std::string path = File("good.scn", {'x'});
  ASSERT_EQ(host::OpenSceneFile(path.c_str(), host::SCENEFILTER_OBJECTS, false), host::FILEERROR::NONE);
  // A fresh document is not yet among the open documents while its loader runs.
  EXPECT_FALSE(script.docShownDuringLoad);
  EXPECT_EQ(script.flags, host::SCENEFILTER_OBJECTS);
  ASSERT_EQ(host::GetDocuments().size(), 2u);
  host::Document* loaded = host::GetActiveDocument();
  EXPECT_EQ(loaded, script.loadedInto);
  // The document takes the file's leaf name and the folder as its path; TempDir ends with a slash,
  // so one is added to compare.
  EXPECT_EQ(loaded->GetDocumentName().Utf8(), "kelvo_sceneload_good.scn");
  EXPECT_EQ(loaded->GetDocumentPath().Native() + "/", ::testing::TempDir());

  // Same file, but the loader now reports READ: the error comes back and the new document is never
  // shown.
  script.answer = host::FILEERROR::READ;
  EXPECT_EQ(host::OpenSceneFile(path.c_str(), 0, false), host::FILEERROR::READ);
  EXPECT_EQ(host::GetDocuments().size(), 2u) << "a failed load shows nothing";
  EXPECT_EQ(host::GetActiveDocument(), loaded);
}

TEST_F(HostSceneLoad, AMergeLoadsIntoTheActiveDocument) {
  host::Document* active = host::Document::Alloc();
  host::InsertDocument(active);
  const std::string path = File("merge.scn", {'x'});
  // A merge loads into the document already active and adds none.
  ASSERT_EQ(host::OpenSceneFile(path.c_str(), host::SCENEFILTER_MERGESCENE, false), host::FILEERROR::NONE);
  EXPECT_EQ(script.loadedInto, active);
  EXPECT_EQ(host::GetDocuments().size(), 1u);

  host::CloseAllDocuments();
  // With no document open, the merge first makes one and shows it before the load, unlike a plain
  // open.
  ASSERT_EQ(host::OpenSceneFile(path.c_str(), host::SCENEFILTER_MERGESCENE, false), host::FILEERROR::NONE);
  EXPECT_EQ(host::GetDocuments().size(), 1u) << "with none active the merge makes one";
  EXPECT_TRUE(script.docShownDuringLoad);
}

TEST_F(HostSceneLoad, UnreadableOrUntakenFilesAreRefused) {
  // A path that cannot be opened fails with OPEN before any loader is asked.
  EXPECT_EQ(host::OpenSceneFile((::testing::TempDir() + "kelvo_sceneload_absent.scn").c_str(), 0, false),
            host::FILEERROR::OPEN);
  const std::string other = File("other.xyz", {'x'});
  // An existing file that no loader accepts gives UNKNOWN_VALUE and creates no document.
  EXPECT_EQ(host::OpenSceneFile(other.c_str(), 0, false), host::FILEERROR::UNKNOWN_VALUE);
  EXPECT_EQ(script.loadedInto, nullptr);
  EXPECT_TRUE(host::GetDocuments().empty());
}

TEST_F(HostSceneLoad, OnAWorkerTheMainThreadServesJobsButHoldsCoreEvents) {
  script.queueJob = true;
  const std::string path = File("threaded.scn", {'x'});
  // The last argument runs the load on a second thread.
  ASSERT_EQ(host::OpenSceneFile(path.c_str(), 0, true), host::FILEERROR::NONE);
  EXPECT_NE(script.loadThread, std::this_thread::get_id());
  EXPECT_EQ(script.jobThread, std::this_thread::get_id());
  // Event 77 was posted inside the job on the main thread but is still waiting when the open
  // returns.
  EXPECT_EQ(host::test::PendingCoreEvents(), 1) << "delivered by the main loop, after the load";
}

}  // namespace
