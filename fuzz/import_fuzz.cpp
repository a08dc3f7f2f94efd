// Fuzzes whole imports: the import driver cController runs each input as the import command
// does, against the stand-in host with the plug-in started from its resources and the scripted
// user answering every dialog (the options dialog with OK). So the reader, the index tables, the
// hierarchy, polygon objects, materials and textures, the optimise pass, cameras, the Cleaner and
// the Sorter run, and any stage the driver gains later runs with them.
//
// An input is a scene file, optionally followed by the options trailer:
//
//   scene file | plan (1 byte) | first import's options (64 bytes) | update's options (64) | "KFOP"
//
// The harness strips the trailer before it writes the scene file, so the reader never sees it.
// An input that does not end in "KFOP", or is too short to hold the trailer, is all scene file
// and is imported with the default options (so the reader's seeds serve here as they are).
//
// The plan byte, bits 0-1: 0 imports into the shown document, 1 into a new document, 2 imports
// into the shown document and then updates that import from the same file, 3 updates a null
// that the user made (no earlier import). Bit 2: the shown document has the work folder as its
// folder (else none). Bit 3: the update takes its own options (else the first import's).
// Bits 4-5 and 6-7: what the user picks in the instance dialog, when the file places library
// parts: the "objects" and the "instances" column's popup, each 0 left alone, 1 all, 2 none,
// 3 inverted; so parts are built as copies, as instances, as both or not at all.
// Option bytes: byte i sets option i of the option table, the options that cSettings holds and
// presets keep; a zero byte keeps the option's default, so an all-zero trailer is a default
// import. Flags: the low bit inverts the default. Choices: (default + byte) modulo the valid
// values. Reals, texts and the texture folder: entry (byte modulo n) of a short list of values
// a user could choose, whose first entry is the default.
//
// After every input the harness aborts on a violation: a polygon corner of any polygon object in
// any document naming no point of its object; a file outside the texture folder that appeared,
// went or changed; a texture-folder entry that is a link, a fifo, a socket or a device. Each
// process works in a folder of its own, <temp> = kelvo_import_fuzz_<process id> in the system's
// temporary folder (a later process removes those of processes that crashed):
//   <temp>/site/house.KELVO   the scene file of the input
//   <temp>/site/tex/          the texture folder (every choice of texture folder lies in it)
//   <temp>/user/              the host's per-user folder, which takes the material files
// The whole <temp> tree except tex/ and user/ is compared before and after each input, so a write beside
// the scene file or a level or two above it shows; the work folder is removed after each input.
//
// KELVO_IMPORT_FUZZ_STATS=1 prints at exit how many inputs the reader refused, how many the
// driver refused after reading, and how many imports ran to the end, by result code, and after how
// many inputs a document held instance objects.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "host/entry.h"
#include "host/host.h"
#include "host/polygon.h"
#include "host/testing.h"
#include "import_c4d_Controller.h"
#include "import_c4d_Loader.h"
#include "import_c4d_Settings.h"
#include "import_c4d_SettingsTable.h"
#include "kelvo_symbols.h"
#include "options_answer.h"
#include "plugin_folder.h"
#include "scene_mutator.h"
#include "update_endpoint.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- the options trailer

constexpr char kTrailerTag[4] = {'K', 'F', 'O', 'P'};
constexpr size_t kOptionBytes = 64;  // one per option of the table, room to spare
constexpr size_t kTrailerBytes = 1 + 2 * kOptionBytes + sizeof kTrailerTag;
constexpr size_t kPlanAt = 0;
constexpr size_t kFirstOptionsAt = 1;
constexpr size_t kUpdateOptionsAt = 1 + kOptionBytes;

enum class Run : uint8_t { kShownDocument = 0, kNewDocument = 1, kImportThenUpdate = 2, kUpdateUserNull = 3 };
constexpr uint8_t kRunBits = 0x03;
constexpr uint8_t kDocumentHasFolder = 0x04;
constexpr uint8_t kOwnUpdateOptions = 0x08;
constexpr int kObjectsPopupShift = 4;
constexpr int kInstancesPopupShift = 6;
constexpr uint8_t kPopupBits = 0x03;

// Import modes of cSettings::importMode.
constexpr host::Int32 kModeNewDocument = 0;
constexpr host::Int32 kModeShownDocument = 1;
constexpr host::Int32 kModeUpdate = 2;

constexpr const char* kSceneLeaf = "house.KELVO";
constexpr const char* kFolderPrefix = "kelvo_import_fuzz_";  // followed by the process id

