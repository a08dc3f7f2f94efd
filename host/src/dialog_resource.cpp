// Dialog resources: res/dialogs/*.json of a plug-in, one dialog per file.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "dialog_internal.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The kinds by their resource word, in the order of the enum.
constexpr std::pair<GADGET, const char*> kKinds[] = {
    {GADGET::GROUP, "group"},       {GADGET::SEPARATOR, "separator"},   {GADGET::STATICTEXT, "statictext"},
    {GADGET::BUTTON, "button"},     {GADGET::BOOL, "bool"},             {GADGET::INT32, "int32"},
    {GADGET::REAL, "real"},         {GADGET::ANGLE, "angle"},           {GADGET::LENGTH, "length"},
    {GADGET::STRING, "string"},     {GADGET::FILENAME, "filename"},     {GADGET::POPUP, "popup"},
    {GADGET::DROPDOWN, "dropdown"}, {GADGET::RADIOGROUP, "radiogroup"}, {GADGET::RADIO, "radio"},
    {GADGET::LISTVIEW, "listview"}, {GADGET::USERAREA, "userarea"},     {GADGET::HYPERLINK, "hyperlink"},
    {GADGET::TREEVIEW, "treeview"}};

// Loaded dialogs by id; FindDialogResource hands out pointers into this map, whose element
// addresses stay valid until ResetDialogResources clears it.
std::map<Int32, DialogResource>& Loaded() {
  static std::map<Int32, DialogResource> dialogs;
  return dialogs;
}

// Accepts only JSON integers that fit in Int32, so 3.0 and 2147483648 both give nullopt.
std::optional<Int32> AsInt32(const json& value) {
  if (!value.is_number_integer()) return std::nullopt;
  const auto v = value.get<std::int64_t>();
  if (v < std::numeric_limits<Int32>::min() || v > std::numeric_limits<Int32>::max()) return std::nullopt;
  return static_cast<Int32>(v);
}

