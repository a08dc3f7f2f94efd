#include "import_c4d_OpenHelp.h"

#include "import_c4d_Plugin.h"
#include "kelvo_symbols.h"

bool cOpenHelp::Run(host::Document* /*doc*/) {
  // Beside the module, not among the resources: the manual is for the user to find in the
  // plug-in's folder too.
  const host::FileName manual = GetPluginFile(kManualFile);
  // The manual is handed to the system only when it is there and readable; what the system then
  // does with it is not ours to check.
  host::File* file = host::File::Alloc();
  if (file != nullptr && file->Open(manual, host::FILEOPEN::READ, host::BYTEORDER::V_INTEL)) {
    host::ExecuteFile(manual);
  } else {
    host::MessageDialog(host::GetResString(IDS_NOMANUAL), host::GEMB::OK | host::GEMB::ICONEXCLAMATION);
  }
  host::File::Free(file);
  return true;
}
