// String tables and description resources of the plug-in's "res" folder (JSON files).
#include "host/resource.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "dialog_internal.h"
#include "host/testing.h"
#include "internal.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// One string-table entry: the text that GetResString returns and the symbol that GetResSymbol
// returns.
struct StringEntry {
  String symbol;
  String text;
};

// A parsed description file: its id and its parameters in file order.
struct DescriptionResource {
  Int32 id = 0;
  std::vector<DescParameter> parameters;
};

struct Resources {
  std::map<Int32, StringEntry> strings;
  std::map<std::string, DescriptionResource> descriptions;  // by resource name
};

// The loaded resources, replaced or merged only after a whole InitResources call has succeeded.
Resources g_resources;
// Test hooks: ids whose text GetResString hides, the call number from which SetParameter fails (-1
// for never), and the calls counted so far.
std::set<Int32> g_blanked;
Int32 g_failSetParameterFrom = -1;
Int32 g_setParameterCalls = 0;

// The whole file is read as bytes and parsed without exceptions; a file that cannot be opened or
// malformed JSON gives no value.
std::optional<json> ReadJson(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  json doc = json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return std::nullopt;
  return doc;
}

std::optional<Int32> AsInt32(const json& value) {
  // Only JSON integers within Int32 range are accepted: 1.0, "1" and 3000000000 are all refused.
  if (!value.is_number_integer()) return std::nullopt;
  const auto v = value.get<std::int64_t>();
  if (v < std::numeric_limits<Int32>::min() || v > std::numeric_limits<Int32>::max()) return std::nullopt;
  return static_cast<Int32>(v);
}

std::optional<Int32> ParseId(const std::string& text) {
  // Keys longer than eleven characters, the length of "-2147483648", are refused before parsing.
  if (text.empty() || text.size() > 11) return std::nullopt;
  std::size_t used = 0;
  long long v = 0;
  try {
    v = std::stoll(text, &used, 10);
  } catch (...) {
    return std::nullopt;
  }
  // The whole key must be the number: "12x" stops after 2 of its 3 characters and is refused.
  if (used != text.size() || v < std::numeric_limits<Int32>::min() || v > std::numeric_limits<Int32>::max()) {
    return std::nullopt;
  }
  return static_cast<Int32>(v);
}

// Any malformed entry fails the whole table; out is shared by all files of the folder, so an id
// repeated in a second file is refused as well.
bool ReadStringTable(const json& doc, std::map<Int32, StringEntry>& out) {
  if (!doc.is_object()) return false;
  for (const auto& [key, entry] : doc.items()) {
    const auto id = ParseId(key);
    if (!id || !entry.is_object()) return false;
    const auto symbol = entry.find("symbol");
    const auto text = entry.find("text");
    if (symbol == entry.end() || !symbol->is_string() || text == entry.end() || !text->is_string()) return false;
    if (out.count(*id) != 0) return false;  // the same id twice is a broken table
    out[*id] = StringEntry{String(symbol->get<std::string>()), String(text->get<std::string>())};
  }
  return true;
}

// The resource's own name for an item ("symbol", kept beside the id for the plug-in's code): the
// host does not use it, but one that is there must be a string.
bool SymbolValid(const json& item) { return !item.contains("symbol") || item["symbol"].is_string(); }

// Maps the type names a description file may use to DTYPE values; any other name is refused.
std::optional<Int32> TypeByName(const std::string& name) {
  static const std::map<std::string, Int32> kTypes = {
      {"group", DTYPE_GROUP},   {"bool", DTYPE_BOOL},         {"int32", DTYPE_INT32},
      {"real", DTYPE_REAL},     {"string", DTYPE_STRING},     {"filename", DTYPE_FILENAME},
      {"statictext", DTYPE_STATICTEXT}};
  const auto it = kTypes.find(name);
  if (it == kTypes.end()) return std::nullopt;
  return it->second;
}

// id and type are required, group defaults to 0 and name is optional; settings are rebuilt from
// scratch, so nothing of a reused out remains.
bool ReadParameter(const json& item, DescParameter& out) {
  if (!item.is_object()) return false;
  const auto id = item.contains("id") ? AsInt32(item["id"]) : std::nullopt;
  if (!id || !item.contains("type") || !item["type"].is_string() || !SymbolValid(item)) return false;
  const auto type = TypeByName(item["type"].get<std::string>());
  if (!type) return false;
  out.id = *id;
  out.group = 0;
  if (item.contains("group")) {
    const auto group = AsInt32(item["group"]);
    if (!group) return false;
    out.group = *group;
  }
  out.settings = Container();
  out.settings.SetInt32(DESC_TYPE, *type);
  if (item.contains("name")) {
    if (!item["name"].is_string()) return false;
    out.settings.SetString(DESC_NAME, String(item["name"].get<std::string>()));
  }
  if (item.contains("cycle")) {
    const json& cycle = item["cycle"];
    // A cycle is allowed only on int32 parameters; its entries become a container of texts keyed
    // by entry id, and a repeated entry id fails the parameter.
    if (*type != DTYPE_INT32 || !cycle.is_array()) return false;
    Container entries;
    for (const json& entry : cycle) {
      if (!entry.is_object() || !entry.contains("id") || !entry.contains("text") || !entry["text"].is_string() ||
          !SymbolValid(entry)) {
        return false;
      }
      const auto entryId = AsInt32(entry["id"]);
      if (!entryId || entries.GetData(*entryId) != nullptr) return false;
      entries.InsData(*entryId, Value(String(entry["text"].get<std::string>())));
    }
    out.settings.SetContainer(DESC_CYCLE, entries);
  }
  return true;
}

