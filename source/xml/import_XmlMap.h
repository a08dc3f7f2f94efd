// cXmlMap: the mapping tables of one import. The exporter names a light's parameters, their
// enumeration values, shaders and default gradients in words; the tables turn each word into
// what the host needs: a host parameter id, a kind (import_XmlValue.h) and a default, the int32
// of an enumeration value, a shader's parameters and base shader, or the values of a named
// default set. The contents are compiled in (import_XmlMapTables.cpp) and built by the
// constructor; afterwards the tables are only read.
//
// Every name that is filed becomes its key upper-cased, and every text default is stored
// upper-cased: the scene-file reader upper-cases the names it reads, so words meet whatever letter
// case the file uses. The lookups upper-case their name argument too, except the family name in
// every lookup and the channel and parameter names of FindLightChannel and FindLightParam, whose
// callers hand in upper-case text.
//
// Every table is filed under a family name; the built-in tables all belong to "ALL".
//
// Nothing here stops an import: a problem prints one console line ("Fatal:" a table or entry
// cannot be made or a family is missing, "Error:" a duplicate or a failed lookup, "Warning:" a
// default of the wrong type) and the operation answers none or false.
#pragma once
#include "host/container.h"
#include "host/host.h"
#include "velmar_Map.h"
#include "velmar_Owned.h"
#include "velmar_Vector.h"

namespace kelvo_test {
class XmlMapAccess;
}

// The family that the built-in tables belong to and every lookup of the import names.
inline constexpr const char* kXmlFamilyAll = "ALL";

// The family record of one light: two numbers that nothing reads and the name that selects the
// tables.
struct MapFamily {
  host::Int32 first = 0;
  host::Int32 second = 0;
  host::String name = kXmlFamilyAll;
};

// The value of every parameter entry: host parameter id, kind, default, value and the id of the
// shader whose parameter it is. A new entry has no host id (-1).
struct MatParamValue {
  host::Int32 c4dId = -1;
  host::Int32 kind = 0;
  host::Value defaultValue;
  host::Value value;
  host::Int32 parentId = 0;
};
// Parameter name (upper-cased) -> its entry.
using XmlParamMap = velmar_Map<host::String, MatParamValue>;

// One value of an enumeration; -1 until it is set.
struct EnumValue {
  host::Int32 value = -1;
};
// Value name -> value. Its id (the key in the EnumMap) is the kind of the parameters it serves.
using EnumValueMap = velmar_Map<host::String, EnumValue>;
// Enumeration id -> its values.
using EnumMap = velmar_Map<host::Int32, EnumValueMap>;

struct LightChannel {
  host::String name;  // upper-cased
  XmlParamMap params;
};
// Channel name -> channel.
using LightChannelMap = velmar_Map<host::String, LightChannel>;

struct ShaderDef {
  host::String name;          // upper-cased
  host::Int32 id = 0;
  host::Int32 baseId = 0;     // the shader whose parameters this one takes as well; 0 for none
  host::Int32 extraId = 0;
  XmlParamMap params;
  XmlParamMap parentParams;   // empty in the tables
};
// Shader name -> shader: the name map owns each shader, the id map refers to it.
using ShaderMapStr = velmar_Map<host::String, velmar_Owned<ShaderDef>>;
using ShaderMapInt = velmar_Map<host::Int32, ShaderDef*>;
// The two shader maps of one family; either half is none when its creation failed.
struct ShaderMaps {
  ShaderMapStr* byName = nullptr;
  ShaderMapInt* byId = nullptr;
};

struct DefaultParam {
  host::String name;  // upper-cased
  host::Int32 c4dId = -1;
  host::Int32 kind = 0;
  host::Value value;
};
// A named set of values for one shader; the shader is bound when the set is created (none when
// the family has no shader of that id).
struct DefaultValues {
  host::Int32 shaderId = 0;
  velmar_Vector<DefaultParam> params;  // in the order of addition
  const ShaderDef* shader = nullptr;
};
struct DefaultMap {
  host::String family;
  velmar_Map<host::String, DefaultValues> sets;
};

