// Option values for tests of the presets and the settings tag, driven by the option table.
#pragma once
#include <string>

#include "import_c4d_Settings.h"
#include "import_c4d_SettingsTable.h"

namespace kelvo_test {

// Gives every option of the table a valid value other than its default.
void AlterEveryOption(cSettings& settings);
// The option's value as text ("true", "3", "2.5", "tex").
std::string OptionText(const cSettings& settings, const OptionDescriptor& option);
// One line per option of the table whose value differs between the two; empty when none does.
// With tagOnly, options that the settings tag does not keep are skipped.
std::string OptionDifferences(const cSettings& expected, const cSettings& actual, bool tagOnly = false);

}  // namespace kelvo_test
