// Texture images of cAttrib: the texture folder, the colour, bump and alpha channels that use an
// image, the surface channels, and the extraction of embedded images into the texture folder.
#include <cmath>

#include "import_c4d_Attrib.h"
#include "import_c4d_Loader.h"
#include "import_c4d_Settings.h"
#include "velmar_Console.h"

namespace {

constexpr double kThreshold = static_cast<double>(1e-6f);

void SetParam(host::Node* node, host::Int32 id, const host::Value& value) {
  node->SetParameter(host::DescID(id), value);
}

// Device names that no file may take on the writer's platforms, with or without a suffix.
bool IsReservedName(const host::String& leaf) {
  host::String base = leaf;
  host::Int64 dot = 0;
  if (base.Find(host::String("."), &dot)) base = base.Left(dot);
  base = base.ToUpper();
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL"};
  for (const char* device : kDevices) {
    if (base == host::String(device)) return true;
  }
  if (base.Length() == 4 && (base.Left(3) == host::String("COM") || base.Left(3) == host::String("LPT"))) {
    const char32_t digit = base.CharAt(3);
    return digit >= U'1' && digit <= U'9';
  }
  return false;
}

}  // namespace

// The file name an image may take inside the texture folder: the last component of the name from
// the scene file, after any drive letter. Empty, ".", "..", device names and names with control
// characters are refused (false), so that the scene file never picks where a file is written.
bool SafeTextureLeafName(const host::String& name, host::String& leaf) {
  leaf = host::String();
  host::Int64 start = 0;
  const host::Int64 length = name.Length();
  for (host::Int64 i = 0; i < length; ++i) {
    const char32_t c = name.CharAt(i);
    if (c == U'/' || c == U'\\' || c == U':') start = i + 1;
  }
  const host::String candidate = name.Sub(start, length - start);
  if (candidate.IsEmpty() || candidate == host::String(".") || candidate == host::String("..")) return false;
  for (host::Int64 i = 0; i < candidate.Length(); ++i) {
    if (candidate.CharAt(i) < 0x20 || candidate.CharAt(i) == 0x7F) return false;
  }
  if (IsReservedName(candidate)) return false;
  leaf = candidate;
  return true;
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

// The whole image goes to a temporary name first and is renamed only when complete, so that a
// failed or short write never leaves a truncated image that a later import would take as done.
bool cAttrib::WriteTextureFile(const host::FileName& target, const unsigned char* bytes, host::Int64 count) {
  if (count > 0 && bytes == nullptr) return false;
  const host::FileName partial(target.GetString() + host::String(".part"));
  host::File file;
  if (!file.Open(partial, host::FILEOPEN::WRITE, host::BYTEORDER::LITTLE)) {
    host::DeleteFile(partial);
    return false;
  }
  bool ok = count == 0 || file.WriteBytes(bytes, count);
  ok = file.Close() && ok;
  if (ok && host::RenameFile(partial, target)) return true;
  host::DeleteFile(partial);
  return false;
}

bool cAttrib::ExtractTexture(const host::String& textureName, host::FileName& fileName) {
  if (loader == nullptr || loader->textures == nullptr) return false;
  const host::Int32 count = loader->textureRead;
  host::Int32 match = -1;
  for (host::Int32 i = 0; i < count && match < 0; ++i) {
    if (loader->textures[i].path.CompareNoCase(textureName) == 0) match = i;
  }
  for (host::Int32 i = 0; i < count && match < 0; ++i) {
    if (loader->textures[i].fileName.CompareNoCase(textureName) == 0) match = i;
  }
  if (match < 0) return false;

  const AcTexture& texture = loader->textures[match];
  host::String leaf;
  if (!SafeTextureLeafName(texture.path, leaf)) return false;
  fileName = host::FileName(leaf);
  const host::FileName target = settings->textureFolder + leaf;
  {
    host::File existing;
    if (existing.Open(target, host::FILEOPEN::READ, host::BYTEORDER::LITTLE)) {
      existing.Close();
      return true;
    }
  }
  if (!CheckTextureFolder()) return false;
  const unsigned char* bytes = loader->textureData != nullptr ? loader->textureData[match].get() : nullptr;
  return WriteTextureFile(settings->textureFolder + leaf, bytes, static_cast<host::Int64>(texture.byteSize));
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
