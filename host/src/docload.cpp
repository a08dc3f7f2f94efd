// Loading the host's own scene files.
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <sstream>

#include "host/document.h"
#include "host/material.h"
#include "host/sceneload.h"

namespace host {
namespace {

using Json = nlohmann::json;

// Larger files are no scene file this host wrote.
constexpr std::streamoff kMaxSceneBytes = 64LL * 1024 * 1024;

// Reads the whole file into text. Returns false when the file cannot be opened, its size cannot be
// told, or it exceeds kMaxSceneBytes. Reaching end of file while copying still counts as success.
bool ReadText(const FileName& name, std::string& text) {
  std::ifstream in(name.Native(), std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  if (size < 0 || size > kMaxSceneBytes) return false;
  in.seekg(0, std::ios::beg);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return static_cast<bool>(in) || in.eof();
}

// Accepts only an array of exactly three numbers, each finite, so [1, 2] or [1, "a", 3] leave out
// untouched and return false.
bool ReadVector(const Json& json, Vector& out) {
  if (!json.is_array() || json.size() != 3) return false;
  double c[3];
  for (size_t i = 0; i < 3; ++i) {
    if (!json[i].is_number()) return false;
    c[i] = json[i].get<double>();
    if (!std::isfinite(c[i])) return false;
  }
  out = Vector{c[0], c[1], c[2]};
  return true;
}

// Needs an object with an integer "channel" in [0, CHANNEL_COUNT). "texture" and "folder" are
// optional but must be strings when present. Any failure returns before SetData, so the channel
// keeps its old data.
bool ReadChannel(const Json& json, Material& material) {
  if (!json.is_object() || !json.contains("channel") || !json["channel"].is_number_integer()) return false;
  const auto id = json["channel"].get<long long>();
  if (id < 0 || id >= CHANNEL_COUNT) return false;
  MaterialChannel* channel = material.GetChannel(static_cast<Int32>(id));
  Container data = channel->GetData();
  if (json.contains("texture")) {
    if (!json["texture"].is_string()) return false;
    data.SetString(CHANNEL_TEXTURE_NAME, String(json["texture"].get<std::string>()));
  }
  if (json.contains("folder")) {
    if (!json["folder"].is_string()) return false;
    data.SetFileName(CHANNEL_TEXTURE_FOLDER, FileName(String(json["folder"].get<std::string>())));
  }
  channel->SetData(data);
  return true;
}

// A material of the file; nullptr when the entry is not sound (or memory fails).
Material* ReadMaterial(const Json& json) {
  if (!json.is_object() || !json.contains("name") || !json["name"].is_string()) return nullptr;
  Material* material = Material::Alloc(Mmaterial);
  if (material == nullptr) return nullptr;
  material->SetName(String(json["name"].get<std::string>()));
  bool sound = true;
  if (json.contains("colour")) {
    Vector colour;
    sound = ReadVector(json["colour"], colour);
    if (sound) {
      Container data = material->GetChannel(CHANNEL_COLOR)->GetData();
      data.SetVector(CHANNEL_COLOR_VALUE, colour);
      material->GetChannel(CHANNEL_COLOR)->SetData(data);
    }
  }
  // Once one channel fails, the && stops further ReadChannel calls and the material is not sound.
  if (sound && json.contains("channels")) {
    sound = json["channels"].is_array();
    if (sound) {
      for (const Json& channel : json["channels"]) sound = sound && ReadChannel(channel, *material);
    }
  }
  if (!sound) Material::Free(material);
  return material;
}

}  // namespace

Document* LoadDocument(const FileName& name, Int32 filter) {
  std::string text;
  if (!ReadText(name, text)) return nullptr;
  // With exceptions off, text that is not JSON parses to a discarded value, which is not an object
  // and so is refused below. A missing format or version compares as null and is refused too.
  const Json json = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!json.is_object() || json.value("format", Json()) != STANDIN_SCENE_FORMAT ||
      json.value("version", Json()) != STANDIN_SCENE_VERSION) {
    return nullptr;
  }
  // A file without materials reads as having none. A non-array is refused even when the filter
  // skips materials.
  const Json materials = json.value("materials", Json::array());
  if (!materials.is_array()) return nullptr;

  Document* doc = Document::Alloc();
  if (doc == nullptr) return nullptr;
  doc->SetDocumentName(name.GetFile().GetString());
  doc->SetDocumentPath(name.GetDirectory());
  if ((filter & SCENEFILTER_MATERIALS) != 0) {
    Material* last = nullptr;
    for (const Json& entry : materials) {
      Material* material = ReadMaterial(entry);
      // One unsound material discards the whole document.
      if (material == nullptr) {
        Document::Free(doc);
        return nullptr;
      }
      // Each material is inserted with the previously inserted one passed as last.
      doc->InsertMaterial(material, last);
      last = material;
    }
  }
  return doc;
}

}  // namespace host
