// Whole imports with each single allocation failing in turn, over paths that the driver's own
// sweep does not take: library parts chosen as instances in the instance dialog (a dialog that
// cannot be shown ends the run; it is no choice of the user's), and the import command run as the
// user runs it on a file whose light has typed parameters (the light's processing copies host
// values, which throw where memory fails). Every run ends with a result code or the complete
// import, inside the command, and leaves no host object outside a document (the sanitizer build
// checks the latter).
#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/material.h"
#include "host/polygon.h"
#include "host/testing.h"
#include "import_c4d_Controller.h"
#include "import_c4d_Ids.h"
#include "import_c4d_Settings.h"
#include "document_text.h"
#include "import_fixture.h"
#include "kelvo_symbols.h"
#include "options_answer.h"
#include "scene_writer.h"

namespace {

using kelvo_test::AnswerOptionsDialog;
using kelvo_test::ImportFixture;

bool BuiltPlain() {
  const auto& lines = host::test::ConsoleLines();
  return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("Error: cannot allocate LightObject", 0) == 0;
  });
}

class AllocationSweep : public ImportFixture {
 protected:
  // One run into doc; instancesGadget, when given, names the instance dialog's popup (1: every part
  // as instances, 2: every part as copies) that the user sets before OK.
  static host::Int32 RunOnce(host::Document* doc, const std::string& path, host::Int32 mode, host::Object* target,
                             const host::Value* instancesGadget, host::Int64 skip, bool inject) {
    host::test::ClearDialogAnswers();
    if (inject) host::test::FailAllocations(skip, 1);
    cController controller;
    if (controller.settings != nullptr) {
      controller.settings->importMode = mode;
      controller.settings->importRoot = target;
      AnswerOptionsDialog(*controller.settings);
      if (instancesGadget != nullptr) {
        host::test::QueueDialogAnswer({{{instancesGadget->GetInt32() == 1 ? IDC_INSTANCE_INSTANCES : IDC_INSTANCE_OBJECTS,
                                         host::Value(host::Int32{1})}},
                                       host::DIALOG_OK});
      }
    }
    const host::Int32 code = controller.Run(doc, true, host::FileName(host::String(path)));
    controller.Release();
    host::test::FailAllocations(0, 0);
    host::test::ClearDialogAnswers();
    return code;
  }

  // A complete run first, then every allocation of the run failing in turn; how many runs failed one.
  int Sweep(const std::function<host::Int32(host::Int64, bool)>& run) {
    int failedRuns = 0;
    host::test::ClearConsole();
    EXPECT_EQ(run(0, false), 0);
    const std::string complete = kelvo_test::ActiveDocumentText();

    for (host::Int64 skip = 0; skip < 40000; ++skip) {
      const host::Int64 before = host::test::OutOfMemoryReports();
      host::Int32 code = 0;
      host::test::ClearConsole();
      try {
        code = run(skip, true);
      } catch (const std::exception& e) {
        host::test::FailAllocations(0, 0);
        ADD_FAILURE() << "allocation " << skip << " failed and the run threw " << e.what();
        continue;
      }
      if (host::test::OutOfMemoryReports() == before) {
        EXPECT_EQ(code, 0);
        break;
      }
      ++failedRuns;
      if (code == 0 && !BuiltPlain()) {
        EXPECT_EQ(kelvo_test::ActiveDocumentText(), complete) << "allocation " << skip << " failed and the run reported success";
      }
    }
    return failedRuns;
  }
};

// The user chose every part as instances: no run that reports success has built them otherwise.
TEST_F(AllocationSweep, PartsChosenAsInstancesAreNeverBuiltOtherwiseWhenAnAllocationFails) {
  const std::string path = SaveScene(testscene::SmallScene());
  const host::Value instances(host::Int32{1});
  const int runs = Sweep([&](host::Int64 skip, bool inject) {
    host::CloseAllDocuments();
    host::Document* doc = ShownDocument("Untitled 1");
    return RunOnce(doc, path, ImportMode::kCurrentDocument, nullptr, &instances, skip, inject);
  });
  EXPECT_GT(runs, 0);
}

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
