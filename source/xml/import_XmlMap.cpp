/*
 * Builds and serves the mapping tables of one import. The constructor prints a banner and runs the
 * four builders in order; they call the Create and Add operations here to file families,
 * enumerations, channels, shaders and default sets under upper-cased keys. A Create that meets an
 * existing key behaves differently by table: enum maps and default maps answer none, enum value
 * maps, channel maps, channels and default sets hand back what is there, and shader maps leave the
 * repeated half none. Length defaults are scaled when stored, and Rescale can later move them to
 * another scale. Each lookup walks family, then table, then entry, and prints one line at the
 * first step that fails.
 */
#include "import_XmlMap.h"

#include <cmath>

#include <string>
#include <utility>

#include "import_XmlValue.h"
#include "velmar_Console.h"

namespace {

// The mapper's banner: a rule of its own length around its title, then an empty line.
constexpr const char* kBannerRule = "-------------------------------------------";
constexpr const char* kBannerTitle = "       Xml Mapper";

const char* Text(const host::String& text) { return text.Utf8().c_str(); }

// The family key of a create operation: the name given, or "ALL" without one; upper-cased.
host::String FamilyKey(const host::String* family) {
  // The key files and finds the table, so a family given as "spot" is filed as "SPOT"; the
  // messages use FamilyShown, which keeps the text as the caller gave it.
  return family != nullptr ? family->ToUpper() : host::String(kXmlFamilyAll);
}
// The family as the caller passed it, for the messages.
host::String FamilyShown(const host::String* family) {
  return family != nullptr ? *family : host::String(kXmlFamilyAll);
}

// Only the space character counts; AddEnumValue uses this to decide whether a second, blank-free
// entry is filed.
bool HasBlank(const host::String& name) { return name.Utf8().find(' ') != std::string::npos; }

}  // namespace

cXmlMap::cXmlMap(double scale) : scale_(scale) {
  ConsolePrintString(host::String(kBannerRule));
  ConsolePrintString(host::String(kBannerTitle));
  ConsolePrintString(host::String(kBannerRule));
  ConsolePrintString(host::String());
  // Default sets bind their shader when they are created, so shaders come first.
  BuildEnumMaps();
  BuildLightChannelMaps();
  BuildShaderMaps();
  BuildDefaultMaps();
}

cXmlMap::~cXmlMap() {
  // The default sets and the id map refer to the shaders that the name map owns.
  defaultMaps_.Clear();
  shaderMapStrs_.Clear();
  shaderMapInts_.Clear();
  lightChannelMaps_.Clear();
  enumMaps_.Clear();
}

// Creating tables.

EnumMap* cXmlMap::CreateEnumMap(const host::String* family) {
  bool inserted = false;
  auto* node = enumMaps_.FindOrInsert(FamilyKey(family), inserted);
  // A family that already has an enum map gets none rather than the existing table, so every value
  // the builder adds through that none is dropped by the null checks of the add operations.
  if (node != nullptr && !inserted) {
    ConsolePrint("Error: Duplicated EnumMap: %s\n", Text(FamilyShown(family)));
    return nullptr;
  }
  if (node == nullptr) {
    ConsolePrint("Fatal: in EnumMap creation: %s\n", Text(FamilyShown(family)));
    return nullptr;
  }
  return &node->value;
}

EnumValueMap* cXmlMap::CreateEnumValueMap(EnumMap* enums, host::Int32 id) {
  if (enums == nullptr) return nullptr;
  bool inserted = false;
  auto* node = enums->FindOrInsert(id, inserted);
  if (node == nullptr) {
    ConsolePrint("Fatal: in EnumValueMap creation: %d\n", static_cast<int>(id));
    return nullptr;
  }
  // A second creation of the same id goes on filling the first.
  if (!inserted) ConsolePrint("Error: Duplicated EnumValueMap: %d\n", static_cast<int>(id));
  return &node->value;
}

bool cXmlMap::AddEnumValue(EnumValueMap* values, const host::String& name, host::Int32 value) {
  if (values == nullptr) return false;
  const host::String key = name.ToUpper();
  bool inserted = false;
  // An insert that fails and a name already present both land here and both print the duplicate
  // line.
  if (values->FindOrInsert(key, inserted) == nullptr || !inserted) {
    ConsolePrint("Error: Duplicated EnumValue: %s\n", Text(name));
    return false;
  }
  auto* node = values->Find(key);
  if (node == nullptr) {
    ConsolePrint("Fatal: Missing EnumValue: %s\n", Text(name));
    return false;
  }
  node->value.value = value;
  // "Linear Knot" is also found as LINEARKNOT.
  if (HasBlank(name)) AddEnumValue(values, RemoveWhiteSpace(name), value);
  // The result of the blank-free addition is ignored: if that key is already filed, a duplicate
  // line is printed but the spaced name still counts as added.
  return true;
}

