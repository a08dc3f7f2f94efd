// cMelangeMaterials: the material-file exchange. The sibling material library writes a scene file
// of the host that holds one material per shader of the scene file (named by the shader's decimal
// index, "<index>_grass" for a grass variant); it is loaded back as a hidden materials-only
// document, and the import takes fresh copies of its materials by name.
#pragma once
#include <vector>

#include "host/host.h"
#include "import_c4d_MaterialIndex.h"
#include "velmar_Vector.h"

class cLoader;
class cSettings;

// The folder inside the host's per-user folder that takes the material files.
constexpr const char* MELANGE_TEMP_FOLDER = "KelvoTempFolder";

// One material file.
struct MelangeFile {
  host::Int32 version = 0;  // the library version that writes it
  host::String suffix;      // "_v<version>"
  host::String stem;        // the file's name without folder and suffix
  host::FileName file;      // the full path
  bool written = false;     // the library reported success
  host::Document* document = nullptr;  // owned: the file loaded back, or none
};

class cMelangeMaterials {
 public:
  cMelangeMaterials(cLoader* sceneLoader, cSettings* importSettings);
  ~cMelangeMaterials();  // frees what Free has not
  cMelangeMaterials(const cMelangeMaterials&) = delete;
  cMelangeMaterials& operator=(const cMelangeMaterials&) = delete;

  // Has the library write every material file; true when at least one was written.
  bool Write();
  // Loads the written files; true when at least one was loaded.
  bool Load();
  // A new copy of the material of that name (exact), inserted nowhere; nullptr (with a warning
  // line) when no loaded file holds one.
  host::Material* FindMaterial(const host::String& name);
  // Whether a loaded file holds a material of that name; copies and logs nothing.
  bool HasMaterial(const host::String& name) const;
  void Free();

  // The material file's name without folder and suffix: the scene file's name without its
  // suffix, "_Kelvo_", the resource text IDS_MATERIALFILE and "_v<version>".
  static host::String MaterialFileStem(const host::FileName& sceneFile, host::Int32 version);
  // The material file of the version for the scene file, inside folder, with the suffix "c4d".
  static host::FileName MaterialFileName(const host::FileName& folder, const host::FileName& sceneFile,
                                         host::Int32 version);

  cSettings* settings;
  cLoader* loader;
  host::Int32 fileCount = 0;  // the entries; the loops run over the vector's own count
  velmar_Vector<MelangeFile> files;

 private:
  host::Material* Search(const host::String& name) const;

  // A loaded file's materials by name (the import looks up one material per shader), per entry
  // of files.
  mutable std::vector<cMaterialIndex> indexes_;
  cMaterialIndex& IndexOf(host::Int32 i) const;
};
