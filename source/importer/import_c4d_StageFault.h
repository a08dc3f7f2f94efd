// A test hook of the import driver: a stage can be made to answer a result code instead of
// running, so that tests reach every failure path of the driver. Nothing sets it outside tests.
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

// The stage answers code (0 lets it run again).
void SetStageFault(eImportStage stage, host::Int32 code);
void ClearStageFaults();
// The code the stage is to answer, 0 when it runs.
host::Int32 StageFault(eImportStage stage);
