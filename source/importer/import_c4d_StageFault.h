// The import driver's stages and the hook that the driver asks before running each one. The
// plug-in never sets the hook; the tests' stage faults (tests/support/stage_faults.h) install one
// so that a stage answers a result code instead of running, and tests reach every failure path of
// the driver.
#pragma once
#include "host/types.h"

enum class eImportStage : int {
  ReadInfo,
  ReadScene,
  BuildLibraryObjects,
  BuildInstanceGroups,
  Prepare,
  BuildElementPolygons,
  BuildShaderPolygons,
  BuildStoryShaderCounts,
  BuildClassShaderCounts,
  CreateObjects,
  CreateInstances,
  CreateCameras,
  CreateLights,
  Optimize,
  SortTree,
  Count
};

// The code the stage is to answer instead of running, 0 to let it run.
using ImportStageHook = host::Int32 (*)(eImportStage stage);
// nullptr (every stage runs) unless a test has installed a hook.
extern ImportStageHook gImportStageHook;