struct Split {
  size_t sceneSize;
  std::array<uint8_t, kTrailerBytes - sizeof kTrailerTag> trailer{};  // zero: defaults
  bool hasTrailer;
};

Split SplitInput(const uint8_t* data, size_t size) {
  Split split{size, {}, false};
  if (size >= kTrailerBytes && std::memcmp(data + size - sizeof kTrailerTag, kTrailerTag, sizeof kTrailerTag) == 0) {
    split.sceneSize = size - kTrailerBytes;
    std::memcpy(split.trailer.data(), data + split.sceneSize, split.trailer.size());
    split.hasTrailer = true;
  }
  return split;
}

// ---------------------------------------------------------------- the work folder

struct Folders {
  fs::path root;
  fs::path work;
  fs::path scene;
  fs::path tex;
  fs::path user;  // the host's per-user folder, where the material files go
};

Folders& Work() {
  static Folders folders;
  return folders;
}

[[noreturn]] void Violation(const std::string& what) {
  std::fprintf(stderr, "==import_fuzz== VIOLATION: %s\n", what.c_str());
  std::fflush(stderr);
  __builtin_trap();
}

// A file's kind, size and content hash (FNV-1a): enough to see that it was written.
constexpr uint64_t kHashStart = 1469598103934665603ull;
constexpr uint64_t kHashPrime = 1099511628211ull;

std::string Describe(const fs::path& path, const fs::file_status& status) {
  std::string text = std::to_string(static_cast<int>(status.type()));
  if (status.type() != fs::file_type::regular) return text;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return text + " unreadable";
  uint64_t hash = kHashStart;
  uint64_t size = 0;
  unsigned char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
    for (size_t i = 0; i < n; ++i) hash = (hash ^ buffer[i]) * kHashPrime;
    size += n;
  }
  std::fclose(f);
  return text + " " + std::to_string(size) + " " + std::to_string(hash);
}

// Everything below the root except the texture folder, by path.
std::map<std::string, std::string> OutsideTextures() {
  std::map<std::string, std::string> files;
  std::error_code error;
  fs::recursive_directory_iterator it(Work().root, fs::directory_options::none, error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    const fs::path& path = it->path();
    if (path == Work().tex || path == Work().user) {
      it.disable_recursion_pending();
      continue;
    }
    files[path.string()] = Describe(path, it->symlink_status());
  }
  if (error) Violation("cannot list " + Work().root.string() + ": " + error.message());
  return files;
}

void CheckTextureFolder() {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(Work().tex, error);
  if (status.type() == fs::file_type::not_found) return;
  if (status.type() != fs::file_type::directory) Violation("the texture folder is no folder");
  fs::recursive_directory_iterator it(Work().tex, fs::directory_options::none, error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    const fs::file_type type = it->symlink_status().type();
    if (type != fs::file_type::regular && type != fs::file_type::directory) {
      Violation("the texture folder holds a link, fifo, socket or device: " + it->path().string());
    }
  }
  if (error) Violation("cannot list the texture folder: " + error.message());
}

void CompareOutside(const std::map<std::string, std::string>& before) {
  const std::map<std::string, std::string> after = OutsideTextures();
  if (after == before) return;
  for (const auto& [path, what] : after) {
    const auto was = before.find(path);
    if (was == before.end()) Violation("written outside the texture folder: " + path);
    if (was->second != what) Violation("changed outside the texture folder: " + path);
  }
  Violation("removed outside the texture folder");
}

// ---------------------------------------------------------------- options

// Values a user could choose besides the default, for the reals and texts of the table (the
// default is choice 0).
const std::vector<double> kScales = {0.001, 0.0254, 0.1, 0.5, 2.0, 10.0, 1000.0};
const std::vector<double> kAngles = {0.0, 0.001, 0.1, 0.5, 1.0, 3.141592653589793, 10.0};
const std::vector<std::string> kSeparators = {"", "-", "/", " ", "\xC3\xA9", "::::::::::::::::", "%s%n"};

template <typename T>
T Choose(const T& def, const std::vector<T>& others, uint8_t byte) {
  const size_t choice = byte % (others.size() + 1);
  return choice == 0 ? def : others[choice - 1];
}

// Every texture-folder choice lies inside <work>/tex: the default ("tex" beside the scene file or
// in the document's folder), the folder itself, and a folder inside it.
host::FileName TextureFolder(const host::FileName& def, uint8_t byte) {
  const std::vector<std::string> folders = {Work().tex.string(), (Work().tex / "maps").string(),
                                            Work().tex.string() + "/"};
  const size_t choice = byte % (folders.size() + 1);
  return choice == 0 ? def : host::FileName(folders[choice - 1].c_str());
}

