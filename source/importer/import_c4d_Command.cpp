/*
 * Registers the importer's two commands and the icons of its instance dialog, and runs an import
 * for either command. Both commands go through RunImport, which runs a stack-held cController and
 * shows any nonzero result as a warning. The visible command passes an empty file name, so the
 * controller asks for a file, while the hidden one takes the file handed over in the world plugin
 * data and skips that dialog.
 */
#include "import_c4d_Command.h"

#include <new>

#include "import_c4d_Controller.h"
#include "import_c4d_Direct.h"
#include "import_c4d_Ids.h"
#include "velmar_Console.h"

namespace {

constexpr CommandRow kVisibleRow{ID_LOADER_COMMAND, RES_STRING(IDS_IMPORTNAME), RES_STRING(IDS_STATUSCLICK),
                                 "Kelvo_window.tif"};
// The hidden command has no icon and reuses the visible command's name and help.
constexpr CommandRow kHiddenRow{ID_LOADER_HIDDEN, RES_STRING(IDS_IMPORTNAME), RES_STRING(IDS_STATUSCLICK), nullptr};
constexpr host::Int32 kTypeIconSize = 16;

// The bitmap holds two icon cells side by side.
bool RegisterTypeIcons() {
  const cResBitmap types("Kelvo_type.tif");
  if (types.Get() == nullptr) {
    ConsolePrint("Kelvo failed to load image: %s", "Kelvo_type.tif");
    return false;
  }
  // Cells are cut from the bitmap left to right: x 0 for the first icon, x 16 for the second, each
  // 16 by 16.
  host::RegisterIcon(ID_ICON_TYPE_0, types.Get(), 0, 0, kTypeIconSize, kTypeIconSize, host::ICONFLAG::COPY);
  host::RegisterIcon(ID_ICON_TYPE_1, types.Get(), kTypeIconSize, 0, kTypeIconSize, kTypeIconSize,
                     host::ICONFLAG::COPY);
  return true;
}

// The part both commands share: a controller on the stack runs the import, a failure is shown,
// and the controller is released whatever happened.
bool RunImport(host::Document* doc, bool fromHidden, const host::FileName& fileName) {
  host::StopBackgroundThreads(/*editor=*/true, /*render=*/true, /*other=*/true);
  cController controller;
  const host::Int32 code = controller.Run(doc, fromHidden, fileName);
  // Release then frees the members, resets the mouse pointer and clears the status bar, whether or
  // not the import failed.
  if (code != 0) controller.ShowError(code);
  controller.Release();
  return code == 0;
}

}  // namespace

bool cCommandPluginKELVO::Run(host::Document* doc) {
  ConsoleBlock(host::String("File Opened from Plugins Menu"));
  return RunImport(doc, /*fromHidden=*/false, host::FileName());
}

bool cCommandPluginHideKELVO::Run(host::Document* doc) {
  const host::Container* handOver = host::GetWorldPluginData(ID_LOADER_DIRECT);
  // Without handed-over data the name stays empty, so opening it fails and the run returns a file
  // error.
  const host::FileName fileName =
      handOver != nullptr ? handOver->GetFileName(HANDOVER_FILE) : host::FileName();
  return RunImport(doc, /*fromHidden=*/true, fileName);
}

bool RegisterLoaderCommand() {
  if (!RegisterTypeIcons()) return false;
  host::String name;
  host::String help;
  // The strings are loaded once and serve both rows.
  if (!LoadCommandStrings(kVisibleRow, name, help)) return false;
  if (!RegisterCommand(kVisibleRow, name, help, new (std::nothrow) cCommandPluginKELVO())) return false;
  return RegisterCommand(kHiddenRow, name, help, new (std::nothrow) cCommandPluginHideKELVO());
}
