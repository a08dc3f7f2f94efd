// The stand-in host program: loads the plug-in modules of a folder, starts them as the
// application does, runs one verb and unloads them again.
//
//   standin [--plugins DIR] [--prefs FILE] [--version-type N] [--answers FILE] [--json OUT] [VERB ARGS...]
//
// DIR defaults to <folder of the program>/../plugins, FILE to ~/.config/kelvo-standin/prefs.json.
// Verbs: "import FILE..." (the plug-in's import command for each file in turn, its file dialog answered with it),
// "open FILE" (the host's File > Open), and "clean FILE NAME..." and "sort FILE NAME..." (an
// import of FILE, then the plug-in's Cleaner or Sorter on the objects named NAME) and "update"
// (the plug-in's update check). --answers
// names the scripted user's answers for the dialogs and message boxes; --json writes the open
// documents as JSON after the verb.
#include <dlfcn.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/testing.h"
#include "standin.h"

namespace standin {

void Say(const std::string& line) { std::printf("standin: %s\n", line.c_str()); }

void Complain(const std::string& line) {
  std::fflush(stdout);
  std::fprintf(stderr, "standin: %s\n", line.c_str());
}

}  // namespace standin

namespace {

namespace fs = std::filesystem;

struct Options {
  fs::path pluginDir;
  fs::path prefsFile;
  std::optional<host::Int32> versionType;
  std::string answersFile;
  std::string jsonOut;
  std::string verb;
  std::vector<std::string> verbArgs;
};

struct Module {
  std::string name;  // the sub-folder's name, used in the program's own lines
  fs::path folder;
  fs::path library;
  void* handle = nullptr;
  host::EntryFn entry = nullptr;
  bool initialised = false;
  bool started = false;
};

// A verb runs after the plug-ins have started and their menus are built; it answers the exit code.
using Verb = std::function<int(const std::vector<std::string>& args, const standin::VerbOptions& options)>;

const std::map<std::string, Verb>& Verbs() {
  static const std::map<std::string, Verb> verbs = {
      {"import", standin::ImportVerb},
      {"open", standin::OpenVerb},
      {"clean", standin::CleanVerb},
      {"sort", standin::SortVerb},
      {"update", standin::UpdateVerb},
  };
  return verbs;
}

using standin::Complain;
using standin::Say;

int Usage() {
  std::fprintf(stderr,
               "usage: standin [--plugins DIR] [--prefs FILE] [--version-type N] [--answers FILE] [--json OUT] "
               "[VERB ARGS...]\n       verbs: import FILE, open FILE, clean FILE NAME..., sort FILE NAME..., update\n");
  return 2;
}

fs::path ProgramFolder() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path() : self.parent_path();
}

fs::path DefaultPrefsFile() {
  const char* home = std::getenv("HOME");
  const fs::path base = (home != nullptr && home[0] != '\0') ? fs::path(home) : fs::current_path();
  return base / ".config" / "kelvo-standin" / "prefs.json";
}

std::optional<host::Int32> ParseInt(const std::string& text) {
  try {
    std::size_t used = 0;
    const long value = std::stol(text, &used, 10);
    if (used != text.size() || value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<host::Int32>(value);
  } catch (...) {
    return std::nullopt;
  }
}

bool ParseOptions(int argc, char** argv, Options& options) {
  options.pluginDir = ProgramFolder() / ".." / "plugins";
  options.prefsFile = DefaultPrefsFile();
  int i = 1;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--", 0) != 0) break;
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    if (arg == "--plugins") {
      options.pluginDir = value;
    } else if (arg == "--prefs") {
      options.prefsFile = value;
    } else if (arg == "--version-type") {
      options.versionType = ParseInt(value);
      if (!options.versionType) return false;
    } else if (arg == "--answers") {
      options.answersFile = value;
    } else if (arg == "--json") {
      options.jsonOut = value;
    } else {
      return false;
    }
  }
  if (i < argc) options.verb = argv[i++];
  for (; i < argc; ++i) options.verbArgs.emplace_back(argv[i]);
  return options.verb.empty() || Verbs().count(options.verb) != 0;
}

// Every sub-folder of dir that holds a module, in name order.
std::vector<Module> FindModules(const fs::path& dir) {
  std::vector<Module> modules;
  std::error_code ec;
  std::vector<fs::path> folders;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec)) folders.push_back(it->path());
  }
  std::sort(folders.begin(), folders.end());
  for (const auto& folder : folders) {
    std::vector<fs::path> libraries;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path().extension() == ".so" && it->is_regular_file(ec)) libraries.push_back(it->path());
    }
    std::sort(libraries.begin(), libraries.end());
    for (const auto& library : libraries) {
      Module m;
      m.name = folder.filename().string();
      m.folder = folder;
      m.library = library;
      modules.push_back(std::move(m));
    }
  }
  return modules;
}

host::Int32 SendMessage(const Module& m, host::Int32 id, void* data) {
  return m.entry(host::ENTRY_MESSAGE, reinterpret_cast<void*>(static_cast<std::intptr_t>(id)), data, nullptr);
}

void Unload(Module& m) {
  if (m.handle != nullptr) dlclose(m.handle);
  m.handle = nullptr;
  m.entry = nullptr;
}

