#include "import_c4d_SettingsTable.h"

#include <cmath>
#include <type_traits>

namespace {

using host::Int32;

constexpr OptionDescriptor Flag(bool cSettings::*field, Int32 presetKey, Int32 tagKey, bool def,
                                bool tagInit = true) {
  return {field, presetKey, tagKey, 0, tagInit && tagKey != 0, def ? 1.0 : 0.0, nullptr, 0, 1, false};
}

constexpr OptionDescriptor Choice(Int32 cSettings::*field, Int32 presetKey, Int32 tagKey, Int32 entryBase, Int32 def,
                                  Int32 last) {
  return {field, presetKey, tagKey, entryBase, true, static_cast<double>(def), nullptr, 0, last, false};
}

constexpr OptionDescriptor Real(double cSettings::*field, Int32 presetKey, Int32 tagKey, double def,
                                bool positiveFinite = false) {
  return {field, presetKey, tagKey, 0, tagKey != 0, def, nullptr, 0, 0, positiveFinite};
}

constexpr OptionDescriptor Text(host::String cSettings::*field, Int32 presetKey, Int32 tagKey, const char* def,
                                bool tagInit) {
  return {field, presetKey, tagKey, 0, tagInit, 0.0, def, 0, 0, false};
}

constexpr OptionDescriptor File(host::FileName cSettings::*field, Int32 presetKey, Int32 tagKey, const char* def) {
  return {field, presetKey, tagKey, 0, true, 0.0, def, 0, 0, false};
}

constexpr bool kPositive = true;
constexpr bool kNoTagInit = false;

// In the order of the fields of cSettings.
const OptionDescriptor kOptions[] = {
    Real(&cSettings::scale, 12405, 30507, 1.0, kPositive),
    Flag(&cSettings::useUnits, 12407, 30509, false),
    Real(&cSettings::unitAmount, 12408, 30510, 1.0, kPositive),
    Choice(&cSettings::unitIndex, 12409, 30511, TAG_UNIT_BASE, 2, UNIT_INDEX_LAST),
    Flag(&cSettings::groupByMaterial, 12104, 30206, true),
    Flag(&cSettings::groupByStory, 12101, 30202, false),
    Flag(&cSettings::groupByClass, 12102, 30203, false),
    Flag(&cSettings::groupByLayer, 12103, 30204, true),
    Flag(&cSettings::groupByElement, 12110, 30209, false, kNoTagInit),
    Text(&cSettings::nameSeparator, 12112, 30211, "::", kNoTagInit),
    Flag(&cSettings::spaceAroundSeparator, 12113, 30212, true, kNoTagInit),
    Flag(&cSettings::instances, 12105, 30207, true),
    Flag(&cSettings::presetFlag12106, 12106, 0, false),
    Flag(&cSettings::lights, 12301, 30402, true),
    Flag(&cSettings::cameras, 12302, 30403, true),
    Flag(&cSettings::importMaterials, 12210, 0, true),
    Flag(&cSettings::assignMaterials, 12201, 30301, true),
    Flag(&cSettings::singleObject, 12203, 0, false),
    Choice(&cSettings::materialPlacement, 12107, 30208, TAG_PLACEMENT_BASE, 0, MATERIAL_PLACEMENT_LAST),
    Choice(&cSettings::textureProjection, 12206, 30302, TAG_PROJECTION_BASE, 6, TEXTURE_PROJECTION_LAST),
    Flag(&cSettings::colourTextures, 12204, 30303, true),
    File(&cSettings::textureFolder, 12205, 30304, "tex"),
    Flag(&cSettings::uvws, 12380, 30411, true),
    Real(&cSettings::textureScale, 12381, 30412, 1.0, kPositive),
    Flag(&cSettings::phongTag, 12370, 30407, true),
    Real(&cSettings::phongAngle, 12371, 30408, 0.5235987755982988),
    Flag(&cSettings::useCommand255, 12372, 0, true),
    Flag(&cSettings::fileNormals, 12303, 0, true),
    Flag(&cSettings::useCommand217, 12304, 30405, true),
    Flag(&cSettings::useCommand227, 12501, 30602, true),
    Flag(&cSettings::command227Opt2077, 12504, 30605, true),
    Flag(&cSettings::command227Opt2079, 12503, 30604, true),
    Real(&cSettings::command227Tolerance, 12505, 30606, 0.01),
    Flag(&cSettings::command227Opt2078, 12502, 30603, true),
    Flag(&cSettings::useCommand222, 12510, 30608, true),
    Flag(&cSettings::command222Opt2121, 12511, 30609, true),
    Flag(&cSettings::command222Opt2143, 12512, 30610, false),
    Real(&cSettings::command222Angle, 12513, 30611, 0.0017453292519943296),
    Flag(&cSettings::presetFlag12602, 12602, 0, true),
    Flag(&cSettings::undo, 12601, 30701, true),
    Flag(&cSettings::cleanAfterUpdate, 12606, 30708, false),
    Flag(&cSettings::sort, 12603, 30702, true),
    Flag(&cSettings::sortOnlyNew, 12604, 30703, true),
    Flag(&cSettings::moveToOrigin, 12605, 30704, false),
};

}  // namespace

