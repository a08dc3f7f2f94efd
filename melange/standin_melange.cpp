// The stand-in of the sibling material library: a small shared library with the library's four
// exports. CreateMelangeMaterialFile reads the scene's parameter blocks in this platform's layout
// and writes one material per block, named by the block's decimal index (and "<index>_grass" for a
// block that switches grass on), into a scene file of the stand-in host's own format (JSON, see
// host/sceneload.h), which the host loads back with its materials-only filter.
//
// Built as the library the plug-in loads, and as variants for the loader's tests (compile
// definitions): STANDIN_DLL_VERSION, STANDIN_COMPILER_VERSION and STANDIN_PLATFORM change an
// answer, STANDIN_WITHOUT_<export> leaves that export out, STANDIN_CREATE_FAILS makes the create
// call answer 0 without writing.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "import_c4d_ParamBlock.h"

#ifdef _WIN32
#include <windows.h>
#define STANDIN_EXPORT extern "C" __declspec(dllexport)
#else
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

#ifndef STANDIN_DLL_VERSION
#define STANDIN_DLL_VERSION 260
#endif
#ifndef STANDIN_COMPILER_VERSION
#define STANDIN_COMPILER_VERSION 1929
#endif
#ifndef STANDIN_PLATFORM
#define STANDIN_PLATFORM 64
#endif

namespace {

// Below this a switch value counts as off (1e-6 as a single-precision number).
constexpr double kThreshold = static_cast<double>(1e-6f);
// The colours of the written materials: the plain one and the grass variant.
constexpr double kPlainColour[3] = {0.8, 0.8, 0.8};
constexpr double kGrassColour[3] = {0.25, 0.55, 0.15};
constexpr const char* kImageKey = "C4D_SHIMAGE_FILE";
constexpr const char* kGrassKey = "C4D_CHGRA_STATE";
constexpr const char* kFormat = "kelvo-standin-scene";
constexpr int kFormatVersion = 1;
// The colour channel of a host material.
constexpr int kColourChannel = 0;

// The length of the valid UTF-8 sequence at text, 0 when there is none.
size_t Utf8Length(const unsigned char* text, size_t left) {
  const unsigned char c = text[0];
  size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || length > left) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((text[i] & 0xC0) != 0x80) return 0;
  }
  return length;
}

// A JSON string of the text; bytes that are no UTF-8 become '?'.
std::string Quoted(const char* text, size_t size) {
  std::string out = "\"";
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  for (size_t i = 0; i < size;) {
    const unsigned char c = bytes[i];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
      ++i;
    } else {
      const size_t length = Utf8Length(bytes + i, size - i);
      if (length == 0) {
        out += '?';
        ++i;
      } else {
        out.append(text + i, length);
        i += length;
      }
    }
  }
  return out + "\"";
}

std::string Quoted(const std::string& text) { return Quoted(text.data(), text.size()); }

// A field of the block: at most its size, up to its first zero.
std::string Field(const char* field, size_t size) {
  size_t length = 0;
  while (length < size && field[length] != '\0') ++length;
  return std::string(field, length);
}

// The last component of a path of either kind.
std::string Leaf(const std::string& path) {
  const size_t separator = path.find_last_of("/\\:");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

std::string Colour(const double c[3]) {
  char text[96];
  std::snprintf(text, sizeof text, "[%.17g, %.17g, %.17g]", c[0], c[1], c[2]);
  return text;
}

struct BlockMaterial {
  std::string image;  // the first image parameter's file name, empty when none
  bool grass = false;
};

BlockMaterial ReadBlock(const AcParamBlock& block) {
  BlockMaterial material;
  if (block.params == nullptr || block.paramCount <= 0) return material;
  for (long i = 0; i < block.paramCount; ++i) {
    const XmlParam& param = block.params[i];
    if (param.type == PARAM_NONE || param.nameParts.valid == 0) continue;
    const std::string key = Field(param.nameParts.fullName, sizeof param.nameParts.fullName);
    if (key == kImageKey && param.nameParts.index != 0 && param.type == PARAM_TEXT && material.image.empty()) {
      material.image = Leaf(Field(param.value.text, sizeof param.value.text));
    } else if (key == kGrassKey && param.nameParts.index == 0 && param.type == PARAM_REAL) {
      material.grass = std::fabs(param.value.real) > kThreshold;
    }
  }
  return material;
}

std::string MaterialJson(const std::string& name, const double colour[3], const std::string& image,
                         const std::string& textureFolder) {
  std::string out = "{\"name\": " + Quoted(name) + ", \"colour\": " + Colour(colour);
  if (!image.empty()) {
    out += ", \"channels\": [{\"channel\": " + std::to_string(kColourChannel) + ", \"texture\": " + Quoted(image) +
           ", \"folder\": " + Quoted(textureFolder) + "}]";
  }
  return out + "}";
}

std::FILE* OpenForWriting(const char* path) {
#ifdef _WIN32
  // The path is UTF-8; the wide call takes any folder name.
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
  if (length <= 0) return nullptr;
  std::wstring wide(static_cast<size_t>(length), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide.data(), length) != length) return nullptr;
  return _wfopen(wide.c_str(), L"wb");
#else
  return std::fopen(path, "wb");
#endif
}

