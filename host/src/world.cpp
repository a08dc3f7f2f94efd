/*
 * Holds one Container per plug-in id in a process-wide map and saves it to, or loads it from, a
 * JSON preferences file. The file has a version and a list of plugins, each with an id and a
 * container made of its own id and a list of typed entries. ContainerToJson and ContainerFromJson
 * convert recursively. On loading, any structural problem throws Damaged, which LoadPreferences
 * catches along with the JSON library's parse errors, so a bad file leaves the map empty.
 * SavePreferences writes a temporary file beside the target and renames it over the old one.
 */
#include "host/world.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "internal.h"

namespace host {
namespace {

using Json = nlohmann::json;

std::map<Int32, Container>& World() {
  static std::map<Int32, Container> world;
  return world;
}

// Deeper nesting than this is not something the host writes; such a file counts as damaged.
constexpr int kMaxDepth = 64;
// A file with any other version is rejected as damaged.
constexpr int kFormatVersion = 1;

class Damaged : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

Json FloatToJson(double v) {
  // JSON has no non-finite numbers, so NaN and the infinities are written as the strings "nan",
  // "inf" and "-inf", which FloatFromJson turns back into values.
  if (std::isfinite(v)) return v;
  return std::isnan(v) ? "nan" : (v < 0 ? "-inf" : "inf");
}

double FloatFromJson(const Json& j) {
  if (j.is_number()) return j.get<double>();
  if (j.is_string()) {
    const auto& s = j.get_ref<const std::string&>();
    if (s == "nan") return std::nan("");
    if (s == "inf") return HUGE_VAL;
    if (s == "-inf") return -HUGE_VAL;
  }
  throw Damaged("a real value is not a number");
}

Json ContainerToJson(const Container& c) {
  Json entries = Json::array();
  for (Int32 i = 0; i < c.GetCount(); ++i) {
    const Value* v = c.GetIndexData(i);
    Json e;
    e["id"] = c.GetIndexId(i);
    switch (v->GetType()) {
      case DA::NIL: e["type"] = "nil"; break;
      case DA::INT32: e["type"] = "int32"; e["value"] = v->GetInt32(); break;
      case DA::INT64: e["type"] = "int64"; e["value"] = v->GetInt64(); break;
      case DA::FLOAT: e["type"] = "float"; e["value"] = FloatToJson(v->GetFloat()); break;
      case DA::VECTOR: {
        const Vector x = v->GetVector();
        e["type"] = "vector";
        e["value"] = Json::array({FloatToJson(x.x), FloatToJson(x.y), FloatToJson(x.z)});
        break;
      }
      case DA::STRING: e["type"] = "string"; e["value"] = v->GetString().Utf8(); break;
      case DA::FILENAME: e["type"] = "filename"; e["value"] = v->GetFileName().GetString().Utf8(); break;
      case DA::CONTAINER: e["type"] = "container"; e["value"] = ContainerToJson(*v->GetContainer()); break;
      case DA::LINK:
      case DA::CUSTOM: continue;  // links and custom data live only as long as the run
    }
    // Link and custom entries skip this append, so they are absent after a save and a load.
    entries.push_back(std::move(e));
  }
  return Json{{"id", c.GetId()}, {"entries", std::move(entries)}};
}

Int32 Int32FromJson(const Json& j) {
  // Unsigned values above INT32_MAX are rejected before the signed range check: 3000000000 fails
  // and -5 passes.
  if (!j.is_number_integer()) throw Damaged("an integer value is not an integer");
  const auto v = j.get<Int64>();
  if (j.is_number_unsigned() && j.get<std::uint64_t>() > static_cast<std::uint64_t>(INT32_MAX))
    throw Damaged("an integer value is out of range");
  if (v < INT32_MIN || v > INT32_MAX) throw Damaged("an integer value is out of range");
  return static_cast<Int32>(v);
}

// Every required key is looked up here, so a missing key or a non-object fails with a Damaged
// message naming the key.
const Json& Field(const Json& j, const char* key) {
  if (!j.is_object()) throw Damaged("an entry is not an object");
  const auto it = j.find(key);
  if (it == j.end()) throw Damaged(std::string("missing \"") + key + "\"");
  return *it;
}

const std::string& Text(const Json& j) {
  if (!j.is_string()) throw Damaged("a text value is not a string");
  return j.get_ref<const std::string&>();
}

Container ContainerFromJson(const Json& j, int depth) {
  // The top-level container is depth 1 and each nesting adds one, so at most 64 levels load.
  if (depth > kMaxDepth) throw Damaged("containers nested too deeply");
  Container c(Int32FromJson(Field(j, "id")));
  const Json& entries = Field(j, "entries");
  if (!entries.is_array()) throw Damaged("\"entries\" is not a list");
  for (const Json& e : entries) {
    const Int32 id = Int32FromJson(Field(e, "id"));
    const std::string& type = Text(Field(e, "type"));
    if (type == "nil") {
      // Nil entries carry no "value" key, and every other type needs one.
      c.InsData(id, Value());
      continue;
    }
    const Json& v = Field(e, "value");
    if (type == "int32") {
      c.InsData(id, Value(Int32FromJson(v)));
    } else if (type == "int64") {
      // Unsigned values above INT64_MAX would not fit an Int64, so they are refused.
      if (!v.is_number_integer() || (v.is_number_unsigned() && v.get<std::uint64_t>() > INT64_MAX))
        throw Damaged("a 64-bit value is not an integer");
      c.InsData(id, Value(v.get<Int64>()));
    } else if (type == "float") {
      c.InsData(id, Value(FloatFromJson(v)));
    } else if (type == "vector") {
      if (!v.is_array() || v.size() != 3) throw Damaged("a vector has not three numbers");
      c.InsData(id, Value(Vector{FloatFromJson(v[0]), FloatFromJson(v[1]), FloatFromJson(v[2])}));
    } else if (type == "string") {
      c.InsData(id, Value(String(Text(v))));
    } else if (type == "filename") {
      c.InsData(id, Value(FileName(String(Text(v)))));
    } else if (type == "container") {
      c.InsData(id, Value(ContainerFromJson(v, depth + 1)));
    } else {
      // An unknown type fails the whole load rather than skipping the entry.
      throw Damaged("unknown value type \"" + type + "\"");
    }
  }
  return c;
}

std::map<Int32, Container> WorldFromJson(const Json& root) {
  if (!root.is_object()) throw Damaged("the file is not a JSON object");
  if (Int32FromJson(Field(root, "version")) != kFormatVersion) throw Damaged("unknown format version");
  const Json& plugins = Field(root, "plugins");
  if (!plugins.is_array()) throw Damaged("\"plugins\" is not a list");
  std::map<Int32, Container> world;
  for (const Json& p : plugins) {
    const Int32 id = Int32FromJson(Field(p, "id"));
    // A later entry with the same plug-in id replaces an earlier one.
    world[id] = ContainerFromJson(Field(p, "container"), 1);
  }
  return world;
}

}  // namespace

Container* GetWorldPluginData(Int32 id) {
  auto& world = World();
  const auto it = world.find(id);
  // The pointer stays valid until LoadPreferences or ResetWorld clears the map. SetWorldPluginData
  // on the same id changes the pointed-to container in place.
  return it != world.end() ? &it->second : nullptr;
}

bool SetWorldPluginData(Int32 id, const Container& data) {
  // Replaces any earlier container for the id and cannot fail.
  World()[id] = data;
  return true;
}

bool LoadPreferences(const FileName& path) {
  auto& world = World();
  // The map is cleared first, so every failing path below leaves empty preferences.
  world.clear();
  std::error_code ec;
  // An empty path, a missing file, or an error while checking for the file all count as a first
  // run and succeed with empty preferences.
  if (path.IsEmpty() || !std::filesystem::exists(path.Native(), ec)) return true;  // first run
  std::ifstream in(path.Native(), std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "Preferences file %s cannot be opened; starting with empty preferences\n",
                 path.Native().c_str());
    return false;
  }
  try {
    const Json root = Json::parse(in);
    // The result is assigned only after the whole file has converted, so a throw never leaves part
    // of the file in the map.
    world = WorldFromJson(root);
    return true;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Preferences file %s is damaged (%s); starting with empty preferences\n",
                 path.Native().c_str(), e.what());
    world.clear();
    return false;
  }
}

