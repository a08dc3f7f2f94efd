// The verbs import and open: a scripted user runs the plug-in's import, the console shows as it
// runs, and the program's exit code tells whether the import succeeded.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "host/host.h"
#include "host/testing.h"
#include "import_c4d_Ids.h"
#include "standin.h"

namespace standin {
namespace {

// How long the main loop may take to deliver what an open left for it.
constexpr double kSettleSeconds = 10.0;

// The application always has a document to work in.
void EnsureDocument() {
  if (host::GetActiveDocument() != nullptr) return;
  host::Document* doc = host::Document::Alloc();
  if (doc == nullptr) return;
  doc->SetDocumentName("Untitled 1");
  host::InsertDocument(doc);
}

// The status bar's percentage as a line that rewrites itself, only on a terminal.
void ShowProgressOnTerminal() {
  if (::isatty(STDOUT_FILENO) == 0) return;
  host::test::SetStatusEcho([shown = std::string()](const std::string& entry) mutable {
    if (entry.rfind("bar:", 0) == 0) {
      if (entry == shown) return;  // the line changes only with the percentage
      shown = entry;
      std::printf("\r%s %s%%", host::test::StatusText().c_str(), entry.substr(4).c_str());
    } else if (entry == "clear" || entry == "netclear") {
      if (shown.empty()) return;
      shown.clear();
      std::printf("\r\033[K");
    } else {
      return;
    }
    std::fflush(stdout);
  });
}

// The warning boxes shown since the verb began: the failures the plug-in reported.
std::string FailureText(size_t boxesBefore) {
  const auto& boxes = host::test::MessageBoxes();
  for (size_t i = boxes.size(); i > boxesBefore; --i) {
    const auto& box = boxes[i - 1];
    if ((box.flags & ~15) == host::GEMB::ICONEXCLAMATION) return box.text;
  }
  return std::string();
}

bool Prepare(const std::vector<std::string>& args, const VerbOptions& options, const char* verb, bool several = false) {
  if (args.empty() || (args.size() > 1 && !several)) {
    Complain(std::string(verb) + (several ? " takes one scene file or more" : " takes one scene file"));
    return false;
  }
  return PrepareRun(options);
}

}  // namespace

bool PrepareRun(const VerbOptions& options) {
  if (!options.answersFile.empty()) {
    std::string error;
    if (!LoadAnswers(options.answersFile, error)) {
      Complain(error);
      return false;
    }
  }
  EnsureDocument();
  ShowProgressOnTerminal();
  return true;
}

int ImportFile(const std::string& file) {
  if (host::FindPlugin(ID_LOADER_COMMAND) == nullptr) {
    Complain("the import command is not registered");
    return 1;
  }
  const size_t boxesBefore = host::test::MessageBoxes().size();
  host::test::QueueFileChoice(host::FileName(file.c_str()));
  if (host::CallCommand(ID_LOADER_COMMAND, host::GetActiveDocument())) return 0;
  const std::string text = FailureText(boxesBefore);
  Complain("import failed" + (text.empty() ? std::string() : ": " + text));
  return 1;
}

int ImportVerb(const std::vector<std::string>& args, const VerbOptions& options) {
  // Several files are imported one after the other into the active document, as a user would
  // import a file again to update the earlier import; the first failure ends the run.
  if (!Prepare(args, options, "import", /*several=*/true)) return 2;
  for (const std::string& file : args) {
    if (const int code = ImportFile(file); code != 0) return code;
  }
  return 0;
}

int OpenVerb(const std::vector<std::string>& args, const VerbOptions& options) {
  if (!Prepare(args, options, "open")) return 2;
  const size_t boxesBefore = host::test::MessageBoxes().size();
  const host::FILEERROR result = host::OpenSceneFile(host::FileName(args[0].c_str()),
                                                     host::SCENEFILTER_OBJECTS | host::SCENEFILTER_MATERIALS, true);
  if (result != host::FILEERROR::NONE) {
    Complain("cannot open " + args[0] + " (file error " + std::to_string(static_cast<int>(result)) + ")");
    return 1;
  }
  // The hand-over finishes in the main loop: the core event, then the close of the loading document.
  host::RunMainLoopUntil([] { return host::test::PendingCoreEvents() == 0 && host::PendingMainThreadJobs() == 0; },
                         kSettleSeconds);
  const std::string text = FailureText(boxesBefore);
  if (text.empty()) return 0;
  Complain("import failed: " + text);
  return 1;
}

}  // namespace standin
