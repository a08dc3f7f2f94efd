// The import command as the user runs it, with each single allocation failing in turn, on a file
// whose light has typed parameters: the light's processing copies host values (containers,
// gradients), which throw where memory fails. Every run ends inside the command, with its code or
// the complete import, and the undo group is closed (the sanitizer build checks that no host
// object is left outside a document).
#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "host/host.h"
#include "host/testing.h"
#include "import_c4d_Ids.h"
#include "import_fixture.h"
#include "scene_writer.h"

namespace {

using kelvo_test::ImportFixture;

class AllocationSweep : public ImportFixture {};

// A scene whose one light has typed parameters: the light's processing sets host gradients on it.
testscene::SceneDesc SunScene() {
  testscene::SceneDesc s = testscene::EmptyScene();
  testscene::Light sun;
  sun.kind = 1;
  sun.name = "Sun";
  sun.position = {0, 10, 0};
  sun.target = {1, 0, 1};
  sun.params.params = {testscene::Param::Text("C4D_GEN_TYPE", "Infinite"),
                       testscene::Param::RealTable("C4D_GEN_COLOR", 3, 1, {1.0, 0.98, 0.9}),
                       testscene::Param::Real("C4D_GEN_INTENSITY", 1.2),
                       testscene::Param::Text("C4D_GEN_SHADOWTYPE", "Area"),
                       testscene::Param::Real("C4D_DET_INFINITANGLE", 0.5)};
  s.lights = {sun};
  return s;
}

// The import command as the user runs it, with each allocation failing in turn: every run ends
// inside the command (a failure with its message box), the undo group is closed, and the command
// hands nothing on to the host but its answer.
TEST_F(AllocationSweep, TheImportCommandEndsEveryRunItselfWhenAnAllocationFailsInALight) {
  const std::string path = SaveScene(SunScene(), "sun");
  int escaped = 0;
  int failedRuns = 0;
  for (host::Int64 skip = 0; skip < 20000; ++skip) {
    SCOPED_TRACE(skip);
    host::CloseAllDocuments();
    host::Document* doc = ShownDocument("Untitled 1");
    host::test::ClearDialogAnswers();
    host::test::QueueFileChoice(host::FileName(host::String(path)));
    const host::Int64 before = host::test::OutOfMemoryReports();
    host::test::FailAllocations(skip, 1);
    bool answered = false;
    try {
      answered = host::CallCommand(ID_LOADER_COMMAND, doc);
    } catch (const std::exception& e) {
      ++escaped;
      ADD_FAILURE() << "allocation " << skip << " failed and the command let " << e.what() << " out to the host";
    }
    host::test::FailAllocations(0, 0);
    EXPECT_EQ(host::test::OpenUndoGroups(doc), 0);
    if (host::test::OutOfMemoryReports() == before) {
      EXPECT_TRUE(answered);
      break;
    }
    ++failedRuns;
  }
  EXPECT_GT(failedRuns, 0);
  EXPECT_EQ(escaped, 0);
}

}  // namespace