// Writes the material file; 1 when it was written whole, else 0. Unused by the variants that
// leave the export out or fail on purpose.
[[maybe_unused]] std::int32_t WriteMaterials(const char* materialFile, const char* textureFolder, const void* blocks,
                                             long blockCount) {
  if (materialFile == nullptr || materialFile[0] == '\0' || blockCount < 0 || (blockCount > 0 && blocks == nullptr)) {
    return 0;
  }
  const std::string folder = textureFolder != nullptr ? textureFolder : "";
  const auto* records = static_cast<const AcParamBlock*>(blocks);
  std::string json = "{\"format\": \"" + std::string(kFormat) + "\", \"version\": " + std::to_string(kFormatVersion) +
                     ", \"materials\": [";
  bool first = true;
  const auto add = [&](const std::string& material) {
    json += first ? "\n  " : ",\n  ";
    json += material;
    first = false;
  };
  for (long k = 0; k < blockCount; ++k) {
    const BlockMaterial material = ReadBlock(records[k]);
    const std::string name = std::to_string(k);
    add(MaterialJson(name, kPlainColour, material.image, folder));
    if (material.grass) add(MaterialJson(name + "_grass", kGrassColour, std::string(), folder));
  }
  json += "]}\n";

  std::FILE* out = OpenForWriting(materialFile);
  if (out == nullptr) return 0;
  const bool written = std::fwrite(json.data(), 1, json.size(), out) == json.size();
  const bool closed = std::fclose(out) == 0;
  return written && closed ? 1 : 0;
}

}  // namespace

#ifndef STANDIN_WITHOUT_GetDllVersion
STANDIN_EXPORT std::int32_t GetDllVersion() { return STANDIN_DLL_VERSION; }
#endif

#ifndef STANDIN_WITHOUT_GetCompilerVersion
STANDIN_EXPORT std::int32_t GetCompilerVersion() { return STANDIN_COMPILER_VERSION; }
#endif

#ifndef STANDIN_WITHOUT_GetPlatform
STANDIN_EXPORT std::int32_t GetPlatform() { return STANDIN_PLATFORM; }
#endif

#ifdef STANDIN_UNBOUND_SYMBOL
// Defined by no library: as when a library this one depends on is of another version.
extern "C" std::int32_t kelvo_standin_missing_function();
#endif

#ifndef STANDIN_WITHOUT_CreateMelangeMaterialFile
STANDIN_EXPORT std::int32_t CreateMelangeMaterialFile(const char* materialFile, const char* textureFolder,
                                                      const void* blocks, long blockCount, double /*fileScale*/,
                                                      double /*unitScale*/, long /*unit*/) {
#ifdef STANDIN_CREATE_FAILS
  (void)materialFile;
  (void)textureFolder;
  (void)blocks;
  (void)blockCount;
  return 0;
#elif defined(STANDIN_UNBOUND_SYMBOL)
  if (kelvo_standin_missing_function() == 0) return 0;
  return WriteMaterials(materialFile, textureFolder, blocks, blockCount);
#else
  return WriteMaterials(materialFile, textureFolder, blocks, blockCount);
#endif
}
#endif
