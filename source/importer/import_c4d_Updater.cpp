#include "import_c4d_Updater.h"

#include "import_c4d_Ids.h"

void cUpdater::Setup() {}

bool cUpdater::Run() { return true; }

void cUpdater::Release() {}

bool cCommandUpdater::Run(host::Document* /*doc*/) { return true; }

bool RegisterUpdater() {
  constexpr CommandRow row{ID_UPDATER, RES_STRING(IDS_UPDATERNAME), RES_STRING(IDS_UPDATERSTATUS), "Kelvo_update.tif"};
  return RegisterCommandRow<cCommandUpdater>(row);
}