// parameters may be absent, which gives an empty description; a repeated parameter id or any bad
// parameter fails the whole file.
bool ReadDescription(const json& doc, DescriptionResource& out) {
  if (!doc.is_object() || !doc.contains("id") || !SymbolValid(doc)) return false;
  const auto id = AsInt32(doc["id"]);
  if (!id) return false;
  out.id = *id;
  out.parameters.clear();
  if (!doc.contains("parameters")) return true;
  const json& params = doc["parameters"];
  if (!params.is_array()) return false;
  std::set<Int32> seen;
  for (const json& item : params) {
    DescParameter p;
    if (!ReadParameter(item, p) || !seen.insert(p.id).second) return false;
    out.parameters.push_back(std::move(p));
  }
  return true;
}

// Files of a folder with the suffix, sorted so that loading does not depend on directory order.
std::vector<fs::path> JsonFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return files;
  // An iteration error ends the listing quietly, keeping the files found so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".json" && it->is_regular_file(ec)) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Descriptions are keyed by name, so a lookup by id scans them in name order and returns the first
// match.
const DescriptionResource* FindDescriptionById(Int32 id) {
  for (const auto& [name, desc] : g_resources.descriptions) {
    if (desc.id == id) return &desc;
  }
  return nullptr;
}

}  // namespace

// Everything is read into a local copy first; any failure returns before the globals change, so
// earlier resources stay as they were.
bool InitResources(const FileName& resFolder) {
  const fs::path root = fs::path(resFolder.Native());
  Resources loaded;

  const auto stringFiles = JsonFiles(root / "strings_en-US");
  // The string folder must hold at least one table, while the description folder may be empty or
  // absent.
  if (stringFiles.empty()) return false;
  for (const auto& file : stringFiles) {
    const auto doc = ReadJson(file);
    if (!doc || !ReadStringTable(*doc, loaded.strings)) return false;
  }

  std::set<Int32> descriptionIds;
  for (const auto& file : JsonFiles(root / "description")) {
    const auto doc = ReadJson(file);
    DescriptionResource desc;
    // Description ids must be unique across the folder's files; each description is stored under
    // its file name without the suffix, e.g. "cube.json" as "cube".
    if (!doc || !ReadDescription(*doc, desc) || !descriptionIds.insert(desc.id).second) return false;
    loaded.descriptions[file.stem().string()] = std::move(desc);
  }
  std::vector<DialogResource> dialogs;
  if (!internal::ReadDialogResources(root / "dialogs", dialogs)) return false;

  // A second plug-in's resources join the first one's; its own ids win.
  for (auto& [id, entry] : loaded.strings) g_resources.strings[id] = std::move(entry);
  for (auto& [name, desc] : loaded.descriptions) g_resources.descriptions[name] = std::move(desc);
  internal::KeepDialogResources(std::move(dialogs));
  return true;
}

void FreeResources() {
  g_resources = Resources();
  internal::ResetDialogResources();
}

String GetResString(Int32 id) {
  // A blanked id reads as empty text, while GetResSymbol still returns its symbol.
  if (g_blanked.count(id) != 0) return String();
  const auto it = g_resources.strings.find(id);
  return it == g_resources.strings.end() ? String() : it->second.text;
}

String GetResSymbol(Int32 id) {
  const auto it = g_resources.strings.find(id);
  return it == g_resources.strings.end() ? String() : it->second.symbol;
}

// A container that holds only the type and no other setting.
Container GetCustomDataTypeDefault(Int32 type) {
  Container settings;
  settings.SetInt32(DESC_TYPE, type);
  return settings;
}

bool Description::LoadDescription(Int32 id) {
  const DescriptionResource* desc = FindDescriptionById(id);
  if (desc == nullptr) return false;
  // The description gets its own copy of the parameters, so SetParameter never changes the loaded
  // resource.
  parameters_ = desc->parameters;
  loadedId_ = desc->id;
  return true;
}

bool Description::LoadDescription(const String& name) {
  const auto it = g_resources.descriptions.find(name.Utf8());
  if (it == g_resources.descriptions.end()) return false;
  parameters_ = it->second.parameters;
  loadedId_ = it->second.id;
  return true;
}

bool Description::SetParameter(Int32 id, const Container& settings, Int32 group) {
  ++g_setParameterCalls;
  // With the hook set to N, calls 1 to N-1 succeed and every call from N on fails; e.g. N = 3 lets
  // two calls through.
  if (g_failSetParameterFrom >= 0 && g_setParameterCalls >= g_failSetParameterFrom) return false;
  for (auto& p : parameters_) {
    if (p.id == id) {
      p.settings = settings;
      p.group = group;
      return true;
    }
  }
  // An unknown id is appended, so the parameters keep file order followed by any added ones.
  parameters_.push_back(DescParameter{id, group, settings});
  return true;
}

const DescParameter* Description::Find(Int32 id) const {
  for (const auto& p : parameters_) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

namespace internal {
// Unlike FreeResources, this also clears the test hooks.
void ResetResources() {
  g_resources = Resources();
  internal::ResetDialogResources();
  g_blanked.clear();
  g_failSetParameterFrom = -1;
  g_setParameterCalls = 0;
}
}  // namespace internal

namespace test {
void BlankString(Int32 id) { g_blanked.insert(id); }
void FailDescriptionSetParameter(Int32 fromCall) {
  g_failSetParameterFrom = fromCall;
  // Counting restarts, so fromCall counts from this call on.
  g_setParameterCalls = 0;
}
}  // namespace test

}  // namespace host
