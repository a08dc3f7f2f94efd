// cAttrib: the scene service that every builder of one import shares: named nulls and objects
// under a parent (found again in update mode and in the instance pass), update protection,
// document layers, the marker tags, and the material side (texture folder, material mode,
// materials, texture tags, extracted texture images).
#pragma once
#include <vector>

#include "host/host.h"
#include "import_c4d_LoaderRecords.h"
#include "import_c4d_Settings.h"

class cLoader;

class cAttrib {
 public:
  cAttrib(cLoader* sceneLoader, cSettings* importSettings);
  ~cAttrib();
  cAttrib(const cAttrib&) = delete;
  cAttrib& operator=(const cAttrib&) = delete;

  // --- Named objects, layers and marker tags --------------------------------------------------
  // A new null (with the NewNull tag) as the first child of parent, or in update mode and during
  // the instance pass the first child null of that name. nullptr on failure.
  host::Object* CreateNull(const host::String& name, host::Object* parent);
  // Like CreateNull, but an existing child null of that name is always reused.
  host::Object* FindOrCreateNull(const host::String& name, host::Object* parent);
  // The first direct child of parent (top-level objects when parent is none) that is a null of
  // that name (exact, case-sensitive), or nullptr.
  host::Object* FindChildNull(const host::String& name, host::Object* parent);
  // An object of the host type; in update mode an existing child of that type and name is reused.
  host::Object* CreateObject(const host::String& name, host::Object* parent, host::Int32 type,
                             bool addNewNullTag);
  // A null at the position (shifted by the scene's centre when moving to the origin); never
  // carries the NewNull tag; in update mode an existing child null of that name is moved there.
  host::Object* CreateNullAt(const host::String& name, host::Object* parent, const double position[3]);
  bool IsUpdateProtected(host::Object* object);
  bool HasUpdateTag(host::Object* object);
  // 0, IDS_ERR_LAYERROOT (document without a layer root) or IDS_ERR_LAYER (layer could not be made).
  host::Int32 AssignLayer(host::Object* object, host::String layerName);
  // 0, or IDS_ERR_MEMORY when the tag is missing and cannot be made.
  host::Int32 AddSortTag(host::Object* object, bool value);
  host::Int32 AddUpdateTag(host::Object* object);  // 0, or IDS_ERR_MEMORY like AddSortTag
  void HideObject(host::Object* object, bool editor, bool render);

  // --- Materials and texture tags -------------------------------------------------------------
  // Texture folder and material mode of the import; 0.
  host::Int32 Prepare();
  // 0, IDS_ERR_TEXTURETAG, IDS_ERR_GRASSTAG or IDS_ERR_NOMATERIAL.
  host::Int32 AssignMaterial(host::Object* object, host::Int32 shaderIndex);
  // The material of the shader, found by name or made; nullptr when none.
  host::Material* GetMaterial(host::Int32 shaderIndex);
  // 0 or IDS_ERR_TEXTURETAG. The material may be nullptr.
  host::Int32 CreateTextureTag(host::Object* object, host::Int32 shaderIndex, host::Material* material);
  // Fills the shader's AcShaderC4D record from its parameter block; true.
  bool ReadC4DMaterialParams(host::Int32 shaderIndex);
  bool SetColorTexture(host::Material* material, host::Int32 shaderIndex);
  bool SetMaterialChannels(host::Material* material, host::Int32 shaderIndex);
  // Writes the named embedded image into the texture folder unless it is there already.
  // fileName receives the file's name inside the folder. True when the file exists there.
  bool ExtractTexture(const host::String& textureName, host::FileName& fileName);
  bool CheckTextureFolder();

  // The shader's material-file data (sizes, angle, grass, taken from the file or not), filled
  // once per shader the first time anyone asks, so that every object of the shader sees the same
  // values whichever asks first (the polygon builder's UVW rotation, GetMaterial). nullptr when the
  // file holds no such record.
  const AcShaderC4D* ShaderMaterialData(host::Int32 shaderIndex);

  cLoader* loader;
  cSettings* settings;
  host::Int32 materialMode = MaterialMode::kPlain;
  host::FileName documentFolder;
  bool textureFolderChecked = false;
  bool textureFolderExists = false;
  bool grassTagAvailable = false;

 private:
  // The shader's records, or nullptr when the file did not hold that record for the shader.
  const AcShader* Shader(host::Int32 k) const;
  const AcShaderInternal* Internal(host::Int32 k) const;
  AcShaderC4D* ShaderC4D(host::Int32 k) const;
  const AcParamBlock* ParamBlock(host::Int32 k) const;
  host::Object* CreateNew(const host::String& name, host::Object* parent, host::Int32 type, bool addNewNullTag);
  host::Object* InsertNew(host::Object* object, const host::String& name, host::Object* parent);
  void FinishMaterial(host::Material* material);
  bool UsesMaterialFile(host::Int32 k) const;
  bool WriteTextureFile(const host::FileName& target, const unsigned char* bytes, host::Int64 count);

  // Seams for the material-file exchange, which is not built yet: the file is never written, so
  // Prepare never chooses mode 3; with mode 3 set, no copy is found and every shader falls back to
  // its internal records.
  bool WriteMaterialFile();
  bool HasFileMaterial(const host::String& materialName);
  host::Material* FindFileMaterial(const host::String& materialName);

  std::vector<bool> materialDataFilled_;
};

// The name under which an image from the scene file is written into the texture folder: the last
// component of the given name, never a path. False (leaf empty) for a name that gives no safe file
// name: empty, ".", "..", a device name, or control characters.
bool SafeTextureLeafName(const host::String& name, host::String& leaf);
