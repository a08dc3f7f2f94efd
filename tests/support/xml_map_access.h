// The tests' way into the mapping tables: the create and add operations that only the table
// builders call, and the family maps. Declared a friend by cXmlMap and defined here only, so the
// plug-in itself holds no such door.
#pragma once
#include <cstring>

#include "import_XmlMap.h"
#include "import_XmlMapTables.h"

namespace kelvo_test {

// Forwards each call to the cXmlMap member of the same name, with the map as the first argument,
// so a test can build tables row by row and inspect the built-in family without the plug-in
// exposing these operations.
class XmlMapAccess {
 public:
  static EnumMap* CreateEnumMap(cXmlMap& map, const host::String* family = nullptr) {
    return map.CreateEnumMap(family);
  }
  static EnumValueMap* CreateEnumValueMap(cXmlMap& map, EnumMap* enums, host::Int32 id) {
    return map.CreateEnumValueMap(enums, id);
  }
  static bool AddEnumValue(cXmlMap& map, EnumValueMap* values, const host::String& name, host::Int32 value) {
    return map.AddEnumValue(values, name, value);
  }
  static LightChannelMap* CreateLightChannelMap(cXmlMap& map, const host::String* family = nullptr) {
    return map.CreateLightChannelMap(family);
  }
  static LightChannel* CreateLightChannel(cXmlMap& map, LightChannelMap* channels, const host::String& name) {
    return map.CreateLightChannel(channels, name);
  }
  static bool AddLightParam(cXmlMap& map, LightChannel* channel, const host::String& name, host::Int32 c4dId,
                            host::Int32 kind, const host::Value& defaultValue) {
    return map.AddLightParam(channel, name, c4dId, kind, defaultValue);
  }
  static ShaderMaps CreateShaderMap(cXmlMap& map, const host::String* family = nullptr) {
    return map.CreateShaderMap(family);
  }
  static ShaderDef* AddShader(cXmlMap& map, const ShaderMaps& shaders, const host::String& name, host::Int32 id,
                              host::Int32 baseId, host::Int32 extraId) {
    return map.AddShader(shaders, name, id, baseId, extraId);
  }
  static bool AddShaderParam(cXmlMap& map, ShaderDef* shader, const host::String& name, host::Int32 c4dId,
                             host::Int32 kind, const host::Value& defaultValue = host::Value()) {
    return map.AddShaderParam(shader, name, c4dId, kind, defaultValue);
  }
  static DefaultMap* CreateDefaultMap(cXmlMap& map, const host::String* family = nullptr) {
    return map.CreateDefaultMap(family);
  }
  static DefaultValues* CreateDefaultValues(cXmlMap& map, DefaultMap* defaults, const host::String& name,
                                            host::Int32 shaderId) {
    return map.CreateDefaultValues(defaults, name, shaderId);
  }
  static bool AddDefaultParam(cXmlMap& map, DefaultValues* set, const host::String& name, const host::Value& value) {
    return map.AddDefaultParam(set, name, value);
  }
  static void ScaleDefault(const cXmlMap& map, const host::String& name, host::Int32 kind, host::Value& value) {
    map.ScaleDefault(name, kind, value);
  }

  // The tables of the built-in family as they stand, for reaching and counting them.
  static EnumMap* Enums(cXmlMap& map) { return Family(map.enumMaps_); }
  static LightChannelMap* Channels(cXmlMap& map) { return Family(map.lightChannelMaps_); }
  // Either half can be null on its own when only one of the two shader tables holds the built-in
  // family.
  static ShaderMaps Shaders(cXmlMap& map) { return {Family(map.shaderMapStrs_), Family(map.shaderMapInts_)}; }
  static DefaultMap* Defaults(cXmlMap& map) { return Family(map.defaultMaps_); }

  // True when every built-in row stands in the tables (the blank-free copies of enumeration names
  // included); false when a failed allocation left any out.
  static bool Complete(cXmlMap& map) {
    EnumMap* enums = Enums(map);
    LightChannelMap* channels = Channels(map);
    const ShaderMaps shaders = Shaders(map);
    DefaultMap* defaults = Defaults(map);
    // A missing family means that table was never built, so no row check is attempted.
    if (enums == nullptr || channels == nullptr || shaders.byName == nullptr || shaders.byId == nullptr ||
        defaults == nullptr) {
      return false;
    }
    // Each enumeration must hold one entry per value, plus one more for every name containing a
    // blank: a row with "Off" and "Point Light" expects 3 entries.
    for (const XmlEnumRow& row : BuiltInEnums()) {
      auto* values = enums->Find(row.id);
      host::Int32 expected = 0;
      for (const XmlEnumValueRow& value : row.values) expected += std::strchr(value.name, ' ') != nullptr ? 2 : 1;
      if (values == nullptr || values->value.Count() != expected) return false;
    }
    for (const XmlLightChannelRow& row : BuiltInLightChannels()) {
      // A light channel is found by its name as written and must hold exactly as many parameters
      // as its row lists.
      auto* channel = channels->Find(host::String(row.name));
      if (channel == nullptr || channel->value.params.Count() != static_cast<host::Int32>(row.params.size())) {
        return false;
      }
    }
    for (const XmlShaderRow& row : BuiltInShaders()) {
      // Shaders are keyed by upper-cased name and by id; the id entry must point at the very
      // definition the name entry owns, so a row stored under only one key, or under two different
      // copies, fails.
      auto* shader = shaders.byName->Find(host::String(row.name).ToUpper());
      auto* byId = shaders.byId->Find(row.id);
      if (shader == nullptr || byId == nullptr || byId->value != shader->value.get() ||
          shader->value->params.Count() != static_cast<host::Int32>(row.params.size())) {
        return false;
      }
    }
    for (const XmlDefaultSetRow& row : BuiltInDefaultSets()) {
      // Default sets are keyed by upper-cased name, and each must have found its shader; a set
      // whose shader lookup failed counts as incomplete.
      auto* set = defaults->sets.Find(host::String(row.name).ToUpper());
      if (set == nullptr || set->value.shader == nullptr ||
          set->value.params.count != static_cast<host::Int32>(row.params.size())) {
        return false;
      }
    }
    return true;
  }

 private:
  // Returns the table stored under kXmlFamilyAll, or null when that family is absent; the pointer
  // points into the map's node and lasts only while that node stays in the map.
  template <typename Table>
  static Table* Family(velmar_Map<host::String, Table>& families) {
    auto* node = families.Find(host::String(kXmlFamilyAll));
    return node != nullptr ? &node->value : nullptr;
  }
};

}  // namespace kelvo_test