// Accepts integer and floating JSON numbers, but not infinite or NaN ones.
std::optional<double> AsFiniteNumber(const json& value) {
  if (!value.is_number()) return std::nullopt;
  const double v = value.get<double>();
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

// An absent key succeeds and leaves out unchanged, while a present non-string fails.
bool OptionalString(const json& item, const char* key, std::string& out) {
  if (!item.contains(key)) return true;
  if (!item[key].is_string()) return false;
  out = item[key].get<std::string>();
  return true;
}

// Checks one gadget against the earlier gadgets of the same dialog (id to kind); any failure makes
// the whole file fail, so a parent must be listed before its children.
bool ReadGadget(const json& item, const std::map<Int32, GADGET>& earlier, GadgetResource& out) {
  if (!item.is_object() || !item.contains("id") || !item.contains("kind") || !item["kind"].is_string()) return false;
  const auto id = AsInt32(item["id"]);
  if (!id || !GadgetKindByName(item["kind"].get<std::string>(), out.kind)) return false;
  out.id = *id;
  std::string text;
  if (!OptionalString(item, "symbol", out.symbol) || !OptionalString(item, "text", text)) return false;
  out.text = String(text);
  if (item.contains("parent")) {
    const auto parent = AsInt32(item["parent"]);
    if (!parent) return false;
    out.parent = *parent;
  }
  if (out.parent != 0) {
    // The enclosing gadget comes first and encloses: a group, or for a radio its radio group.
    const auto it = earlier.find(out.parent);
    if (it == earlier.end()) return false;
    if (it->second != GADGET::GROUP && it->second != GADGET::RADIOGROUP) return false;
  }
  // at cannot throw here: a non-zero parent was found in earlier just above. A radio must sit in a
  // radio group, so a radio whose parent is a GROUP fails.
  if (out.kind == GADGET::RADIO && (out.parent == 0 || earlier.at(out.parent) != GADGET::RADIOGROUP)) return false;
  // Any of the three keys sets hasRange. key[1] picks the field: 'i' for "min", 'a' for "max" and
  // anything else for "step"; keys left out keep their defaults.
  for (const char* key : {"min", "max", "step"}) {
    if (!item.contains(key)) continue;
    const auto v = AsFiniteNumber(item[key]);
    if (!v) return false;
    out.hasRange = true;
    (key[1] == 'i' ? out.min : key[1] == 'a' ? out.max : out.step) = *v;
  }
  if (item.contains("enabled")) {
    if (!item["enabled"].is_boolean()) return false;
    out.enabled = item["enabled"].get<bool>();
  }
  // Only popups and drop-downs take children. Each child needs an Int32 id, and its text is
  // optional; a symbol must be a string but is not kept.
  if (item.contains("children")) {
    if (out.kind != GADGET::POPUP && out.kind != GADGET::DROPDOWN) return false;
    const json& children = item["children"];
    if (!children.is_array()) return false;
    for (const json& child : children) {
      if (!child.is_object() || !child.contains("id")) return false;
      const auto childId = AsInt32(child["id"]);
      std::string childText;
      if (!childId || !OptionalString(child, "text", childText) || !OptionalString(child, "symbol", text)) return false;
      out.children.emplace_back(*childId, String(childText));
    }
  }
  return true;
}

// A dialog needs an Int32 id; symbol and title are optional strings, and with no "gadgets" key it
// is an empty dialog.
bool ReadDialog(const json& doc, DialogResource& out) {
  if (!doc.is_object() || !doc.contains("id")) return false;
  const auto id = AsInt32(doc["id"]);
  std::string title;
  if (!id || !OptionalString(doc, "symbol", out.symbol) || !OptionalString(doc, "title", title)) return false;
  out.id = *id;
  out.title = String(title);
  if (!doc.contains("gadgets")) return true;
  if (!doc["gadgets"].is_array()) return false;
  std::map<Int32, GADGET> seen;
  for (const json& item : doc["gadgets"]) {
    GadgetResource g;
    // A repeated gadget id fails the whole dialog.
    if (!ReadGadget(item, seen, g) || !seen.emplace(g.id, g.kind).second) return false;
    out.gadgets.push_back(std::move(g));
  }
  return true;
}

}  // namespace

// Matches the exact lowercase words of kKinds.
bool GadgetKindByName(const std::string& name, GADGET& kind) {
  for (const auto& [k, word] : kKinds) {
    if (name == word) {
      kind = k;
      return true;
    }
  }
  return false;
}

// An unlisted kind gives "?"; UserUse puts this name into its refusal messages.
const char* GadgetKindName(GADGET kind) {
  for (const auto& [k, word] : kKinds) {
    if (k == kind) return word;
  }
  return "?";
}

const DialogResource* FindDialogResource(Int32 id) {
  const auto it = Loaded().find(id);
  return it == Loaded().end() ? nullptr : &it->second;
}

namespace internal {

// A missing path or a path that is not a folder returns true with nothing added. An error while
// listing the folder ends the scan early, keeping the files found so far. Files are read in sorted
// path order, and an id already read from another file makes the read fail, leaving the dialogs
// read before it in out.
bool ReadDialogResources(const fs::path& folder, std::vector<DialogResource>& out) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return true;
  std::vector<fs::path> files;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().extension() == ".json" && it->is_regular_file(ec)) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  std::set<Int32> ids;
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    // Parsing without exceptions turns malformed JSON into a discarded value, which is checked on
    // the next line.
    const json doc = json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
    DialogResource dialog;
    if (doc.is_discarded() || !ReadDialog(doc, dialog) || !ids.insert(dialog.id).second) return false;
    out.push_back(std::move(dialog));
  }
  return true;
}

void KeepDialogResources(std::vector<DialogResource>&& dialogs) {
  // A dialog read later replaces an earlier one with the same id.
  for (DialogResource& d : dialogs) Loaded()[d.id] = std::move(d);
}

// Empties the map, so every pointer from FindDialogResource now dangles.
void ResetDialogResources() { Loaded().clear(); }

}  // namespace internal
}  // namespace host