void ApplyOptions(cSettings& settings, const uint8_t* bytes) {
  const auto table = OptionTable();
  if (table.size() > kOptionBytes) {
    std::fprintf(stderr, "import_fuzz: the option table has %zu options; the trailer holds %zu\n", table.size(),
                 kOptionBytes);
    std::abort();
  }
  for (size_t i = 0; i < table.size(); ++i) {
    const OptionDescriptor& option = table[i];
    const uint8_t byte = bytes[i];
    if (byte == 0) continue;
    std::visit(
        [&](auto member) {
          using T = std::remove_reference_t<decltype(settings.*member)>;
          if constexpr (std::is_same_v<T, bool>) {
            settings.*member = (option.number != 0.0) != ((byte & 1) != 0);
          } else if constexpr (std::is_same_v<T, host::Int32>) {
            const auto def = static_cast<int64_t>(option.number);
            const int64_t span = static_cast<int64_t>(option.maxValue) - option.minValue + 1;
            settings.*member = static_cast<host::Int32>(option.minValue + (def - option.minValue + byte) % span);
          } else if constexpr (std::is_same_v<T, double>) {
            settings.*member = Choose(option.number, option.positiveFinite ? kScales : kAngles, byte);
          } else if constexpr (std::is_same_v<T, host::String>) {
            settings.*member = host::String(Choose(std::string(option.text), kSeparators, byte).c_str());
          } else {
            settings.*member = TextureFolder(host::FileName(option.text), byte);
          }
        },
        option.field);
  }
}

// ---------------------------------------------------------------- the checks on the documents

// Also counts the instance objects, for the statistics. Returns whether there were any.
bool CheckPolygonObjects() {
  bool instances = false;
  for (const host::Document* doc : host::GetDocuments()) {
    std::vector<const host::Object*> pending;
    if (doc->GetFirstObject() != nullptr) pending.push_back(doc->GetFirstObject());
    while (!pending.empty()) {
      const host::Object* o = pending.back();
      pending.pop_back();
      if (o->GetNext() != nullptr) pending.push_back(o->GetNext());
      if (o->GetDown() != nullptr) pending.push_back(o->GetDown());
      instances = instances || o->GetType() == host::Oinstance;
      const host::PolygonObject* poly = host::ToPoly(o);
      if (poly == nullptr) continue;
      const host::Int32 points = poly->GetPointCount();
      const host::CPolygon* polygons = poly->GetPolygonR();
      for (host::Int32 p = 0; p < poly->GetPolygonCount(); ++p) {
        for (host::Int32 corner : {polygons[p].a, polygons[p].b, polygons[p].c, polygons[p].d}) {
          if (corner < 0 || corner >= points) {
            Violation("polygon " + std::to_string(p) + " of \"" + o->GetName().Utf8() + "\" names point " +
                      std::to_string(corner) + " of " + std::to_string(points));
          }
        }
      }
    }
  }
  return instances;
}

// ---------------------------------------------------------------- statistics

struct Stats {
  uint64_t inputs = 0;
  std::map<host::Int32, uint64_t> codes;  // of the first import
  uint64_t withInstances = 0;             // inputs whose documents held instance objects
};

Stats& Counted() {
  static Stats stats;
  return stats;
}

bool ReaderRefused(host::Int32 code) {
  const host::Int32 refusals[] = {IDS_ERR_VERSIONOLD, IDS_ERR_VERSIONUNKNOWN, IDS_ERR_NOSCENEFILE,
                                  IDS_ERR_COUNTBLOCK, IDS_ERR_EMPTYFILE,      IDS_ERR_HEADER};
  // Negative codes are the host's file errors that the reader ends with.
  return code < 0 || std::find(std::begin(refusals), std::end(refusals), code) != std::end(refusals);
}

void PrintStats() {
  const Stats& s = Counted();
  if (s.inputs == 0) return;
  uint64_t refused = 0;
  uint64_t finished = 0;
  for (const auto& [code, n] : s.codes) {
    refused += ReaderRefused(code) ? n : 0;
    finished += code == 0 ? n : 0;
  }
  const auto share = [&](uint64_t n) { return 100.0 * static_cast<double>(n) / static_cast<double>(s.inputs); };
  std::fprintf(stderr, "import_fuzz: %llu inputs; passed the reader %.1f%%, import ran to the end %.1f%%\n",
               static_cast<unsigned long long>(s.inputs), share(s.inputs - refused), share(finished));
  for (const auto& [code, n] : s.codes) {
    std::fprintf(stderr, "import_fuzz:   result %6d %s: %llu (%.1f%%)\n", static_cast<int>(code),
                 ReaderRefused(code) ? "reader refused" : (code == 0 ? "finished      " : "stopped later "),
                 static_cast<unsigned long long>(n), share(n));
  }
  std::fprintf(stderr, "import_fuzz: documents with instance objects after %.1f%% of the inputs\n",
               share(s.withInstances));
}