LightChannelMap* cXmlMap::CreateLightChannelMap(const host::String* family) {
  bool inserted = false;
  auto* node = lightChannelMaps_.FindOrInsert(FamilyKey(family), inserted);
  if (node == nullptr) {
    ConsolePrint("Fatal: in LightChannelMap creation: %s\n", Text(FamilyShown(family)));
    return nullptr;
  }
  // Unlike CreateEnumMap, a repeated family hands back the existing channel map, so the builder's
  // channels are added to it.
  if (!inserted) ConsolePrint("Error: Duplicated LightChannelMap: %s\n", Text(FamilyShown(family)));
  return &node->value;
}

LightChannel* cXmlMap::CreateLightChannel(LightChannelMap* channels, const host::String& name) {
  if (channels == nullptr) return nullptr;
  bool inserted = false;
  auto* node = channels->FindOrInsert(name.ToUpper(), inserted);
  if (node == nullptr) {
    ConsolePrint("Fatal: in LightChannel creation: %s\n", Text(name));
    return nullptr;
  }
  if (!inserted) {
    // Further parameters extend the channel already there.
    ConsolePrint("Error: Duplicated LightChannel: %s\n", Text(name));
    return &node->value;
  }
  // The key is the upper-cased name, so a channel created as "Shadow" is filed as "SHADOW" and
  // carries that name.
  node->value.name = node->key;
  return &node->value;
}

ShaderMaps cXmlMap::CreateShaderMap(const host::String* family) {
  ShaderMaps shaders;
  const host::String key = FamilyKey(family);
  bool inserted = false;
  // The id half and the name half are made independently: a family that already has both gets a
  // record with both halves none, and AddShader then stops at its first check with a Fatal line.
  if (auto* node = shaderMapInts_.FindOrInsert(key, inserted); node == nullptr) {
    ConsolePrint("Fatal: in ShaderMap creation: %s\n", Text(FamilyShown(family)));
  } else if (!inserted) {
    ConsolePrint("Error: Duplicated ShaderMap: %s\n", Text(FamilyShown(family)));
  } else {
    shaders.byId = &node->value;
  }
  if (auto* node = shaderMapStrs_.FindOrInsert(key, inserted); node == nullptr) {
    ConsolePrint("Fatal: in ShaderMap creation: %s\n", Text(FamilyShown(family)));
  } else if (!inserted) {
    ConsolePrint("Error: Duplicated ShaderMap: %s\n", Text(FamilyShown(family)));
  } else {
    shaders.byName = &node->value;
  }
  return shaders;
}

ShaderDef* cXmlMap::AddShader(const ShaderMaps& shaders, const host::String& name, host::Int32 id,
                              host::Int32 baseId, host::Int32 extraId) {
  if (shaders.byId == nullptr) {
    ConsolePrint("Fatal: Missing ShaderMapsInt:\n");
    return nullptr;
  }
  if (shaders.byName == nullptr) {
    ConsolePrint("Fatal: Missing ShaderMapsStr:\n");
    return nullptr;
  }
  const host::String key = name.ToUpper();
  // Only the name map decides duplicates; the same id under a new name is not refused here.
  if (shaders.byName->Find(key) != nullptr) {
    ConsolePrint("Error: Duplicated ShaderMapInt: %s\n", Text(name));
    return nullptr;
  }
  // Held by the handle until the name map takes it: a shader that finds no place is freed.
  velmar_Owned<ShaderDef> shader;
  if (!shader.Make()) {
    ConsolePrint("Fatal: Cannot allocate ShaderMap: %s\n", Text(name));
    return nullptr;
  }
  shader->name = key;
  shader->id = id;
  shader->baseId = baseId;
  shader->extraId = extraId;
  bool inserted = false;
  auto* named = shaders.byName->FindOrInsert(key, inserted);
  if (named == nullptr) {
    ConsolePrint("Fatal: in ShaderMapStr creation: %s\n", Text(name));
    return nullptr;
  }
  // From here the name map owns the shader; added points into it for the id map and the caller.
  named->value = std::move(shader);
  ShaderDef* added = named->value.get();
  // An id already there is taken over by the new shader; the old one stays under its name.
  auto* numbered = shaders.byId->FindOrInsert(id, inserted);
  // If the id entry cannot be made, the shader stays filed under its name even though none is
  // returned.
  if (numbered == nullptr) {
    ConsolePrint("Fatal: in ShaderMapInt creation: %s\n", Text(name));
    return nullptr;
  }
  numbered->value = added;
  return added;
}