class cXmlMap {
 public:
  // Builds every built-in table; scale multiplies the defaults of lengths (kinds 4 and 11).
  // Prints the mapper's banner first.
  explicit cXmlMap(double scale);
  ~cXmlMap();
  cXmlMap(const cXmlMap&) = delete;
  cXmlMap& operator=(const cXmlMap&) = delete;

  // Lookups: references into the tables, valid while the map lives; none (with a console line)
  // when nothing is found.
  const EnumValue* FindEnumValue(const host::String& family, host::Int32 enumId, const host::String& name) const;
  const LightChannel* FindLightChannel(const host::String& family, const host::String& channel) const;
  const MatParamValue* FindLightParam(const host::String& family, const host::String& channel,
                                      const host::String& name) const;
  const ShaderDef* FindShaderByName(const host::String& family, const host::String& name) const;
  const ShaderDef* FindShaderById(const host::String& family, host::Int32 id) const;
  const DefaultValues* FindShaderDefaults(const host::String& family, const host::String& name) const;
  // The upper-cased name among the shader's own or parent parameters; none, silently.
  static const MatParamValue* FindShaderParam(const ShaderDef& shader, const host::String& name);
  static const MatParamValue* FindParentShaderParam(const ShaderDef& shader, const host::String& name);
  static const MatParamValue* FindParam(const XmlParamMap& params, const host::String& name);

  double Scale() const { return scale_; }
  // Brings the length defaults from the scale they were built with to scale (the import's final
  // scale, known only after the tables were built). Tables built with a scale of 0 or a broken
  // one cannot be brought back and keep their defaults; so does a broken new scale.
  void Rescale(double scale);

 private:
  friend class kelvo_test::XmlMapAccess;

  // The built-in contents, in this order (import_XmlMapTables.cpp).
  void BuildEnumMaps();
  void BuildLightChannelMaps();
  void BuildShaderMaps();
  void BuildDefaultMaps();

  // Create and add operations of the builders. A family of none is "ALL". An operation handed
  // none instead of its table does nothing.
  EnumMap* CreateEnumMap(const host::String* family = nullptr);
  EnumValueMap* CreateEnumValueMap(EnumMap* enums, host::Int32 id);
  bool AddEnumValue(EnumValueMap* values, const host::String& name, host::Int32 value);
  LightChannelMap* CreateLightChannelMap(const host::String* family = nullptr);
  LightChannel* CreateLightChannel(LightChannelMap* channels, const host::String& name);
  bool AddLightParam(LightChannel* channel, const host::String& name, host::Int32 c4dId, host::Int32 kind,
                     const host::Value& defaultValue);
  ShaderMaps CreateShaderMap(const host::String* family = nullptr);
  ShaderDef* AddShader(const ShaderMaps& shaders, const host::String& name, host::Int32 id, host::Int32 baseId,
                       host::Int32 extraId);
  bool AddShaderParam(ShaderDef* shader, const host::String& name, host::Int32 c4dId, host::Int32 kind,
                      const host::Value& defaultValue = host::Value());
  DefaultMap* CreateDefaultMap(const host::String* family = nullptr);
  DefaultValues* CreateDefaultValues(DefaultMap* defaults, const host::String& name, host::Int32 shaderId);
  bool AddDefaultParam(DefaultValues* set, const host::String& name, const host::Value& value);
  // Brings a length default (kind 4 a real, kind 11 a vector) into the import's units.
  void ScaleDefault(const host::String& name, host::Int32 kind, host::Value& defaultValue) const;

  // The parameter entry shared by AddLightParam and AddShaderParam, which print its outcome.
  enum class AddResult { kAdded, kDuplicated, kMissing };
  AddResult AddParam(XmlParamMap& params, const host::String& name, host::Int32 c4dId, host::Int32 kind,
                     const host::Value& defaultValue) const;

  velmar_Map<host::String, EnumMap> enumMaps_;
  velmar_Map<host::String, LightChannelMap> lightChannelMaps_;
  velmar_Map<host::String, ShaderMapInt> shaderMapInts_;
  velmar_Map<host::String, ShaderMapStr> shaderMapStrs_;
  velmar_Map<host::String, DefaultMap> defaultMaps_;
  double scale_ = 1.0;
};