// ---------------------------------------------------------------- one import

struct ImportRun {
  host::Int32 code = 0;
  host::Object* root = nullptr;
  host::Document* document = nullptr;
};

// The user's picks in the instance dialog, queued after the options dialog's answer (the order
// the two dialogs come in); nothing queued leaves the dialog as it opens.
void AnswerInstanceDialog(uint8_t plan) {
  const host::Int32 objects = (plan >> kObjectsPopupShift) & kPopupBits;
  const host::Int32 instances = (plan >> kInstancesPopupShift) & kPopupBits;
  if (objects == 0 && instances == 0) return;
  host::test::DialogAnswer answer;
  if (objects != 0) answer.values.emplace_back(IDC_INSTANCE_OBJECTS, host::Value(objects));
  if (instances != 0) answer.values.emplace_back(IDC_INSTANCE_INSTANCES, host::Value(instances));
  host::test::QueueDialogAnswer(answer);
}

ImportRun RunImport(host::Document* doc, host::Int32 mode, host::Object* updateRoot, const uint8_t* options,
                    uint8_t plan) {
  ImportRun run;
  cController controller;
  if (controller.settings != nullptr) {
    ApplyOptions(*controller.settings, options);
    controller.settings->importMode = mode;
    controller.settings->importRoot = updateRoot;
    // The options dialog confirms them as a user would set them.
    kelvo_test::AnswerOptionsDialog(*controller.settings);
    AnswerInstanceDialog(plan);
  }
  run.code = controller.Run(doc, true, host::FileName(Work().scene.c_str()));
  host::test::ClearDialogAnswers();  // a run that stopped before the dialog leaves its answer behind
  if (controller.settings != nullptr) {
    run.root = controller.settings->importRoot;
    run.document = controller.settings->document;
  }
  if (run.code != 0) controller.ShowError(run.code);
  controller.Release();
  return run;
}