DefaultMap* cXmlMap::CreateDefaultMap(const host::String* family) {
  bool inserted = false;
  auto* node = defaultMaps_.FindOrInsert(FamilyKey(family), inserted);
  // A repeated family gets none, so every set created for it afterwards is refused with "Missing
  // DefaultMap".
  if (node != nullptr && !inserted) {
    ConsolePrint("Error: Duplicated DefaultMap: %s\n", Text(FamilyShown(family)));
    return nullptr;
  }
  if (node == nullptr) {
    ConsolePrint("Fatal: in DefaultMap creation: %s\n", Text(FamilyShown(family)));
    return nullptr;
  }
  // The family is stored upper-cased, the form the shader maps are filed under, so the id lookup
  // in CreateDefaultValues searches the same family's shaders.
  node->value.family = FamilyKey(family);
  return &node->value;
}

DefaultValues* cXmlMap::CreateDefaultValues(DefaultMap* defaults, const host::String& name, host::Int32 shaderId) {
  if (defaults == nullptr) {
    ConsolePrint("Error: Missing DefaultMap:\n");
    return nullptr;
  }
  const host::String key = name.ToUpper();
  // A repeated set name hands back the first set, so further values are appended to it; the shader
  // bound to the first set stays.
  if (auto* existing = defaults->sets.Find(key); existing != nullptr) {
    ConsolePrint("Error: Duplicated DefaultValues: %s\n", Text(name));
    return &existing->value;
  }
  // A family without that shader leaves the set unbound; the lookup says so.
  const ShaderDef* shader = FindShaderById(defaults->family, shaderId);
  bool inserted = false;
  auto* node = defaults->sets.FindOrInsert(key, inserted);
  if (node == nullptr) {
    ConsolePrint("Fatal: in DefaultValues creation: %s\n", Text(name));
    return nullptr;
  }
  node->value.shaderId = shaderId;
  node->value.shader = shader;
  return &node->value;
}

// Adding entries.

cXmlMap::AddResult cXmlMap::AddParam(XmlParamMap& params, const host::String& name, host::Int32 c4dId,
                                     host::Int32 kind, const host::Value& defaultValue) const {
  // The default is copied before it is changed: text is upper-cased and lengths are scaled, while
  // an empty (NIL) default is stored as it is, without the type warning.
  host::Value stored(defaultValue);
  if (stored.GetType() != host::DA::NIL) {
    if (stored.GetType() == host::DA::STRING) stored = host::Value(stored.GetString().ToUpper());
    ScaleDefault(name, kind, stored);
  }
  const host::String key = name.ToUpper();
  bool inserted = false;
  // An insert that fails and a name already present both answer kDuplicated.
  if (params.FindOrInsert(key, inserted) == nullptr || !inserted) return AddResult::kDuplicated;
  auto* node = params.Find(key);
  if (node == nullptr) return AddResult::kMissing;
  node->value.c4dId = c4dId;
  node->value.kind = kind;
  node->value.defaultValue = std::move(stored);
  return AddResult::kAdded;
}

bool cXmlMap::AddLightParam(LightChannel* channel, const host::String& name, host::Int32 c4dId, host::Int32 kind,
                            const host::Value& defaultValue) {
  if (channel == nullptr) return false;
  switch (AddParam(channel->params, name, c4dId, kind, defaultValue)) {
    case AddResult::kAdded:
      return true;
    case AddResult::kDuplicated:
      ConsolePrint("Error: Duplicated LightParam: %s\n", Text(name));
      return false;
    case AddResult::kMissing:
      ConsolePrint("Fatal: Missing LightParam: %s\n", Text(name));
      return false;
  }
  return false;
}

bool cXmlMap::AddShaderParam(ShaderDef* shader, const host::String& name, host::Int32 c4dId, host::Int32 kind,
                             const host::Value& defaultValue) {
  if (shader == nullptr) return false;
  switch (AddParam(shader->params, name, c4dId, kind, defaultValue)) {
    case AddResult::kAdded:
      return true;
    case AddResult::kDuplicated:
      ConsolePrint("Error: Duplicated ShaderParam: %s\n", Text(name));
      return false;
    case AddResult::kMissing:
      ConsolePrint("Fatal: Missing ShaderParam: %s\n", Text(name));
      return false;
  }
  return false;
}

