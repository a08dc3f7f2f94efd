// Stage faults of the import driver: a stage can be made to answer a result code instead of
// running, so that tests reach every failure path of the driver. They live with the tests only:
// setting one installs the driver's stage hook, and the shipped plug-in never holds them.
#pragma once
#include "host/types.h"
#include "import_c4d_StageFault.h"

// The stage answers code (0 lets it run again).
void SetStageFault(eImportStage stage, host::Int32 code);
// Every stage runs again, and the driver's hook is taken out.
void ClearStageFaults();
// The code the stage is to answer, 0 when it runs.
host::Int32 StageFault(eImportStage stage);
