// cXmlValue: turns the typed parameters of the scene file into host data values. What a
// parameter becomes is decided by its kind, the int32 that the mapping tables give each light and
// shader parameter (import_XmlMap.h); it also turns enumeration names into their values. One
// converter serves all lights of an import.
//
// No conversion failure stops anything: the converter prints a warning and answers 0 (or -1), and
// the caller takes the parameter's default.
#pragma once
#include "host/container.h"
#include "host/host.h"
#include "import_c4d_ParamBlock.h"

class cXmlMap;
struct MapFamily;
struct MatParamValue;

// Parameter kinds, as the mapping tables give them to each parameter. What the file's value must
// be and what it becomes (import_XmlValue.cpp has the table):
//   1 flag, 2 integer: a real, truncated to an int32;   3, 5, 6: a real as read;
//   4 length: a real x scale;                           7 angle: a real, degrees to radians;
//   8, 10, 12 (a colour): the first three reals of a table as a vector; 9: the same, each
//   degrees to radians; 11: the same, each x scale;     13 file: a text, a file name or a string;
//   101 to 999: a text, a value name of the enumeration with that id;
//   above 1000: a text, a comma-separated list of shader references.
// Every other kind converts nothing.
inline constexpr host::Int32 kKindLength = 4;
inline constexpr host::Int32 kKindLengthVector = 11;
inline constexpr host::Int32 kKindFile = 13;
inline constexpr host::Int32 kKindEnumFirst = 101;
inline constexpr host::Int32 kKindEnumLast = 999;
inline constexpr host::Int32 kKindShaderList = 1000;  // kinds above it are shader lists
// Separates the shader references of one shader-kind text.
inline constexpr const char* kReferenceSeparator = ",";
// A vector takes the first three cells of a table.
inline constexpr host::Int64 kVectorCells = 3;
// Shader ids of base shaders, whose parameters a derived shader takes as its own.
inline constexpr host::Int32 kBaseShaderFirst = 1901;
inline constexpr host::Int32 kBaseShaderLast = 1999;

class cXmlValue {
 public:
  // map: the import's tables (not owned); scale multiplies lengths; file names of the two file
  // parameters land in textureFolder.
  cXmlValue(const cXmlMap* map, double scale, const host::FileName& textureFolder);

  // Converts param by kind into out (an empty value from the caller); 1 when a value was made.
  host::Int32 GetXmlValue(host::Int32 kind, const XmlParam& param, host::Value& out) const;
  // Kinds 1 to 13 only; 0 for any other kind and for a value of the wrong type or shape, silently.
  host::Int32 GetXmlScalarValue(host::Int32 kind, const XmlParam& param, host::Value& out) const;
  // The int32 of the enumeration name that value holds, looked up without regard to letter case
  // in the enumeration of that kind; -1 when there is none.
  host::Int32 GetEnumValue(const MapFamily& family, host::Int32 kind, const host::Value& value) const;

  static bool IsEnumKind(host::Int32 kind) { return kind >= kKindEnumFirst && kind <= kKindEnumLast; }
  static bool IsShaderKind(host::Int32 kind) { return kind > kKindShaderList; }
  static bool IsBaseShaderKind(host::Int32 shaderId) {
    return shaderId >= kBaseShaderFirst && shaderId <= kBaseShaderLast;
  }
  // The photometric file parameter: kind 13 under the name FILE.
  static bool IsFileParam(const host::String& name, const MatParamValue& param);

  double Scale() const { return scale_; }
  const cXmlMap* Map() const { return map_; }
  // The import's final scale and texture folder, known only after the converter was made.
  void Update(double scale, const host::FileName& textureFolder) {
    scale_ = scale;
    textureFolder_ = textureFolder;
  }
  const host::FileName& TextureFolder() const { return textureFolder_; }

 private:
  const cXmlMap* map_;
  double scale_;
  host::FileName textureFolder_;
};

// What of a file parameter's text is joined to the texture folder: the text itself when it is a
// relative path that stays inside the folder; otherwise (an absolute path, a drive, or a ".."
// among its components) only its last component, made safe as an extracted texture's name is.
host::String TextureFolderRelativeName(const host::String& text);

// The real as an int32, truncated toward zero; reals beyond the int32 range give its bounds and
// NaN gives 0.
host::Int32 SaturatedInt32(double real);
