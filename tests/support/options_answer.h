// Runs of the import driver with chosen options: the options dialog is answered as a user would
// to end up with them.
#pragma once
#include "host/testing.h"
#include "import_c4d_Settings.h"

namespace kelvo_test {

// Makes the next options dialog confirm the options of wanted: they are stored as the last used
// preset (which the dialog starts from), and the queued answer picks wanted's import mode (in
// update mode the row named as wanted's import root), then chooses that preset again (a chosen
// target's own options would replace it) and presses OK.
void AnswerOptionsDialog(cSettings& wanted);

}  // namespace kelvo_test