bool cXmlMap::AddDefaultParam(DefaultValues* set, const host::String& name, const host::Value& value) {
  if (set == nullptr) return false;
  // An unbound set (its family lacked the shader) or one whose shader has an id of 0 or below
  // takes no values.
  if (set->shader == nullptr || set->shader->id < 1) {
    ConsolePrint("Error: Cannot found ShaderRoot: %s\n", Text(name));
    return false;
  }
  const host::String key = name.ToUpper();
  // Only the shader's own parameters are searched, not those of its base shader; the value takes
  // that entry's host id and kind.
  const MatParamValue* param = FindParam(set->shader->params, key);
  // Host id 0, which every built-in shader parameter has, is a valid id.
  if (param == nullptr || param->c4dId < 0) {
    ConsolePrint("Error: Cannot found DefaultParam c4dId: %s\n", Text(name));
    return false;
  }
  host::Value stored(value);
  if (stored.GetType() == host::DA::STRING) stored = host::Value(stored.GetString().ToUpper());
  // Unlike a parameter's default, an empty value is checked too.
  ScaleDefault(key, param->kind, stored);
  // No check for a name already in the set is made here; the answer is the vector's Add result.
  return set->params.Add(DefaultParam{key, param->c4dId, param->kind, std::move(stored)});
}

void cXmlMap::ScaleDefault(const host::String& name, host::Int32 kind, host::Value& defaultValue) const {
  // For example, with scale 0.01 a kind 4 default of 250.0 becomes 2.5 and a kind 11 default (100,
  // 0, 50) becomes (1, 0, 0.5); other kinds pass through, and a wrong type keeps its value after
  // the warning.
  if (kind == kKindLength) {
    if (defaultValue.GetType() != host::DA::FLOAT) {
      ConsolePrint("Warning: wrong default type: %s\n", Text(name));
      return;
    }
    defaultValue = host::Value(defaultValue.GetFloat() * scale_);
  } else if (kind == kKindLengthVector) {
    if (defaultValue.GetType() != host::DA::VECTOR) {
      ConsolePrint("Warning: wrong default type: %s\n", Text(name));
      return;
    }
    const host::Vector v = defaultValue.GetVector();
    defaultValue = host::Value(host::Vector{v.x * scale_, v.y * scale_, v.z * scale_});
  }
}

namespace {

// Same multiplication as ScaleDefault, but a value of the wrong type is skipped without a console
// line.
void RescaleValue(host::Int32 kind, host::Value& v, double factor) {
  if (kind == kKindLength && v.GetType() == host::DA::FLOAT) {
    v = host::Value(v.GetFloat() * factor);
  } else if (kind == kKindLengthVector && v.GetType() == host::DA::VECTOR) {
    const host::Vector x = v.GetVector();
    v = host::Value(host::Vector{x.x * factor, x.y * factor, x.z * factor});
  }
}

void RescaleParams(XmlParamMap& params, double factor) {
  for (auto& node : params) RescaleValue(node.value.kind, node.value.defaultValue, factor);
}

}  // namespace

void cXmlMap::Rescale(double scale) {
  // A factor cannot be formed from a built scale of 0, and a non-finite scale on either side would
  // carry into every default, so these cases change nothing. Example: built at 1.0 and rescaled to
  // 2.54, the factor is 2.54 and a default of 10.0 becomes 25.4; a later Rescale(1.0) uses 1/2.54
  // and gives 10.0 back.
  if (scale == scale_ || !std::isfinite(scale) || !std::isfinite(scale_) || scale_ == 0.0) return;
  const double factor = scale / scale_;
  for (auto& family : lightChannelMaps_) {
    for (auto& channel : family.value) RescaleParams(channel.value.params, factor);
  }
  for (auto& family : shaderMapStrs_) {
    for (auto& shader : family.value) {
      // An empty handle has no shader whose parameters could be rescaled.
      if (shader.value == nullptr) continue;
      RescaleParams(shader.value->params, factor);
      RescaleParams(shader.value->parentParams, factor);
    }
  }
  for (auto& family : defaultMaps_) {
    for (auto& set : family.value.sets) {
      velmar_Vector<DefaultParam>& params = set.value.params;
      // Values of the default sets move by the same factor; enumeration values are not touched.
      for (host::Int32 i = 0; i < params.count; ++i) RescaleValue(params[i].kind, params[i].value, factor);
    }
  }
  // Set last, so the next Rescale computes its factor from the scale the defaults now have.
  scale_ = scale;
}

// Lookups.

