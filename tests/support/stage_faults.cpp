/*
 * Keeps one fault code per import stage in a process-wide array and connects it to the driver
 * through gImportStageHook.
 */
#include "stage_faults.h"

#include <array>
#include <cstddef>

namespace {
std::array<host::Int32, static_cast<std::size_t>(eImportStage::Count)> gFaults{};
// Rejects negative values and Count itself, so the array is never indexed outside its bounds.
bool Valid(eImportStage stage) { return static_cast<int>(stage) >= 0 && stage < eImportStage::Count; }
}  // namespace

void SetStageFault(eImportStage stage, host::Int32 code) {
  if (!Valid(stage)) return;
  gFaults[static_cast<std::size_t>(stage)] = code;
  // The hook stays installed even when code is 0, until ClearStageFaults.
  gImportStageHook = &StageFault;
}

void ClearStageFaults() {
  gFaults.fill(0);
  gImportStageHook = nullptr;
}

host::Int32 StageFault(eImportStage stage) {
  return Valid(stage) ? gFaults[static_cast<std::size_t>(stage)] : 0;
}
