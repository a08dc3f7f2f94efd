// Texture images of cAttrib: the texture folder, the colour, bump and alpha channels that use an
// image, the surface channels, and the extraction of embedded images into the texture folder.
#include <array>
#include <cmath>
#include <utility>
#include <string>

#include "host/file.h"
#include "import_c4d_Attrib.h"
#include "import_c4d_Loader.h"
#include "import_c4d_Settings.h"
#include "velmar_Console.h"

namespace {

constexpr double kThreshold = static_cast<double>(1e-6f);

// Names in the texture folder. A file name may have 255 bytes; the temporary ".part" file of the
// longest name must fit as well.
constexpr size_t kMaxLeafBytes = 250;
constexpr const char* kPartSuffix = ".part";
// A suffix longer than this (dot included) is no file type but part of the name.
constexpr size_t kMaxSuffixBytes = 16;
// The name of an image whose path leaves nothing usable.
constexpr const char* kFallbackLeaf = "texture";
// What no file name gets: the characters Windows refuses (the separators are split off before).
constexpr const char* kForbiddenChars = "<>\"|?*";
// Numbered names tried for one image before the import gives up on it (each one found taken by
// something else in the folder), and temporary names tried for one write.
constexpr host::Int32 kNameAttempts = 64;
constexpr host::Int32 kPartAttempts = 16;

void SetParam(host::Node* node, host::Int32 id, const host::Value& value) {
  node->SetParameter(host::DescID(id), value);
}

// At most max bytes of text, cut before a character rather than inside one.
std::string CutUtf8(const std::string& text, size_t max) {
  if (text.size() <= max) return text;
  size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// The byte offset of the name's suffix dot, or npos: a dot after the first byte with a short tail.
size_t SuffixDot(const std::string& leaf) {
  const size_t dot = leaf.rfind('.');
  if (dot == std::string::npos || dot == 0 || leaf.size() - dot > kMaxSuffixBytes) return std::string::npos;
  return dot;
}

// Cuts a name to max bytes, keeping its suffix.
std::string CutLeaf(const std::string& leaf, size_t max) {
  if (leaf.size() <= max) return leaf;
  const size_t dot = SuffixDot(leaf);
  if (dot == std::string::npos) return CutUtf8(leaf, max);
  const std::string suffix = leaf.substr(dot);
  return CutUtf8(leaf.substr(0, dot), max - suffix.size()) + suffix;
}

// Windows drops trailing dots and spaces from a name, so they would make two names one.
void TrimEnd(std::string& leaf) {
  while (!leaf.empty() && (leaf.back() == '.' || leaf.back() == ' ')) leaf.pop_back();
}

// The start of the path's last part: the byte after its last separator or drive colon, or 0. One
// plain pass back from the end (find_last_of looks each byte up in its set of three).
size_t LeafStart(const std::string& path) {
  for (size_t i = path.size(); i > 0; --i) {
    const char c = path[i - 1];
    if (c == '/' || c == '\\' || c == ':') return i;
  }
  return 0;
}

// Whether a byte is one of the forbidden characters, for every byte at once.
constexpr std::array<bool, 256> kForbidden = [] {
  std::array<bool, 256> forbidden{};
  for (const char* c = kForbiddenChars; *c != '\0'; ++c) forbidden[static_cast<unsigned char>(*c)] = true;
  return forbidden;
}();

// The length of the device name that the name is, with or without a suffix (and with spaces
// before it, which Windows ignores too); 0 when it is none.
size_t DeviceNameLength(const std::string& leaf) {
  std::string base = leaf.substr(0, leaf.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  std::string upper = base;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL"};
  for (const char* device : kDevices) {
    if (upper == device) return base.size();
  }
  const std::string port = upper.substr(0, 3);
  if (port != "COM" && port != "LPT") return 0;
  const std::string number = upper.substr(3);
  // A digit, or a superscript one, two or three.
  const bool digit = number.size() == 1 && number[0] >= '0' && number[0] <= '9';
  const bool superscript = number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
  return digit || superscript ? base.size() : 0;
}

// Names that differ only in letter case are one name here.
std::string Folded(const host::String& name) { return name.ToUpper().Utf8(); }

// The temporary name of the attempt-th write of an image.
host::String PartialTextureName(const host::String& leaf, host::Int32 attempt) {
  if (attempt <= 1) return leaf + host::String(kPartSuffix);
  // Appended rather than "literal" + std::to_string(...): GCC 12 at -O3 warns falsely (restrict)
  // about the latter.
  std::string number(".");
  number += std::to_string(attempt);
  return host::String(CutUtf8(leaf.Utf8(), kMaxLeafBytes - number.size()) + number + kPartSuffix);
}

}  // namespace

host::String SafeTextureLeafName(const host::String& name) {
  const std::string& text = name.Utf8();
  const std::string last = text.substr(LeafStart(text));
  std::string leaf;
  leaf.reserve(last.size());
  for (size_t i = 0; i < last.size(); ++i) {
    const auto c = static_cast<unsigned char>(last[i]);
    const bool control = c < 0x20 || c == 0x7F;
    // U+0080 to U+009F, the second set of control characters, in UTF-8.
    const bool control2 = c == 0xC2 && i + 1 < last.size() && static_cast<unsigned char>(last[i + 1]) <= 0x9F;
    if (control || control2 || kForbidden[c]) {
      leaf.push_back('_');
      if (control2) ++i;
      continue;
    }
    leaf.push_back(static_cast<char>(c));
  }
  TrimEnd(leaf);
  leaf = CutLeaf(leaf, kMaxLeafBytes);
  TrimEnd(leaf);
  if (leaf.empty()) leaf = kFallbackLeaf;
  if (const size_t device = DeviceNameLength(leaf)) {
    // Built anew rather than with insert(), on which GCC 12 at -O3 warns falsely (restrict).
    std::string marked = leaf.substr(0, device);
    marked.push_back('_');
    marked.append(leaf, device, std::string::npos);
    leaf = std::move(marked);
    leaf = CutLeaf(leaf, kMaxLeafBytes);
    TrimEnd(leaf);
  }
  return host::String(std::move(leaf));
}

host::String NumberedTextureName(const host::String& name, host::Int32 number) {
  const std::string& leaf = name.Utf8();
  const size_t dot = SuffixDot(leaf);
  const std::string suffix = dot == std::string::npos ? std::string() : leaf.substr(dot);
  std::string tail("_");  // appended, as above
  tail += std::to_string(number);
  tail += suffix;
  return host::String(CutUtf8(leaf.substr(0, leaf.size() - suffix.size()), kMaxLeafBytes - tail.size()) + tail);
}

bool cAttrib::CheckTextureFolder() {
  if (textureFolderChecked) return textureFolderExists;
  const auto found = [](const host::FileName& folder) {
    return host::FileExists(folder, /*isFolder=*/true) || host::CreateFolder(folder);
  };
  if (!found(settings->textureFolder)) {
    settings->textureFolder = documentFolder + host::String("tex");
    ConsolePrintString(host::String("Texture Location Changed:") + settings->textureFolder.GetString());
    if (!found(settings->textureFolder)) return false;
  }
  textureFolderChecked = true;
  textureFolderExists = true;
  return true;
}

// Every record's own name, in record order: first each name to the first record that has it,
// then numbered variants to the later ones, so that a name unique in the file is always kept.
void cAttrib::AssignTextureNames() {
  TextureFiles& t = textureFiles_;
  if (t.assigned) return;
  t.assigned = true;
  const auto count = static_cast<size_t>(loader->textureRead > 0 ? loader->textureRead : 0);
  t.names.resize(count);
  t.files.resize(count);
  std::vector<host::String> safe(count);
  for (size_t i = 0; i < count; ++i) {
    safe[i] = SafeTextureLeafName(loader->textures[i].path);
    if (t.taken.insert(Folded(safe[i])).second) t.names[i] = safe[i];
  }
  for (size_t i = 0; i < count; ++i) {
    if (!t.names[i].IsEmpty()) continue;
    host::Int32& number = t.nextNumber.try_emplace(Folded(safe[i]), 2).first->second;
    host::String candidate;
    do {
      candidate = NumberedTextureName(safe[i], number++);
    } while (!t.taken.insert(Folded(candidate)).second);
    t.names[i] = candidate;
  }
}

void cAttrib::ListTextureFolder() {
  TextureFiles& t = textureFiles_;
  t.listedFolder = settings->textureFolder;
  t.entries.clear();
  t.foldedEntries.clear();
  std::vector<host::String> names;
  t.listed = host::ListFolder(t.listedFolder, names);
  for (const host::String& name : names) {
    t.entries.insert(name.Utf8());
    ++t.foldedEntries[Folded(name)];
  }
}

// What the name stands for in the texture folder. Looked at without opening anything, so that a
// named pipe cannot stop the import and a link is never taken for the file it points at.
cAttrib::TextureName cAttrib::TextureNameState(const host::String& leaf) {
  TextureFiles& t = textureFiles_;
  if (!t.listed || !(t.listedFolder == settings->textureFolder)) ListTextureFolder();
  const host::FILEKIND kind = host::GetFileKind(settings->textureFolder + leaf);
  const bool exact = t.entries.count(leaf.Utf8()) != 0;
  const auto folded = t.foldedEntries.find(Folded(leaf));
  const host::Int32 sameName = folded == t.foldedEntries.end() ? 0 : folded->second;
  // On a file system that ignores letter case the kind may be that of an entry of another case;
  // only the entry list tells. An unreadable folder leaves the kind alone to tell.
  if (kind == host::FILEKIND::FILE && (exact || !t.listed)) return TextureName::Ours;
  if (kind != host::FILEKIND::NONE || exact || sameName > 0) return TextureName::Taken;
  return TextureName::Free;
}

// The whole image goes to a new temporary file first and gets its name only when complete, so
// that a failed or short write never leaves a truncated image that a later import would take as
// done. Neither step follows a link or replaces anything that stands in the folder.
cAttrib::TextureWrite cAttrib::WriteTextureFile(const host::String& leaf, const unsigned char* bytes,
                                                host::Int64 count) {
  if (count > 0 && bytes == nullptr) return TextureWrite::Failed;
  host::File file;
  host::FileName partial;
  for (host::Int32 attempt = 1; !file.IsOpen(); ++attempt) {
    if (attempt > kPartAttempts) return TextureWrite::Failed;
    partial = settings->textureFolder + PartialTextureName(leaf, attempt);
    // A temporary name that something else holds is passed over; any other failure is final.
    if (!file.Create(partial, host::BYTEORDER::V_INTEL) && host::GetFileKind(partial) == host::FILEKIND::NONE) {
      return TextureWrite::Failed;
    }
  }
  bool ok = count == 0 || file.WriteBytes(bytes, count);
  ok = file.Close() && ok;
  const host::FileName target = settings->textureFolder + leaf;
  if (ok && host::RenameFileNoReplace(partial, target)) return TextureWrite::Written;
  host::DeleteFile(partial);
  if (ok && host::GetFileKind(target) != host::FILEKIND::NONE) return TextureWrite::Taken;  // appeared meanwhile
  return TextureWrite::Failed;
}

// Finds or writes the image of the record under its own name, or under the first numbered
// variant of it that is free when something else holds the name.
bool cAttrib::PlaceTexture(host::Int32 index) {
  TextureFiles& t = textureFiles_;
  const auto slot = static_cast<size_t>(index);
  const host::String own = t.names[slot];
  // An image already there is taken without looking at the folder itself.
  if (TextureNameState(own) == TextureName::Ours) {
    t.files[slot] = own;
    return true;
  }
  if (!CheckTextureFolder()) return false;
  const unsigned char* bytes = loader->textureData != nullptr ? loader->textureData[index].get() : nullptr;
  const auto count = static_cast<host::Int64>(loader->textures[index].byteSize);
  host::Int32 number = 1;  // the own name first, then its numbered variants from 2 on
  for (host::Int32 attempt = 0; attempt < kNameAttempts; ++attempt) {
    host::String leaf = own;
    if (attempt > 0) {
      // Numbered variants that another record has as its name are not this image's to take.
      do {
        leaf = NumberedTextureName(own, ++number);
      } while (!t.taken.insert(Folded(leaf)).second);
    }
    switch (TextureNameState(leaf)) {
      case TextureName::Ours:
        t.files[slot] = leaf;
        return true;
      case TextureName::Taken:
        continue;
      case TextureName::Free:
        break;
    }
    switch (WriteTextureFile(leaf, bytes, count)) {
      case TextureWrite::Written:
        t.files[slot] = leaf;
        t.entries.insert(leaf.Utf8());
        ++t.foldedEntries[Folded(leaf)];
        return true;
      case TextureWrite::Taken:
        // Someone wrote the name meanwhile (another import of the same file, say): a regular
        // file of exactly this name is as good as one written here.
        ListTextureFolder();
        if (TextureNameState(leaf) == TextureName::Ours) {
          t.files[slot] = leaf;
          return true;
        }
        continue;
      case TextureWrite::Failed:
        return false;
    }
  }
  return false;
}

const cAttrib::TextureNames& cAttrib::TexturesByName() {
  TextureNames& names = textureNames_;
  if (names.records == loader->textures.get() && names.count == loader->textureRead) return names;
  names = TextureNames{};
  names.records = loader->textures.get();
  names.count = loader->textureRead;
  // Two names equal but for letter case have one upper case: the index holds that form.
  for (host::Int32 i = 0; i < names.count; ++i) {
    names.byPath.try_emplace(loader->textures[i].path.ToUpper().Utf8(), i);
    names.byFileName.try_emplace(loader->textures[i].fileName.ToUpper().Utf8(), i);
  }
  return names;
}

bool cAttrib::ExtractTexture(const host::String& textureName, host::FileName& fileName) {
  if (loader == nullptr || loader->textures == nullptr) return false;
  // The first texture whose path is the name but for letter case; else the first whose file name is.
  const TextureNames& names = TexturesByName();
  const std::string key = textureName.ToUpper().Utf8();
  host::Int32 match = -1;
  if (const auto path = names.byPath.find(key); path != names.byPath.end()) {
    match = path->second;
  } else if (const auto file = names.byFileName.find(key); file != names.byFileName.end()) {
    match = file->second;
  }
  if (match < 0) return false;

  AssignTextureNames();
  const host::String& file = textureFiles_.files[static_cast<size_t>(match)];
  if (file.IsEmpty() && !PlaceTexture(match)) return false;
  fileName = host::FileName(file);
  return true;
}

bool cAttrib::SetColorTexture(host::Material* material, host::Int32 shaderIndex) {
  const AcShaderInternal* internal = Internal(shaderIndex);
  if (material == nullptr || internal == nullptr) return false;
  ConsolePrintString(host::String("Material Use texture: ") + internal->textureName);
  host::FileName file;
  if (!ExtractTexture(internal->textureName, file)) return false;

  host::MaterialChannel* colour = material->GetChannel(host::CHANNEL_COLOR);
  if (colour == nullptr) return false;
  host::Container colourData = colour->GetData();
  colourData.SetString(host::CHANNEL_TEXTURE_NAME, file.GetString());
  colourData.SetFileName(host::CHANNEL_TEXTURE_FOLDER, settings->textureFolder);
  colour->SetData(colourData);

  if (internal->textureAsBump) {
    host::MaterialChannel* bump = material->GetChannel(host::CHANNEL_BUMP);
    if (bump == nullptr) return false;
    const host::Container bumpData = bump->GetData();
    SetParam(material, 2007, host::Value(host::Int32{1}));
    host::BaseShader* wrapper = host::BaseShader::Alloc(host::Xwrapper);
    host::BaseShader* bitmap = host::BaseShader::Alloc(host::Xbitmap);
    if (wrapper == nullptr || bitmap == nullptr) {
      if (wrapper != nullptr) host::BaseShader::Free(wrapper);
      if (bitmap != nullptr) host::BaseShader::Free(bitmap);
      return false;
    }
    bitmap->GetDataInstance()->SetFileName(host::BITMAPSHADER_FILENAME, settings->textureFolder + file.GetString());
    SetParam(wrapper, 1005, host::Value(host::Int32{1}));
    wrapper->GetDataInstance()->SetLink(1001, bitmap);
    wrapper->InsertShader(bitmap);
    host::EventAdd();
    material->GetDataInstance()->SetLink(8006, wrapper);
    material->InsertShader(wrapper);
    bump->SetData(bumpData);
    const double* b = internal->surfaceColourB;
    SetParam(material, 1009, host::Value(b[0] + b[1] + b[2] > 0.5 ? -0.4 : 0.4));
  }

  if (internal->textureAsAlpha) {
    host::MaterialChannel* alpha = material->GetChannel(host::CHANNEL_ALPHA);
    if (alpha == nullptr) return false;
    host::Container alphaData = alpha->GetData();
    SetParam(material, 2008, host::Value(host::Int32{internal->surface1 > kThreshold ? 1 : 0}));
    alphaData.SetString(host::CHANNEL_TEXTURE_NAME, file.GetString());
    alphaData.SetFileName(host::CHANNEL_TEXTURE_FOLDER, settings->textureFolder);
    alpha->SetData(alphaData);
    SetParam(material, 1014, host::Value(host::Int32{1}));
  }
  return true;
}

bool cAttrib::SetMaterialChannels(host::Material* material, host::Int32 shaderIndex) {
  const AcShaderInternal* in = Internal(shaderIndex);
  const AcShader* shader = Shader(shaderIndex);
  if (material == nullptr || in == nullptr || shader == nullptr) return true;
  const host::Value on(host::Int32{1});
  host::Container* data = material->GetDataInstance();
  const auto vec = [](const double c[3]) { return host::Vector{c[0], c[1], c[2]}; };
  const double s1 = in->surface1, s3 = in->surface3, s7 = in->surface7, s8 = in->surface8;
  const double s9 = in->surface9, s10 = in->surface10;

  if (s7 > 0) SetParam(material, 1002, on);
  if (s8 > 0) SetParam(material, 1000, on);
  if (s9 > 0) SetParam(material, 1001, on);
  if (s3 > 0) SetParam(material, 2002, on);
  data->SetVector(2300, vec(in->surfaceColourA));
  data->SetFloat(2301, s3);
  if (s1 > 0) {
    SetParam(material, 2003, on);
    data->SetFloat(1005, 1.45);
  }
  data->SetVector(2400, vec(shader->colour));
  data->SetFloat(2401, s1);
  const bool specular = s10 > 0 && s9 > 0 && (s10 >= s9 || s10 > 0.5);
  if (specular) SetParam(material, 2004, on);
  data->SetFloat(2501, s10 / 3.0);
  data->SetVector(2500, vec(in->surfaceColourB));
  SetParam(material, 2009, on);
  data->SetFloat(1016, 1.0 - std::tan(s10));
  data->SetFloat(1017, s10);
  if (!specular) SetParam(material, 2010, on);
  data->SetVector(3100, vec(in->surfaceColourB));
  return true;
}
