// cDialog: the import options dialog. It shows the scene file's facts and units, edits every
// option of cSettings, chooses the import mode and the earlier import to update, and keeps the
// named option presets of the preset store.
#pragma once
#include <array>

#include "host/dialog.h"
#include "host/host.h"
#include "import_c4d_DlgHeader.h"

class cLoader;
class cSettings;

// At most this many earlier imports are offered for an update.
constexpr host::Int32 kMaxUpdateTargets = 500;

class cDialog : public cDlgHeader {
 public:
  // The normal mouse pointer while the dialog exists, busy again afterwards.
  cDialog(cSettings* importSettings, cLoader* sceneLoader);
  ~cDialog() override;
  cDialog(const cDialog&) = delete;
  cDialog& operator=(const cDialog&) = delete;

  bool BuildLayout() override;
  bool FillGadgets() override;
  bool OnGadget(host::Int32 id, const host::Container& message) override;

  void ShowSettings();
  void ReadSettings();
  void ComputeUnitScale();
  void ShowFileUnit();
  void ShowSceneUnit();
  void BuildPresetPopup();
  void SelectPreset(host::Int32 presetId);
  void KeepPresetChoice();
  void TakeTargetPreset();
  void ClearTargetList();
  void FindUpdateTargets(host::Object* first);

  cSettings* settings;  // not owned
  cLoader* loader;      // not owned
  host::FileName fileTitle;  // the scene file without its suffix
  host::SimpleListView targetList;
  host::BaseSelect targetSelection;
  host::Int32 targetCount = 0;
  std::array<host::Object*, kMaxUpdateTargets> targets{};  // not owned; row i is targets[i]
  host::Container presetModel;  // entry i describes entry i of the preset popup

 private:
  // The scene file's unit factor, 1.0 in place of one that is not a positive finite number.
  double UnitFactor() const { return unitFactor_; }
  // The model entry of the popup's current choice, nullptr when the choice is no preset.
  const host::Container* ChosenPreset() const;
  // Overwrite, rename and delete act on user presets only.
  void EnablePresetButtons(bool userPreset);
  void RebuildPresetPopup();
  void EnableMaterialGadgets();
  void EnableCleanAfterUpdate();
  void ApplyCommand222Rules();
  void ApplyCommand227Rules();
  void ApplyUnitRules();
  void Confirm();
  void NewPreset();
  void RenamePreset();
  void DeletePreset();
  void OverwritePreset();

  double unitFactor_ = 1.0;
};
