/*
 * Fills one queued dialog answer from wanted. The preset is saved first, so the dialog opens on
 * it, and the answer picks the import mode and the preset before pressing OK.
 */
#include "options_answer.h"

#include "host/host.h"
#include "kelvo_symbols.h"

namespace kelvo_test {

void AnswerOptionsDialog(cSettings& wanted) {
  wanted.SavePreset(PRESET_LAST_USED, true, host::GetResString(IDS_PRESET_LASTUSED));
  host::test::DialogAnswer answer;
  if (wanted.importMode == ImportMode::kNewDocument) {
    answer.values.emplace_back(IDC_MODE_NEWDOC, host::Value(true));
  } else if (wanted.importMode == ImportMode::kCurrentDocument) {
    answer.values.emplace_back(IDC_MODE_CURRENTDOC, host::Value(true));
  } else {
    answer.values.emplace_back(IDC_MODE_UPDATE, host::Value(true));
    // A target value is queued only in update mode, and only when wanted has an import root.
    if (wanted.importRoot != nullptr) answer.values.emplace_back(IDC_TARGETS, host::Value(wanted.importRoot->GetName()));
  }
  answer.values.emplace_back(IDC_PRESET, host::Value(host::GetResString(IDS_PRESET_LASTUSED)));
  answer.button = host::DIALOG_OK;
  host::test::QueueDialogAnswer(answer);
}

}  // namespace kelvo_test
