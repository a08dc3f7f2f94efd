// cMelangeDll, the part that is the same on every platform: the call that writes the material file.
#include <string>

#include "import_c4d_Loader.h"
#include "import_c4d_MelangeDll.h"
#include "import_c4d_Settings.h"
#include "velmar_Console.h"

bool cMelangeDll::CallCreate(MelangeCreateFn create, const host::FileName& file, double unitScale,
                             host::Int32 unit) const {
  const std::string path = file.GetString().Utf8();
  const std::string textures = settings != nullptr ? settings->textureFolder.GetString().Utf8() : std::string();
  // The number of blocks that were read, which the block array holds; never the count block's number.
  const void* blocks = loader != nullptr ? static_cast<const void*>(loader->paramBlocks.get()) : nullptr;
  const long count = loader != nullptr && blocks != nullptr ? loader->shaderC4DRead : 0;
  const double fileScale = settings != nullptr ? settings->fileScale : 1.0;
  if (create(path.c_str(), textures.c_str(), blocks, count, fileScale, unitScale, static_cast<long>(unit)) == 0) {
    ConsolePrint("Kelvo failed to Create Melange Materials");
    return false;
  }
  return true;
}