bool SavePreferences(const FileName& path) {
  if (path.IsEmpty()) return false;
  Json plugins = Json::array();
  for (const auto& [id, container] : World()) plugins.push_back(Json{{"id", id}, {"container", ContainerToJson(container)}});
  const Json root{{"version", kFormatVersion}, {"plugins", std::move(plugins)}};
  std::string text;
  try {
    // Indents by one blank and replaces invalid UTF-8 in strings instead of throwing.
    text = root.dump(1, ' ', false, Json::error_handler_t::replace);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Preferences cannot be written: %s\n", e.what());
    return false;
  }
  // A crash while writing must not destroy the old file: write beside it, then rename over it.
  const std::string target = path.Native();
  const std::string temp = target + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text << '\n';
    out.close();
    // close() flushes first, so a failed write shows in the stream state here, and the partial
    // temporary file is removed.
    if (!out) {
      std::error_code ec;
      std::filesystem::remove(temp, ec);
      std::fprintf(stderr, "Preferences file %s cannot be written\n", temp.c_str());
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, target, ec);
  // If the rename fails, the old file stays as it was and the temporary one is removed.
  if (ec) {
    std::filesystem::remove(temp, ec);
    std::fprintf(stderr, "Preferences file %s cannot be replaced\n", target.c_str());
    return false;
  }
  return true;
}

namespace internal {
void ResetWorld() { World().clear(); }
}  // namespace internal

}  // namespace host
