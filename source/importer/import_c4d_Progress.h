// Cancel poll and status-bar progress for the import's long loops.
#pragma once
#include "host/types.h"

// True when the user pressed the cancel key and confirmed stopping.
bool UserCancelled();
// Shows done/total as a percentage in the status bar; a total of 0 or less shows nothing.
void ShowProgress(host::Int32 done, host::Int32 total);
