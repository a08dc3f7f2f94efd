// The material side of cAttrib: material mode, materials of the shaders and their texture tags.
#include <cmath>
#include <cstring>

#include "host/undo.h"
#include "import_c4d_Attrib.h"
#include "import_c4d_Loader.h"
#include "import_c4d_Settings.h"
#include "velmar_Console.h"

namespace {

// Below this a switch value counts as off (1e-6 as a single-precision number).
constexpr double kThreshold = static_cast<double>(1e-6f);
constexpr double kPi = 3.14159265358979323846;
// Printed above and below the material-mode announcement in Prepare.
constexpr const char* kDashes = "-------------------------------------------------------";

// Material parameters and container entries set on the shaders' materials.
constexpr host::Int32 MAT_PARAM_1134 = 1134;

// A number from the file as an int32: truncated, clamped, 0 when it is not a number.
host::Int32 TruncateToInt(double number) {
  // Non-numbers give 0. Values beyond the int32 range saturate, so 3e9 gives 2147483647. Others
  // truncate toward zero, so -2.7 gives -2.
  if (!std::isfinite(number)) return 0;
  if (number >= 2147483647.0) return 2147483647;
  if (number <= -2147483648.0) return -2147483647 - 1;
  return static_cast<host::Int32>(number);
}

host::Vector ToVector(const double c[3]) { return host::Vector{c[0], c[1], c[2]}; }

// Used to reject a texture scale that overflowed to infinity or became NaN.
bool Finite(const host::Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A texture's turn from the file; one that is not a number turns nothing.
double TurnOf(double angle) { return std::isfinite(angle) ? angle : 0.0; }

void SetParam(host::Node* node, host::Int32 id, const host::Value& value) {
  node->SetParameter(host::DescID(id), value);
}

void InsertAfterLastTag(host::Object* object, host::Tag* tag) {
  const host::Int32 count = object->GetTagCount();
  // With no tags there is no last tag to follow, so nullptr is passed as the predecessor.
  object->InsertTag(tag, count > 0 ? object->GetTagAt(count - 1) : nullptr);
}

}  // namespace

const AcShader* cAttrib::Shader(host::Int32 k) const {
  // Each accessor bounds the index by how many records the loader read, so a shader without that
  // record yields nullptr.
  if (loader == nullptr || loader->shaders == nullptr || k < 0 || k >= loader->shaderRead) return nullptr;
  return &loader->shaders[k];
}

const AcShaderInternal* cAttrib::Internal(host::Int32 k) const {
  if (loader == nullptr || loader->shaderInternals == nullptr || k < 0 || k >= loader->internalRead) return nullptr;
  return &loader->shaderInternals[k];
}

AcShaderC4D* cAttrib::ShaderC4D(host::Int32 k) const {
  if (loader == nullptr || loader->shaderC4Ds == nullptr || k < 0 || k >= loader->shaderC4DRead) return nullptr;
  return &loader->shaderC4Ds[k];
}

const AcParamBlock* cAttrib::ParamBlock(host::Int32 k) const {
  // Parameter blocks run parallel to the C4D records, so they share the bound `shaderC4DRead`.
  if (loader == nullptr || loader->paramBlocks == nullptr || k < 0 || k >= loader->shaderC4DRead) return nullptr;
  return &loader->paramBlocks[k];
}

bool cAttrib::UsesMaterialFile(host::Int32 k) const {
  const AcParamBlock* block = ParamBlock(k);
  // True only in material-file mode for a shader with both a C4D record and a block holding C4D
  // entries. Otherwise the caller goes the internal way.
  return materialMode == MaterialMode::kMaterialFile && block != nullptr && block->c4dCount != 0 &&
         ShaderC4D(k) != nullptr;
}

host::Material* cAttrib::FindFileMaterial(const host::String& materialName) {
  return materials ? materials->FindMaterial(materialName) : nullptr;
}

bool cAttrib::HasFileMaterial(const host::String& materialName) {
  return materials && materials->HasMaterial(materialName);
}

const AcShaderC4D* cAttrib::ShaderMaterialData(host::Int32 shaderIndex) {
  AcShaderC4D* c4d = ShaderC4D(shaderIndex);
  // Outside material-file use, the record is returned exactly as the reader left it.
  if (c4d == nullptr || !UsesMaterialFile(shaderIndex)) return c4d;
  const auto slot = static_cast<size_t>(shaderIndex);
  // The flags are sized lazily to every C4D record; `slot` is below `shaderC4DRead` because
  // `ShaderC4D` returned a record.
  if (materialDataFilled_.size() <= slot) materialDataFilled_.resize(static_cast<size_t>(loader->shaderC4DRead), false);
  if (!materialDataFilled_[slot]) {
    // Filled only where GetMaterial is about to make the shader's material: without materials,
    // or with a material of the shader's name already in the document (an update, another shader
    // of that name), the record stays as the reader made it. Nothing is extracted then, and the
    // UVWs and the texture tag are placed the internal way, as for every other object of it.
    const AcShader* shader = Shader(shaderIndex);
    if (!settings->assignMaterials || settings->document == nullptr || shader == nullptr ||
        materials_.Find(settings->document, shader->name) != nullptr) {
      return c4d;
    }
    // Marked before reading, so a shader's parameters are read and its textures extracted only
    // once.
    materialDataFilled_[slot] = true;
    ReadC4DMaterialParams(shaderIndex);
    // File materials are keyed by the shader index as text; whether one exists decides
    // `fromMaterialFile` until GetMaterial sets it from the actual copy.
    c4d->fromMaterialFile = HasFileMaterial(host::String::FromInt(shaderIndex));
  }
  return c4d;
}

bool cAttrib::WriteMaterialFile() {
  // Without the exchange object the write counts as failed; the file is loaded only once written.
  return materials && materials->Write() && materials->Load();
}

host::Int32 cAttrib::Prepare() {
  host::Document* doc = settings->document;
  const host::FileName docPath = doc != nullptr ? doc->GetDocumentPath() : host::FileName();
  const bool defaultFolder =
      settings->textureFolder.IsEmpty() || settings->textureFolder.GetString() == host::String("tex");
  // Without a saved document path, the scene file's folder stands in as `documentFolder`.
  if (docPath.IsEmpty()) {
    ConsolePrint("Not found previous texture path");
    documentFolder = settings->sceneFile.GetDirectory();
  } else {
    documentFolder = docPath;
  }
  // An empty folder setting or plain "tex" becomes "tex" under `documentFolder`; any other setting
  // stays as given.
  if (defaultFolder) settings->textureFolder = documentFolder + host::String("tex");

  // Scenes from version 220 on choose internal mode when every shader has an internal record. They
  // upgrade to material-file mode only when the file asks for it, every shader has a C4D record,
  // and the exchange file was written and loaded back. For example, 5 shaders with 5 internal and
  // 4 C4D records stay internal. Older scenes never use the material file.
  materialMode = MaterialMode::kPlain;
  if (loader != nullptr) {
    if (loader->version >= SCENE_VERSION_220) {
      if (loader->materialMode > MaterialMode::kPlain) {
        if (loader->internalRead == loader->shaderRead) materialMode = MaterialMode::kInternal;
        if (loader->materialMode == MaterialMode::kMaterialFile && loader->shaderC4DRead == loader->shaderRead &&
            WriteMaterialFile()) {
          materialMode = MaterialMode::kMaterialFile;
        }
      }
    } else if (loader->internalRead == loader->shaderRead) {
      materialMode = MaterialMode::kInternal;
    }
  }
  if (materialMode == MaterialMode::kInternal || materialMode == MaterialMode::kMaterialFile) {
    ConsolePrint("%s", kDashes);
    ConsolePrint(
        "%s", materialMode == MaterialMode::kInternal ? "Internal Engine Material Mode!" : "C4D Engine Material Mode!");
    ConsolePrint("%s", kDashes);
  }
  ConsolePrintString(host::String("Project texture path:") + settings->textureFolder.GetString());
  return 0;
}

// Updates the material for preview and rendering and announces it; with undo on, its creation is
// recorded.
void cAttrib::FinishMaterial(host::Material* material) {
  material->Update(/*preview=*/true, /*rendering=*/true);
  host::SendNodeMessage(material, host::MSG_UPDATE);
  if (settings->undo) host::AddUndo(settings->document, host::UNDOTYPE::NEWOBJ, material);
}

host::Int32 cAttrib::AssignMaterial(host::Object* object, host::Int32 shaderIndex) {
  if (object == nullptr) return IDS_ERR_NOMATERIAL;
  // An object that already has a texture tag is left alone, and no material is looked up or made
  // for it.
  if (object->GetTag(host::Ttexture) != nullptr) return 0;
  host::Material* material = GetMaterial(shaderIndex);
  if (material == nullptr) return IDS_ERR_NOMATERIAL;

  const AcShaderC4D* c4d = ShaderC4D(shaderIndex);
  // `c4d` is non-null here because UsesMaterialFile checked it. The grass material from the file
  // takes the shader's name and is indexed under it, so later lookups by that name find it. The
  // texture tag then uses it too.
  if (UsesMaterialFile(shaderIndex) && c4d->grassState && grassTagAvailable) {
    host::Material* grass = FindFileMaterial(host::String::FromInt(shaderIndex) + host::String("_grass"));
    if (grass != nullptr) {
      grass->SetName(Shader(shaderIndex)->name);
      materials_.Insert(settings->document, grass);
      host::EventAdd();
      FinishMaterial(grass);
      host::Tag* tag = host::Tag::Alloc(host::Tgrass);
      if (tag == nullptr) return IDS_ERR_GRASSTAG;
      tag->SetParameter(host::DescID(host::GRASSTAG_MATERIAL), host::Value(host::Link(grass)));
      InsertAfterLastTag(object, tag);
      host::EventAdd();
      material = grass;
    }
  }
  return CreateTextureTag(object, shaderIndex, material);
}

host::Material* cAttrib::GetMaterial(host::Int32 shaderIndex) {
  if (!settings->assignMaterials) return nullptr;
  host::Document* doc = settings->document;
  const AcShader* shader = Shader(shaderIndex);
  if (doc == nullptr || shader == nullptr) return nullptr;
  // A material already named like the shader is reused as it stands. An update therefore keeps the
  // document's material and takes nothing from the file.
  if (host::Material* found = materials_.Find(doc, shader->name)) return found;

  if (UsesMaterialFile(shaderIndex)) {
    // Filling the shader's data first makes the sizes and angle ready for CreateTextureTag.
    ShaderMaterialData(shaderIndex);
    AcShaderC4D* c4d = ShaderC4D(shaderIndex);
    host::Material* copy = FindFileMaterial(host::String::FromInt(shaderIndex));
    // Set from the actual copy, so a missing file material sends the texture tag down the internal
    // path.
    c4d->fromMaterialFile = copy != nullptr;
    if (copy != nullptr) {
      copy->SetName(shader->name);
      materials_.Insert(doc, copy);
      host::EventAdd();
      FinishMaterial(copy);
      return copy;
    }
    // Falls through to build the plain material below.
    ConsolePrint("Warning: Import C4D material failed, use internal material");
  }

  host::Material* material = host::Material::Alloc(host::Mmaterial);
  if (material == nullptr) return nullptr;
  material->SetName(shader->name);
  materials_.Insert(doc, material);
  host::EventAdd();

  // A material that cannot be made whole ends the import; it goes again, or the next import into
  // this document would find it by its name and take it, without its texture, as it stands.
  const auto drop = [this, &material] {
    material->Remove();
    host::Material::Free(material);
    // The index is cleared because it still referred to the freed material; later lookups rebuild
    // it.
    materials_.Clear();
    return nullptr;
  };
  host::MaterialChannel* colour = material->GetChannel(host::CHANNEL_COLOR);
  if (colour == nullptr) return drop();
  host::Container data = colour->GetData();
  // The shader's colour from the file becomes the colour channel's value.
  data.SetVector(host::CHANNEL_COLOR_VALUE, ToVector(shader->colour));
  colour->SetData(data);
  SetParam(material, MAT_PARAM_1134, host::Value(host::Int32{0}));

  const AcShaderInternal* internal = Internal(shaderIndex);
  // Textures and surface channels are added only outside plain mode and only for shaders with an
  // internal record. A failed colour texture drops the material, while the result of
  // SetMaterialChannels is not checked.
  if (materialMode != MaterialMode::kPlain && internal != nullptr) {
    if (internal->hasTexture && settings->colourTextures && !SetColorTexture(material, shaderIndex)) return drop();
    if (internal->hasSurface) SetMaterialChannels(material, shaderIndex);
  }
  FinishMaterial(material);
  return material;
}

host::Int32 cAttrib::CreateTextureTag(host::Object* object, host::Int32 shaderIndex, host::Material* material) {
  if (object == nullptr) return IDS_ERR_TEXTURETAG;
  host::TextureTag* tag = host::TextureTag::Alloc();
  if (tag == nullptr) return IDS_ERR_TEXTURETAG;
  // Without material assignment the tag carries no material, but it still gets the projection
  // below.
  if (settings->assignMaterials) {
    tag->SetMaterial(material);
    const AcShaderInternal* internal = Internal(shaderIndex);
    const AcShaderC4D* c4d = ShaderC4D(shaderIndex);
    const bool fromFile = c4d != nullptr && c4d->fromMaterialFile;
    // Internal sizing applies in internal mode, and in material-file mode when the shader's
    // material was not copied from the file.
    if ((materialMode == MaterialMode::kInternal || (materialMode == MaterialMode::kMaterialFile && !fromFile)) &&
        internal != nullptr && internal->hasTexture) {
      const double sx = internal->mirrorX ? -1.0 : 1.0;
      const double sy = internal->mirrorY ? -1.0 : 1.0;
      const double u = sx * internal->textureSizeX;
      const double v = sy * internal->textureSizeY;
      // A texture without an extent keeps the projection's own size, and so does one whose size
      // in the file is not a number or so small that the tag's scale would not be one: a tag
      // scaled by those projects nothing.
      if (u != 0.0 && v != 0.0 && settings->scale != 0.0 && std::isfinite(u) && std::isfinite(v)) {
        const host::Vector s = tag->GetScale();
        const double du = u * settings->scale;
        const double dv = v * settings->scale;
        // For example, size 2 × 4 with X mirrored gives u = -2 and v = 4. With scale 0.5, du = -1
        // and dv = 2, so a tag scale of (1, 1, 1) becomes (-1, -1, 0.5). The y component is
        // divided by du as x is.
        const host::Vector scaled{s.x / du, s.y / du, s.z / dv};
        if (Finite(scaled)) {
          SetParam(tag, host::TEXTURETAG_LENGTH_U, host::Value(u));
          SetParam(tag, host::TEXTURETAG_LENGTH_V, host::Value(v));
          tag->SetScale(scaled);
        }
      }
      // The internal rotation is applied negated, while the material-file angle below is applied
      // as is.
      tag->SetRot(host::Vector{0.0, 0.0, -TurnOf(internal->textureRotation)});
    } else if (materialMode == MaterialMode::kMaterialFile && fromFile && c4d->sizeValid) {
      const host::Vector s = tag->GetScale();
      if (s.x != 0.0 && s.z != 0.0 && c4d->horSize != 0.0 && c4d->verSize != 0.0) {
        // The lengths divide the file's sizes by the tag's own scale; for example, horSize 100 at
        // s.x 2 gives a U length of 50.
        const double lengthU = c4d->horSize / s.x;
        const double lengthV = c4d->verSize / s.z;
        if (std::isfinite(lengthU) && std::isfinite(lengthV)) {
          SetParam(tag, host::TEXTURETAG_LENGTH_U, host::Value(lengthU));
          SetParam(tag, host::TEXTURETAG_LENGTH_V, host::Value(lengthV));
        }
      }
      tag->SetRot(host::Vector{0.0, 0.0, TurnOf(c4d->angle)});
    }
  }
  // The projection from the settings is set in every case, with or without material.
  SetParam(tag, host::TEXTURETAG_PROJECTION, host::Value(settings->textureProjection));
  InsertAfterLastTag(object, tag);
  host::EventAdd();
  return 0;
}

bool cAttrib::ReadC4DMaterialParams(host::Int32 shaderIndex) {
  AcShaderC4D* c4d = ShaderC4D(shaderIndex);
  const AcParamBlock* block = ParamBlock(shaderIndex);
  // Missing records leave the shader untouched; otherwise sizeValid and grassState start false and
  // only this pass can set them.
  if (c4d == nullptr || block == nullptr) return true;
  c4d->sizeValid = false;
  c4d->grassState = false;
  if (block->params == nullptr) return true;
  // Sizes are converted by fileScale / scale; for example, fileScale 1 and scale 0.01 multiply
  // each size by 100. A zero scale makes every size 0.
  const double toModel = settings->scale != 0.0 ? settings->fileScale / settings->scale : 0.0;
  int counted = 0;
  for (long i = 0; i < block->paramCount; ++i) {
    const XmlParam& param = block->params[i];
    if (param.type == PARAM_NONE || param.nameParts.valid == 0) continue;
    const char* key = param.nameParts.fullName;
    const double number = param.value.real;
    // Indexed entries are only scanned for embedded image files to extract. Like unknown keys,
    // they never count toward `sizeValid`.
    if (param.nameParts.index != 0) {
      if (param.type == PARAM_TEXT && std::strcmp(key, "C4D_SHIMAGE_FILE") == 0) {
        const host::String text = host::String::FromUtf8(param.value.text, static_cast<host::Int64>(
                                                              strnlen(param.value.text, sizeof param.value.text)));
        host::FileName file;
        if (!ExtractTexture(text, file)) ConsolePrintString(host::String("Warning: Extract texture failed: ") + text);
      }
      continue;
    }
    // A switch counts as on when its magnitude exceeds the threshold; 0.5 is on, 1e-9 is off.
    const bool on = std::fabs(number) > kThreshold;
    if (std::strcmp(key, "C4D_CHGRA_STATE") == 0) {
      // The grass switch is taken only from a real-valued entry and does not count toward
      // `sizeValid`.
      if (param.type == PARAM_REAL) c4d->grassState = on;
      continue;
    }
    if (std::strcmp(key, "C4D_VER_MAIN") == 0) {
      c4d->verMain = TruncateToInt(number);
    } else if (std::strcmp(key, "C4D_VER_SUB") == 0) {
      c4d->verSub = TruncateToInt(number);
    } else if (std::strcmp(key, "C4D_CHSIZE_HORSIZE") == 0) {
      c4d->horSize = number * toModel;
    } else if (std::strcmp(key, "C4D_CHSIZE_VERSIZE") == 0) {
      c4d->verSize = number * toModel;
    } else if (std::strcmp(key, "C4D_CHSIZE_DEPSIZE") == 0) {
      c4d->depSize = number * toModel;
    } else if (std::strcmp(key, "C4D_CHSIZE_ANGLE") == 0) {
      c4d->angle = number * kPi / 180.0;
    } else if (std::strcmp(key, "C4D_CHSIZE_KEEPPROP") == 0) {
      c4d->keepProp = on;
    } else if (std::strcmp(key, "C4D_CHSIZE_RANDORIG") == 0) {
      c4d->randOrig = on;
    } else {
      continue;
    }
    ++counted;
  }
  // At least seven recognised entries mark the sizes valid. A repeated key counts each time it
  // appears.
  if (counted >= 7) c4d->sizeValid = true;
  return true;
}