const EnumValue* cXmlMap::FindEnumValue(const host::String& family, host::Int32 enumId,
                                        const host::String& name) const {
  // The family is used as given, not upper-cased.
  const auto* enums = enumMaps_.Find(family);
  if (enums == nullptr) {
    ConsolePrint("Fatal: Missing EnumMap: %s\n", Text(family));
    return nullptr;
  }
  const auto* values = enums->value.Find(enumId);
  // A missing enumeration id and a missing value name print the same error line.
  const auto* found = values != nullptr ? values->value.Find(name.ToUpper()) : nullptr;
  if (found == nullptr) {
    ConsolePrint("Error: Cannot find Channel Enum: %d %s\n", static_cast<int>(enumId), Text(name));
    return nullptr;
  }
  return &found->value;
}

const LightChannel* cXmlMap::FindLightChannel(const host::String& family, const host::String& channel) const {
  const auto* channels = lightChannelMaps_.Find(family);
  if (channels == nullptr) {
    ConsolePrint("Fatal: Missing LightChannelMap: %s\n", Text(family));
    return nullptr;
  }
  // The channel name is used as given, unlike the shader lookups, which upper-case their name.
  const auto* found = channels->value.Find(channel);
  if (found == nullptr) {
    ConsolePrint("Error: Cannot find LightChannel: %s\n", Text(channel));
    return nullptr;
  }
  return &found->value;
}

const MatParamValue* cXmlMap::FindLightParam(const host::String& family, const host::String& channel,
                                             const host::String& name) const {
  const auto* channels = lightChannelMaps_.Find(family);
  if (channels == nullptr) {
    ConsolePrint("Fatal: Missing LightChannelMap:\n");
    return nullptr;
  }
  const auto* found = channels->value.Find(channel);
  if (found == nullptr) {
    ConsolePrint("Error: Cannot find LightChannel: %s\n", Text(channel));
    return nullptr;
  }
  // The parameter name is used as given as well.
  const auto* param = found->value.params.Find(name);
  if (param == nullptr) {
    ConsolePrint("Error: Cannot find LightParam: %s\n", Text(name));
    return nullptr;
  }
  return &param->value;
}

const ShaderDef* cXmlMap::FindShaderByName(const host::String& family, const host::String& name) const {
  const auto* shaders = shaderMapStrs_.Find(family);
  if (shaders == nullptr) {
    ConsolePrint("Fatal: Missing ShaderMapStr: %s\n", Text(family));
    return nullptr;
  }
  const auto* found = shaders->value.Find(name.ToUpper());
  // A name entry whose handle holds no shader counts as not found.
  if (found == nullptr || !found->value) {
    ConsolePrint("Error: Cannot find Shader ID: %s\n", Text(name));
    return nullptr;
  }
  return found->value.get();
}

const ShaderDef* cXmlMap::FindShaderById(const host::String& family, host::Int32 id) const {
  const auto* shaders = shaderMapInts_.Find(family);
  if (shaders == nullptr) {
    ConsolePrint("Fatal: Missing ShaderMapInt: %s\n", Text(family));
    return nullptr;
  }
  const auto* found = shaders->value.Find(id);
  // An id entry holding a null pointer counts as not found.
  if (found == nullptr || found->value == nullptr) {
    ConsolePrint("Error: Cannot find Shader ID: %d\n", static_cast<int>(id));
    return nullptr;
  }
  return found->value;
}

const DefaultValues* cXmlMap::FindShaderDefaults(const host::String& family, const host::String& name) const {
  const auto* defaults = defaultMaps_.Find(family);
  if (defaults == nullptr) {
    ConsolePrint("Fatal: Missing DefaultMap: %s\n", Text(family));
    return nullptr;
  }
  const auto* found = defaults->value.sets.Find(name.ToUpper());
  if (found == nullptr) {
    ConsolePrint("Error: Cannot find Default: %s\n", Text(name));
    return nullptr;
  }
  return &found->value;
}

const MatParamValue* cXmlMap::FindParam(const XmlParamMap& params, const host::String& name) {
  // Silent on purpose for the caller: AddDefaultParam, for one, prints its own line when nothing
  // is found.
  const auto* found = params.Find(name.ToUpper());
  return found != nullptr ? &found->value : nullptr;
}

const MatParamValue* cXmlMap::FindShaderParam(const ShaderDef& shader, const host::String& name) {
  return FindParam(shader.params, name);
}

const MatParamValue* cXmlMap::FindParentShaderParam(const ShaderDef& shader, const host::String& name) {
  return FindParam(shader.parentParams, name);
}