std::span<const OptionDescriptor> OptionTable() { return kOptions; }

void SetOptionDefault(cSettings& settings, const OptionDescriptor& option) {
  std::visit(
      [&](auto member) {
        using T = std::remove_reference_t<decltype(settings.*member)>;
        if constexpr (std::is_same_v<T, bool>) {
          settings.*member = option.number != 0.0;
        } else if constexpr (std::is_same_v<T, Int32>) {
          settings.*member = static_cast<Int32>(option.number);
        } else if constexpr (std::is_same_v<T, double>) {
          settings.*member = option.number;
        } else if constexpr (std::is_same_v<T, host::String>) {
          settings.*member = host::String(option.text);
        } else {
          settings.*member = host::FileName(option.text);
        }
      },
      option.field);
}

void WriteOption(host::Container& data, Int32 key, Int32 entryBase, const cSettings& settings,
                 const OptionDescriptor& option) {
  std::visit(
      [&](auto member) {
        using T = std::remove_cvref_t<decltype(settings.*member)>;
        if constexpr (std::is_same_v<T, bool>) {
          data.SetBool(key, settings.*member);
        } else if constexpr (std::is_same_v<T, Int32>) {
          data.SetInt32(key, static_cast<Int32>(static_cast<host::Int64>(entryBase) + settings.*member));
        } else if constexpr (std::is_same_v<T, double>) {
          data.SetFloat(key, settings.*member);
        } else if constexpr (std::is_same_v<T, host::String>) {
          data.SetString(key, settings.*member);
        } else {
          data.SetFileName(key, settings.*member);
        }
      },
      option.field);
}

bool ReadOption(const host::Container& data, Int32 key, Int32 entryBase, cSettings& settings,
                const OptionDescriptor& option) {
  const host::Value* value = data.GetData(key);
  bool taken = false;
  if (value != nullptr) {
    std::visit(
        [&](auto member) {
          using T = std::remove_reference_t<decltype(settings.*member)>;
          const host::DA type = value->GetType();
          if constexpr (std::is_same_v<T, bool>) {
            if (type == host::DA::INT32) {
              settings.*member = value->GetBool();
              taken = true;
            }
          } else if constexpr (std::is_same_v<T, Int32>) {
            if (type == host::DA::INT32) {
              // Widened: a stored entry id far from the base must not overflow on the way back.
              const host::Int64 chosen = static_cast<host::Int64>(value->GetInt32()) - entryBase;
              if (chosen >= option.minValue && chosen <= option.maxValue) {
                settings.*member = static_cast<Int32>(chosen);
                taken = true;
              }
            }
          } else if constexpr (std::is_same_v<T, double>) {
            if (type == host::DA::FLOAT) {
              const double real = value->GetFloat();
              if (!option.positiveFinite || (std::isfinite(real) && real > 0.0)) {
                settings.*member = real;
                taken = true;
              }
            }
          } else if constexpr (std::is_same_v<T, host::String>) {
            if (type == host::DA::STRING) {
              settings.*member = value->GetString();
              taken = true;
            }
          } else {
            if (type == host::DA::FILENAME) {
              settings.*member = value->GetFileName();
              taken = true;
            }
          }
        },
        option.field);
  }
  if (!taken) SetOptionDefault(settings, option);
  return taken;
}
