// cAttrib: the scene service that every builder of one import shares: named nulls and objects
// under a parent (found again in update mode and in the instance pass), update protection,
// document layers, the marker tags, and the material side (texture folder, material mode,
// materials, texture tags, extracted texture images).
#pragma once
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/host.h"
#include "import_c4d_ChildIndex.h"
#include "import_c4d_LoaderRecords.h"
#include "import_c4d_MaterialIndex.h"
#include "import_c4d_MelangeMaterials.h"
#include "import_c4d_Settings.h"
#include "velmar_Owned.h"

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
  // The first child of parent that is a polygon object without points and polygons and has this
  // name (an update's emptied object, to be refilled); nullptr when there is none.
  host::Object* FindEmptyPolygonObject(const host::String& name, host::Object* parent);
  // In update mode, the first child of parent of the type and this name that the user protected
  // with the UpdateTag, and that no earlier call of this import took; nullptr when there is none
  // (and always outside update mode). It stands for the file's object of that name, which the
  // builders then do not build a second time.
  host::Object* TakeProtectedObject(host::Int32 type, const host::String& name, host::Object* parent);
  // A polygon object its builder has just put in as its parent's first child.
  void PolygonObjectInserted(host::Object* object);
  // The lookups above answer from an index of each parent's children that follows only the
  // objects made here and the polygon objects announced: whoever removes, moves, reorders,
  // renames or empties objects during the import calls this afterwards (NAMED_CHILDREN.md).
  void ForgetChildren();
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
  // Every texture record of the scene file has a file name of its own in the folder, the same on
  // every import of the file (see TextureFiles); what others left in the folder is never replaced.
  bool ExtractTexture(const host::String& textureName, host::FileName& fileName);
  bool CheckTextureFolder();

  // The shader's material-file data (sizes, angle, grass, taken from the file or not), filled
  // once per shader the first time anyone asks, so that every object of the shader sees the same
  // values whichever asks first (the polygon builder's UVW rotation, GetMaterial); but only where
  // GetMaterial would fill it, when it makes the shader's material. nullptr when the file holds
  // no such record.
  const AcShaderC4D* ShaderMaterialData(host::Int32 shaderIndex);

  cLoader* loader;
  cSettings* settings;
  host::Int32 materialMode = MaterialMode::kPlain;
  host::FileName documentFolder;
  bool textureFolderChecked = false;
  bool textureFolderExists = false;
  bool grassTagAvailable = false;
  // The material-file exchange of the import; none when its allocation failed (mode 3 is then
  // never chosen).
  velmar_Owned<cMelangeMaterials> materials;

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

  // The files of the embedded images in the texture folder, for one import.
  //
  // Names: every texture record gets a name of its own, decided from the scene file alone, so a
  // re-import gives each image the same name and finds its earlier file: the safe form of the
  // last component of its path, or, when an earlier record claimed that name, a numbered variant
  // ("wood_2.jpg"). Names are compared ignoring letter case, since the folder may lie on a file
  // system that does: "Wood.jpg" and "wood.jpg" are two names for one file there.
  //
  // The folder: others may write there too. A regular file under exactly the texture's name is
  // taken as its image (an existing image is never rewritten). Anything else under the name (a
  // link, a pipe, a folder, a device), or an entry whose name differs only in letter case, is a
  // collision: the image then goes under the next numbered variant of its name that no other
  // record can have, so that no later import takes it for another texture.
  struct TextureFiles {
    bool assigned = false;
    std::vector<host::String> names;  // per texture record: its name from the file alone
    std::vector<host::String> files;  // per texture record: the file found or written, once known
    std::unordered_set<std::string> taken;                    // every name given out, letter case folded
    std::unordered_map<std::string, host::Int32> nextNumber;  // per folded name: its next numbered variant
    // The texture folder's entries, read once per folder (listed: they could be read).
    host::FileName listedFolder;
    bool listed = false;
    std::unordered_set<std::string> entries;
    std::unordered_map<std::string, host::Int32> foldedEntries;  // per folded name: how many entries have it
  };
  enum class TextureWrite { Written, Taken, Failed };
  enum class TextureName { Ours, Taken, Free };
  void AssignTextureNames();
  bool PlaceTexture(host::Int32 index);
  TextureName TextureNameState(const host::String& leaf);
  void ListTextureFolder();
  TextureWrite WriteTextureFile(const host::String& leaf, const unsigned char* bytes, host::Int64 count);

  // The material-file exchange: the files written and loaded back (false without the exchange),
  // whether a loaded file holds a material of the name, and a fresh copy of it.
  bool WriteMaterialFile();
  bool HasFileMaterial(const host::String& materialName);
  host::Material* FindFileMaterial(const host::String& materialName);

  std::vector<bool> materialDataFilled_;
  TextureFiles textureFiles_;
  // The scene's textures by path and by file name, letter case folded, each to the first texture
  // that has it: every shader with a texture and every light with a photometric file asks for one
  // by name, so a walk over the textures each time would cost their number times the askers'.
  struct TextureNames {
    const AcTexture* records = nullptr;  // the loader's records these were made from
    host::Int32 count = -1;
    std::unordered_map<std::string, host::Int32> byPath;
    std::unordered_map<std::string, host::Int32> byFileName;
  };
  const TextureNames& TexturesByName();
  TextureNames textureNames_;
  // The layers AssignLayer found or made, by name: an import assigns a layer to every object, so a
  // walk over the document's layers each time would cost layers times objects.
  std::unordered_map<std::string, host::LayerObject*> layersByName_;
  host::Document* layersDocument_ = nullptr;  // the document whose layers those are
  // The import document's materials by name: every polygon object asks for its shader's material.
  cMaterialIndex materials_;
  // The first child null or instance object of each name under the parents looked into: every
  // group null is looked up among its siblings, so a walk over them each time would cost their
  // number squared.
  cChildIndex children_;
};

// The name under which an image from the scene file is written into the texture folder: the last
// component of the given name, never a path, and never empty. What no file name may hold is
// mended where it stands: control characters and the characters Windows refuses become '_',
// trailing dots and spaces go, a device name gets a '_' after it ("Con.jpg" becomes "Con_.jpg"),
// a name longer than 250 bytes is cut before its suffix, and nothing left becomes "texture".
host::String SafeTextureLeafName(const host::String& name);

// The number-th variant of a texture file name: "_<number>" before its suffix ("wood.jpg", 2 gives
// "wood_2.jpg"), the name cut so that the variant stays within 250 bytes.
host::String NumberedTextureName(const host::String& name, host::Int32 number);
