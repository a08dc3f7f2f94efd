/*
 * Holds the one stage hook that the import driver consults; it starts empty.
 */
#include "import_c4d_StageFault.h"

ImportStageHook gImportStageHook = nullptr;
