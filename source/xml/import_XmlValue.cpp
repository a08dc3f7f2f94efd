#include "import_XmlValue.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "import_XmlMap.h"
#include "import_c4d_Attrib.h"
#include "velmar_Console.h"

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;

// The two parameters whose text names a file in the texture folder; every other kind-13 text is
// kept as a string.
constexpr const char* kFileParamNames[] = {"C4D_SHIMAGE_FILE", "C4D_PHO_FILE"};
// The table key of the photometric file parameter.
constexpr const char* kFileParamKey = "FILE";

// What a scalar kind (1 to 13) does with the file's value.
enum class Conversion { kNone, kTruncate, kReal, kLength, kAngle, kVector, kAngleVector, kLengthVector, kFile };
constexpr Conversion kScalarConversions[] = {
    Conversion::kNone,          // 0
    Conversion::kTruncate,      // 1 flag
    Conversion::kTruncate,      // 2 integer
    Conversion::kReal,          // 3
    Conversion::kLength,        // 4
    Conversion::kReal,          // 5
    Conversion::kReal,          // 6
    Conversion::kAngle,         // 7
    Conversion::kVector,        // 8
    Conversion::kAngleVector,   // 9
    Conversion::kVector,        // 10
    Conversion::kLengthVector,  // 11
    Conversion::kVector,        // 12 colour
    Conversion::kFile,          // 13
};

Conversion ConversionOf(host::Int32 kind) {
  constexpr auto kCount = static_cast<host::Int32>(std::size(kScalarConversions));
  return kind >= 0 && kind < kCount ? kScalarConversions[kind] : Conversion::kNone;
}

// Fixed text fields of a parameter are read only up to their own size, terminated or not.
template <std::size_t N>
host::String FieldText(const char (&field)[N]) {
  return host::String::FromUtf8(field, static_cast<host::Int64>(strnlen(field, N)));
}

// The number of cells the table holds: rows x max(columns, 1), or -1 when rows and columns give
// no count (negative rows, or a product beyond 64 bits). The reader allocates exactly that many.
host::Int64 TableCells(const XmlParam& param) {
  const auto rows = static_cast<host::Int64>(param.rows);
  const host::Int64 cols = std::max<host::Int64>(static_cast<host::Int64>(param.cols), 1);
  host::Int64 cells = 0;
  if (rows < 0 || __builtin_mul_overflow(rows, cols, &cells)) return -1;
  return cells;
}

// The first three reals of a table that has three rows or no columns; false for any other shape,
// for a table without its cells, and for fewer than three cells.
bool TableVector(const XmlParam& param, host::Vector& v) {
  if (param.type != PARAM_REAL_TABLE || param.table == nullptr) return false;
  if (param.rows != static_cast<long>(kVectorCells) && param.cols != 0) return false;
  if (TableCells(param) < kVectorCells) return false;
  v = host::Vector{param.table[0].real, param.table[1].real, param.table[2].real};
  return true;
}

bool IsComponentSeparator(char c) { return c == '/' || c == '\\'; }

// A component of dots alone (and blanks, which Windows drops at its end) climbs: "..", "...".
bool ClimbingComponent(const std::string& component) {
  if (component.find('.') == std::string::npos || component == ".") return false;
  return component.find_first_not_of(". ") == std::string::npos;
}

}  // namespace

host::Int32 SaturatedInt32(double real) {
  if (std::isnan(real)) return 0;
  constexpr auto kMax = std::numeric_limits<host::Int32>::max();
  constexpr auto kMin = std::numeric_limits<host::Int32>::min();
  if (real >= static_cast<double>(kMax)) return kMax;
  if (real <= static_cast<double>(kMin)) return kMin;
  return static_cast<host::Int32>(real);
}

host::String TextureFolderRelativeName(const host::String& text) {
  const std::string& bytes = text.Utf8();
  // A leading separator or a drive ("C:") names a place of its own, wherever the folder is.
  bool escapes = (!bytes.empty() && IsComponentSeparator(bytes.front())) || bytes.find(':') != std::string::npos;
  std::size_t start = 0;
  while (!escapes && start <= bytes.size()) {
    std::size_t end = start;
    while (end < bytes.size() && !IsComponentSeparator(bytes[end])) ++end;
    escapes = ClimbingComponent(bytes.substr(start, end - start));
    start = end + 1;
  }
  return escapes ? SafeTextureLeafName(text) : text;
}