// Loads and starts one module; false (with the module unloaded again) when it cannot run.
bool StartModule(Module& m) {
  m.handle = dlopen(m.library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (m.handle == nullptr) {
    const char* why = dlerror();
    Complain(m.name + ": cannot load " + m.library.string() + ": " + (why != nullptr ? why : "unknown error"));
    return false;
  }
  m.entry = reinterpret_cast<host::EntryFn>(dlsym(m.handle, "c4d_main"));
  if (m.entry == nullptr) {
    Complain(m.name + ": no entry function c4d_main");
    Unload(m);
    return false;
  }

  const std::string folder = m.folder.string();
  host::EntryInfo info;
  info.apiNumber = host::HOST_API_NUMBER;
  info.pluginFolder = folder.c_str();
  info.functions = host::GetHostFunctions();
  const host::Int32 init = m.entry(host::ENTRY_INIT, &info, nullptr, nullptr);
  if (init < host::ENTRY_OK) {
    Complain(m.name + ": refused to initialise (" + std::to_string(init) + ")");
    Unload(m);
    return false;
  }
  m.initialised = true;

  host::Int32 version = 0;
  SendMessage(m, host::MSG_GETVERSION, &version);
  Say(m.name + ": version " + std::to_string(version));
  if (SendMessage(m, host::MSG_INIT_RESOURCE, nullptr) == 0) Complain(m.name + ": resources not loaded");

  const std::vector<host::Int32> before = host::GetRegisteredIds();
  if (m.entry(host::ENTRY_START, nullptr, nullptr, nullptr) < host::ENTRY_OK) {
    Complain(m.name + ": start failed, unloading");
    m.entry(host::ENTRY_END, nullptr, nullptr, nullptr);
    // What the module registered before it failed points into its code: drop it before unloading.
    for (host::Int32 id : host::GetRegisteredIds()) {
      if (std::find(before.begin(), before.end(), id) == before.end()) host::Unregister(id);
    }
    m.initialised = false;
    Unload(m);
    return false;
  }
  m.started = true;
  host::AddModuleEntry(m.entry);
  return true;
}

void StopModules(std::vector<Module>& modules) {
  // Documents hold nodes whose data objects live in the modules' code.
  host::CloseAllDocuments();
  for (Module& m : modules) {
    if (m.entry != nullptr) host::RemoveModuleEntry(m.entry);
    if (m.initialised) m.entry(host::ENTRY_END, nullptr, nullptr, nullptr);
    m.initialised = m.started = false;
  }
  host::UnregisterAll();
  for (Module& m : modules) Unload(m);
}

}  // namespace

int main(int argc, char** argv) {
  host::StartWithMemoryPolicy(argv);
  Options options;
  if (!ParseOptions(argc, argv, options)) return Usage();

  host::test::UseRealTimer(true);
  host::test::SetRecording(false);  // nothing here reads the records kept for tests
  // Buffered as the standard output is (by line on a terminal): a large import prints a line or
  // more per light, and a write to the system per line took about a tenth of its time through a pipe.
  // Where both streams go into one pipe or file, a line that a plug-in writes to the standard error
  // itself can come before console lines still buffered; the program's own lines flush first.
  host::test::SetConsoleEcho([](const std::string& line) { std::printf("%s\n", line.c_str()); });
  if (options.versionType) host::test::SetVersionType(static_cast<host::VERSIONTYPE>(*options.versionType));

  if (!host::LoadPreferences(host::FileName(options.prefsFile.string().c_str()))) {
    Complain("cannot read the preferences " + options.prefsFile.string() + "; starting with empty ones");
  }

  std::vector<Module> modules = FindModules(options.pluginDir);
  if (modules.empty()) Complain("no plug-in modules in " + options.pluginDir.string());
  int started = 0;
  for (Module& m : modules) started += StartModule(m) ? 1 : 0;

  host::test::SetUpMainMenu();
  for (Module& m : modules) {
    if (m.started) SendMessage(m, host::MSG_BUILDMENU, nullptr);
  }

  int result = started > 0 ? 0 : 1;
  if (!options.verb.empty() && started > 0) {
    result = Verbs().at(options.verb)(options.verbArgs, standin::VerbOptions{options.answersFile});
  }
  // What the answers asked of a dialog that it could not do, and what a plug-in asked the system
  // to open (the stand-in starts no program).
  for (const host::test::DialogRecord& dialog : host::test::Dialogs()) {
    for (const std::string& why : dialog.refused) Complain("the dialog \"" + dialog.title + "\" refused a use: " + why);
  }
  for (const std::string& file : host::test::ExecutedFiles()) Say("would open " + file);
  if (!options.jsonOut.empty()) {
    std::string error;
    if (!standin::WriteDocumentsJson(options.jsonOut, error)) {
      Complain("cannot write the JSON picture: " + error);
      if (result == 0) result = 1;
    }
  }

  StopModules(modules);

  std::error_code ec;
  fs::create_directories(options.prefsFile.parent_path(), ec);
  if (!host::SavePreferences(host::FileName(options.prefsFile.string().c_str()))) {
    Complain("cannot save the preferences " + options.prefsFile.string());
  }
  return result;
}
