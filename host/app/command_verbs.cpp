// The verbs clean and sort: an import as the import verb makes it, then the user selects objects
// by name and runs the plug-in's Cleaner or Sorter on them, as one would from the menu.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/testing.h"
#include "import_c4d_Ids.h"
#include "standin.h"

namespace standin {
namespace {

struct CommandVerb {
  const char* verb;
  const char* command;  // how the program names it in its lines
  host::Int32 id;
};

constexpr CommandVerb kClean{"clean", "Cleaner", ID_CLEANER};
constexpr CommandVerb kSort{"sort", "Sorter", ID_SORTER};

// The next object of the tree walk: children first, then siblings, then the siblings of the
// ancestors. No recursion, so a deep tree cannot exhaust the stack.
host::Object* NextInTree(host::Object* object) {
  if (object->GetDown() != nullptr) return object->GetDown();
  for (; object != nullptr; object = object->GetUp()) {
    if (object->GetNext() != nullptr) return object->GetNext();
  }
  return nullptr;
}

// Selects exactly the objects whose names are among names (exact, case-sensitive); answers how
// many objects each name selected.
std::map<std::string, int> SelectByName(host::Document* doc, const std::vector<std::string>& names) {
  std::map<std::string, int> selected;
  for (const std::string& name : names) selected[name] = 0;
  doc->SetActiveObject(nullptr);
  for (host::Object* o = doc->GetFirstObject(); o != nullptr; o = NextInTree(o)) {
    const auto it = selected.find(o->GetName().Utf8());
    if (it == selected.end()) continue;
    o->SetBit(host::BIT_ACTIVE);
    ++it->second;
  }
  return selected;
}

// The stop and warning boxes shown since boxesBefore: what the command reported as failed.
std::vector<std::string> Reports(size_t boxesBefore) {
  std::vector<std::string> texts;
  const auto& boxes = host::test::MessageBoxes();
  for (size_t i = boxesBefore; i < boxes.size(); ++i) {
    const host::Int32 icon = boxes[i].flags & ~15;
    if (icon == host::GEMB::ICONSTOP || icon == host::GEMB::ICONEXCLAMATION) texts.push_back(boxes[i].text);
  }
  return texts;
}

int RunCommandVerb(const CommandVerb& c, const std::vector<std::string>& args, const VerbOptions& options) {
  if (args.size() < 2) {
    Complain(std::string(c.verb) + " takes a scene file and one or more object names");
    return 2;
  }
  if (!PrepareRun(options)) return 2;
  if (host::FindPlugin(c.id) == nullptr) {
    Complain(std::string("the ") + c.command + " command (" + std::to_string(c.id) + ") is not registered");
    return 1;
  }
  if (const int imported = ImportFile(args[0]); imported != 0) return imported;

  host::Document* doc = host::GetActiveDocument();
  if (doc == nullptr) {
    Complain("no document is open after the import");
    return 1;
  }
  const std::vector<std::string> names(args.begin() + 1, args.end());
  int total = 0;
  bool missing = false;
  for (const auto& [name, count] : SelectByName(doc, names)) {
    total += count;
    if (count == 0) {
      Complain("no object is named \"" + name + "\"");
      missing = true;
    }
  }
  if (missing) return 1;

  Say(std::string("running the ") + c.command + " on " + std::to_string(total) + " selected object" +
      (total == 1 ? "" : "s"));
  const size_t boxesBefore = host::test::MessageBoxes().size();
  if (!host::CallCommand(c.id, doc)) {
    Complain(std::string("the ") + c.command + " failed");
    return 1;
  }
  const std::vector<std::string> reports = Reports(boxesBefore);
  for (const std::string& text : reports) Complain(std::string("the ") + c.command + " reported: " + text);
  return reports.empty() ? 0 : 1;
}

// The verb's command and how the program names it.
constexpr host::Int32 kUpdaterId = ID_UPDATER;
constexpr const char* kUpdaterName = "update check";

}  // namespace

int UpdateVerb(const std::vector<std::string>& args, const VerbOptions& options) {
  if (!args.empty()) {
    Complain("update takes no arguments");
    return 2;
  }
  if (!PrepareRun(options)) return 2;
  if (host::FindPlugin(kUpdaterId) == nullptr) {
    Complain(std::string("the ") + kUpdaterName + " command (" + std::to_string(kUpdaterId) + ") is not registered");
    return 1;
  }
  const size_t boxesBefore = host::test::MessageBoxes().size();
  const size_t dialogsBefore = host::test::Dialogs().size();
  const size_t openedBefore = host::test::BrowserRequests().size();
  // The command answers the dialog's result: false when the user closed it without the download,
  // which is no failure of the check.
  host::CallCommand(kUpdaterId, host::GetActiveDocument());

  const auto& boxes = host::test::MessageBoxes();
  for (size_t i = boxesBefore; i < boxes.size(); ++i) Say("box: " + boxes[i].text);
  const auto& dialogs = host::test::Dialogs();
  for (size_t i = dialogsBefore; i < dialogs.size(); ++i) {
    Say("dialog \"" + dialogs[i].title + "\" " + (dialogs[i].result ? "confirmed" : "closed"));
  }
  const auto& opened = host::test::BrowserRequests();
  for (size_t i = openedBefore; i < opened.size(); ++i) Say("the user would open " + opened[i]);

  const std::vector<std::string> reports = Reports(boxesBefore);
  for (const std::string& text : reports) Complain(std::string("the ") + kUpdaterName + " reported: " + text);
  return reports.empty() ? 0 : 1;
}

int CleanVerb(const std::vector<std::string>& args, const VerbOptions& options) {
  return RunCommandVerb(kClean, args, options);
}

int SortVerb(const std::vector<std::string>& args, const VerbOptions& options) {
  return RunCommandVerb(kSort, args, options);
}

}  // namespace standin
