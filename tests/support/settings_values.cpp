/*
 * Gives tests three views of the settings, all driven by the option table, where each option's
 * field is a member pointer held in a variant and dispatched on its type. AlterEveryOption writes
 * a non-default value into each field, OptionText renders a field as text, and OptionDifferences
 * compares two settings by those texts.
 */
#include "settings_values.h"

#include <sstream>
#include <type_traits>

namespace kelvo_test {

void AlterEveryOption(cSettings& settings) {
  for (const OptionDescriptor& option : OptionTable()) {
    std::visit(
        [&](auto member) {
          using T = std::remove_reference_t<decltype(settings.*member)>;
          if constexpr (std::is_same_v<T, bool>) {
            // Inverts the default: a default number of 0 gives true, any other gives false.
            settings.*member = option.number == 0.0;
          } else if constexpr (std::is_same_v<T, host::Int32>) {
            const auto def = static_cast<host::Int32>(option.number);
            // Steps one past the default and wraps to the minimum at the top: with default 2 and
            // maximum 3 the value is 3, and with default 3 it is minValue.
            settings.*member = def < option.maxValue ? def + 1 : option.minValue;
          } else if constexpr (std::is_same_v<T, double>) {
            // A default of 1.5 becomes 3.25, so even a default of 0 changes.
            settings.*member = option.number * 2.0 + 0.25;
          } else if constexpr (std::is_same_v<T, host::String>) {
            settings.*member = host::String(" - ");
          } else {
            settings.*member = host::FileName("maps/out");
          }
        },
        option.field);
  }
}

std::string OptionText(const cSettings& settings, const OptionDescriptor& option) {
  std::ostringstream text;
  // Seventeen significant digits make any two doubles that differ also print differently.
  text.precision(17);
  std::visit(
      [&](auto member) {
        using T = std::remove_cvref_t<decltype(settings.*member)>;
        if constexpr (std::is_same_v<T, bool>) {
          text << (settings.*member ? "true" : "false");
        } else if constexpr (std::is_same_v<T, host::String>) {
          text << '"' << (settings.*member).Utf8() << '"';
        } else if constexpr (std::is_same_v<T, host::FileName>) {
          text << '"' << (settings.*member).GetString().Utf8() << '"';
        } else {
          text << settings.*member;
        }
      },
      option.field);
  return text.str();
}

std::string OptionDifferences(const cSettings& expected, const cSettings& actual, bool tagOnly) {
  std::string lines;
  for (const OptionDescriptor& option : OptionTable()) {
    // A tagKey of 0 marks an option the settings tag does not keep.
    if (tagOnly && option.tagKey == 0) continue;
    const std::string want = OptionText(expected, option);
    const std::string got = OptionText(actual, option);
    if (want != got) {
      lines += "preset key " + std::to_string(option.presetKey) + ": expected " + want + ", got " + got + "\n";
    }
  }
  return lines;
}

}  // namespace kelvo_test
