// Fuzzes the scene-file reader the way the import driver runs it: the file test on the first
// 64 bytes, ReadInfo, then ReadScene, and the release of everything read.
// The host file reads only real files, so each input goes through a file of this process.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "host/file.h"
#include "host/testing.h"
#include "import_c4d_Loader.h"
#include "import_c4d_Settings.h"

namespace {

std::string& InputPath() {
  static std::string path = "/tmp/loader_fuzz_" + std::to_string(getpid()) + ".KELVO";
  return path;
}

bool WriteInput(const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(InputPath().c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  host::test::Reset();
  std::atexit([] { std::remove(InputPath().c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!WriteInput(data, size)) return 0;
  host::test::Reset();  // drops the console lines and status calls of the previous input

  const host::FileName name(InputPath().c_str());
  host::File* file = host::File::Alloc();
  if (file == nullptr) return 0;
  if (file->Open(name, host::FILEOPEN::READ, host::BYTEORDER::LITTLE)) {
    unsigned char first[64] = {};
    file->ReadBytes(first, sizeof first, true);
    if (cLoader::IsSceneFile(name, first, sizeof first)) {
      cSettings settings;
      settings.sceneFile = name;
      cLoader loader(file, settings);
      if (loader.ReadInfo() == 0) loader.ReadScene();
    }
  }
  host::File::Free(file);
  return 0;
}
