// The built-in contents of the mapping tables, as rows: the enumerations, the light channels with
// their parameters, the shaders and the default sets. The names are written as the exporter writes
// them (misspellings such as "ParalellWidth" and "MinsSmples" are its keys); the tables file them
// upper-cased. The order of the rows is part of the contents: a map's iteration order follows the
// order of insertion, and a channel's parameters are walked in it.
#pragma once
#include <span>

#include "host/container.h"
#include "host/host.h"

// A default or value as the rows give it: nothing, an int32, a real, a vector or a text.
struct XmlTableValue {
  enum class Type { kNone, kInt32, kReal, kVector, kText };
  Type type = Type::kNone;
  host::Int32 integer = 0;
  double real = 0.0;
  host::Vector vector{};
  const char* text = nullptr;

  host::Value Make() const;
};

struct XmlEnumValueRow {
  const char* name;
  host::Int32 value;
};
struct XmlEnumRow {
  host::Int32 id;  // the kind of the parameters that take these names
  std::span<const XmlEnumValueRow> values;
};

struct XmlParamRow {
  const char* name;
  host::Int32 c4dId;  // host parameter id; 0 for shader parameters, which are read by name
  host::Int32 kind;
  XmlTableValue defaultValue;  // lengths unscaled; angles in radians
};
struct XmlLightChannelRow {
  const char* name;
  std::span<const XmlParamRow> params;
};

struct XmlShaderRow {
  const char* name;
  host::Int32 id;
  host::Int32 baseId;
  host::Int32 extraId;
  std::span<const XmlParamRow> params;
};

struct XmlDefaultParamRow {
  const char* name;  // a parameter of the set's shader, which gives host id and kind
  XmlTableValue value;
};
struct XmlDefaultSetRow {
  const char* name;
  host::Int32 shaderId;
  std::span<const XmlDefaultParamRow> params;
};

std::span<const XmlEnumRow> BuiltInEnums();
std::span<const XmlLightChannelRow> BuiltInLightChannels();
std::span<const XmlShaderRow> BuiltInShaders();
std::span<const XmlDefaultSetRow> BuiltInDefaultSets();