cXmlValue::cXmlValue(const cXmlMap* map, double scale, const host::FileName& textureFolder)
    : map_(map), scale_(scale), textureFolder_(textureFolder) {}

host::Int32 cXmlValue::GetXmlValue(host::Int32 kind, const XmlParam& param, host::Value& out) const {
  if (IsEnumKind(kind)) {
    if (param.type == PARAM_TEXT) {
      out = host::Value(FieldText(param.value.text));
      return 1;
    }
  } else if (!IsShaderKind(kind)) {
    if (const host::Int32 made = GetXmlScalarValue(kind, param, out); made != 0) return made;
  } else if (param.type == PARAM_TEXT) {
    // An empty list is no value, though out now holds the empty string.
    out = host::Value(FieldText(param.value.text));
    if (!out.GetString().IsEmpty()) return 1;
  }
  ConsolePrint("Warning: Not found GetXmlValue: '%s'\n", FieldText(param.nameParts.fullName).Utf8().c_str());
  return 0;
}

host::Int32 cXmlValue::GetXmlScalarValue(host::Int32 kind, const XmlParam& param, host::Value& out) const {
  const Conversion conversion = ConversionOf(kind);
  host::Vector v;
  switch (conversion) {
    case Conversion::kNone:
      return 0;
    case Conversion::kTruncate:
    case Conversion::kReal:
    case Conversion::kLength:
    case Conversion::kAngle: {
      if (param.type != PARAM_REAL) return 0;
      const double real = param.value.real;
      if (conversion == Conversion::kTruncate) {
        out = host::Value(SaturatedInt32(real));
      } else {
        const double factor =
            conversion == Conversion::kLength ? scale_ : conversion == Conversion::kAngle ? kDegreesToRadians : 1.0;
        out = host::Value(real * factor);
      }
      return 1;
    }
    case Conversion::kVector:
    case Conversion::kAngleVector:
    case Conversion::kLengthVector: {
      if (!TableVector(param, v)) return 0;
      const double factor = conversion == Conversion::kLengthVector  ? scale_
                            : conversion == Conversion::kAngleVector ? kDegreesToRadians
                                                                     : 1.0;
      out = host::Value(host::Vector{v.x * factor, v.y * factor, v.z * factor});
      return 1;
    }
    case Conversion::kFile:
      break;
  }
  if (param.type != PARAM_TEXT) return 0;
  const host::String fullName = FieldText(param.nameParts.fullName);
  const host::String text = FieldText(param.value.text);
  for (const char* fileParam : kFileParamNames) {
    if (fullName.Utf8() == fileParam) {
      // Never a path outside the texture folder, whatever the file writes.
      out = host::Value(textureFolder_ + TextureFolderRelativeName(text));
      return 1;
    }
  }
  ConsolePrint("Warning: String value set: '%s' '%s'\n", fullName.Utf8().c_str(), text.Utf8().c_str());
  out = host::Value(text);
  return 1;
}

host::Int32 cXmlValue::GetEnumValue(const MapFamily& family, host::Int32 kind, const host::Value& value) const {
  if (value.GetType() != host::DA::STRING) {
    ConsolePrint("Warning: Enum value is not string:\n");
    return -1;
  }
  const host::String name = value.GetString();
  if (name.IsEmpty()) {
    ConsolePrint("Warning: Enum value is empty:\n");
    return -1;
  }
  if (map_ == nullptr) return -1;
  const EnumValue* found = map_->FindEnumValue(family.name, kind, name);
  return found != nullptr ? found->value : -1;
}

bool cXmlValue::IsFileParam(const host::String& name, const MatParamValue& param) {
  // Compared as bytes: the names are ASCII, and every parameter of every light is asked.
  return param.kind == kKindFile && name.Utf8() == kFileParamKey;
}