bool WriteScene(const uint8_t* data, size_t size) {
  std::error_code error;
  fs::remove_all(Work().work, error);
  fs::create_directories(Work().work, error);
  if (error) return false;
  std::FILE* f = std::fopen(Work().scene.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

// The temporary folders of processes that ended without removing theirs (a crash ends a
// process without its exit handlers).
void RemoveStaleFolders() {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::temp_directory_path(), error)) {
    const std::string leaf = entry.path().filename().string();
    if (leaf.rfind(kFolderPrefix, 0) != 0) continue;
    const std::string digits = leaf.substr(std::strlen(kFolderPrefix));
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const auto pid = static_cast<pid_t>(std::stol(digits));
    if (kill(pid, 0) != 0 && errno == ESRCH) fs::remove_all(entry.path(), error);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  RemoveStaleFolders();
  // A file of an unknown version runs the update check after the import: it stays off the network.
  kelvo_test::UseOfflineUpdateEndpoint();
  Folders& folders = Work();
  folders.root = fs::temp_directory_path() / (kFolderPrefix + std::to_string(getpid()));
  std::error_code error;
  fs::remove_all(folders.root, error);
  if (!fs::create_directory(folders.root, error)) {
    std::fprintf(stderr, "import_fuzz: cannot make %s: %s\n", folders.root.c_str(), error.message().c_str());
    std::abort();
  }
  folders.work = folders.root / "site";
  folders.scene = folders.work / kSceneLeaf;
  folders.tex = folders.work / "tex";
  folders.user = folders.root / "user";
  Counted();  // made before the exit handler is registered, so it is destroyed after it runs
  std::atexit([] {
    std::error_code ignored;
    fs::remove_all(Work().root, ignored);
    if (std::getenv("KELVO_IMPORT_FUZZ_STATS") != nullptr) PrintStats();
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Split split = SplitInput(data, size);
  if (!WriteScene(data, split.sceneSize)) return 0;
  const uint8_t plan = split.trailer[kPlanAt];
  const auto run = static_cast<Run>(plan & kRunBits);
  const uint8_t* firstOptions = split.trailer.data() + kFirstOptionsAt;
  const uint8_t* updateOptions = (plan & kOwnUpdateOptions) != 0 ? split.trailer.data() + kUpdateOptionsAt : firstOptions;

  host::test::Reset();
  kelvo_test::UnloadPlugin();
  if (kelvo_test::StartPlugin(KELVO_SOURCE_DIR) != host::ENTRY_OK) {
    std::fprintf(stderr, "import_fuzz: the plug-in does not start from %s\n", KELVO_SOURCE_DIR);
    std::abort();
  }
  host::AddModuleEntry(c4d_main);
  host::test::SetHostFolder(host::HOSTFOLDER_USERDATA, host::FileName(Work().user.c_str()));

  const std::map<std::string, std::string> before = OutsideTextures();

  host::Document* shown = host::Document::Alloc();
  shown->SetDocumentName(host::String("Untitled 1"));
  if ((plan & kDocumentHasFolder) != 0) shown->SetDocumentPath(host::FileName(Work().work.c_str()));
  host::InsertDocument(shown);

  ImportRun first;
  switch (run) {
    case Run::kShownDocument:
    case Run::kImportThenUpdate:
      first = RunImport(shown, kModeShownDocument, nullptr, firstOptions, plan);
      break;
    case Run::kNewDocument:
      first = RunImport(shown, kModeNewDocument, nullptr, firstOptions, plan);
      break;
    case Run::kUpdateUserNull: {
      host::Object* site = host::Object::Alloc(host::Onull);
      site->SetName(host::String("site"));
      shown->InsertObject(site);
      first = RunImport(shown, kModeUpdate, site, firstOptions, plan);
      break;
    }
  }
  ++Counted().inputs;
  ++Counted().codes[first.code];
  if (run == Run::kImportThenUpdate && first.code == 0 && first.root != nullptr && first.document != nullptr) {
    RunImport(first.document, kModeUpdate, first.root, updateOptions, plan);
  }

  if (CheckPolygonObjects()) ++Counted().withInstances;
  CheckTextureFolder();
  CompareOutside(before);

  kelvo_test::UnloadPlugin();
  host::test::Reset();
  std::error_code ignored;
  fs::remove_all(Work().work, ignored);
  return 0;
}

// Mostly changes values inside the scene's records (scenefuzz::MutateScene), sometimes the
// options trailer, sometimes the bytes as libFuzzer would; every result carries a trailer.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  if (maxSize < kTrailerBytes + 1) return LLVMFuzzerMutate(data, size, maxSize);
  std::minstd_rand rng(seed);
  const Split split = SplitInput(data, size);
  std::array<uint8_t, kTrailerBytes - sizeof kTrailerTag> trailer = split.trailer;
  const size_t maxScene = maxSize - kTrailerBytes;
  std::vector<uint8_t> scene(data, data + std::min(split.sceneSize, maxScene));

  // Shares of the mutations, in percent: the trailer alone, the bytes as libFuzzer changes them,
  // and (the rest) values inside the records, of which some change the trailer as well. An input
  // without a trailer gets one. A trailer change sets the plan or an option byte, to a random
  // value or back to the default.
  constexpr unsigned kTrailerOnly = 10;
  constexpr unsigned kRawBytes = 10;
  constexpr unsigned kTrailerToo = 5;
  constexpr unsigned kPlanShare = 25;
  constexpr unsigned kDefaultShare = 33;
  constexpr unsigned kMostTrailerChanges = 3;
  const auto percent = [&rng] { return static_cast<unsigned>(rng() % 100); };
  const unsigned roll = percent();
  if (roll < kTrailerOnly || !split.hasTrailer || percent() < kTrailerToo) {
    const unsigned changes = 1 + static_cast<unsigned>(rng() % kMostTrailerChanges);
    for (unsigned i = 0; i < changes; ++i) {
      const size_t at = percent() < kPlanShare ? kPlanAt : kFirstOptionsAt + rng() % (2 * kOptionBytes);
      trailer[at] = percent() < kDefaultShare ? 0 : static_cast<uint8_t>(rng());
    }
  }
  if (roll >= kTrailerOnly) {
    std::vector<uint8_t> mutated = scene;
    if (roll >= kTrailerOnly + kRawBytes && scenefuzz::MutateScene(mutated, maxScene, rng)) {
      scene = std::move(mutated);
    } else {
      const size_t had = scene.size();
      scene.resize(maxScene);
      scene.resize(LLVMFuzzerMutate(scene.data(), had, maxScene));
    }
  }
  std::memcpy(data, scene.data(), scene.size());
  std::memcpy(data + scene.size(), trailer.data(), trailer.size());
  std::memcpy(data + scene.size() + trailer.size(), kTrailerTag, sizeof kTrailerTag);
  return scene.size() + kTrailerBytes;
}
