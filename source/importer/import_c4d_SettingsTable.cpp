/*
 * Builds the one table of import options, a descriptor for each option field of cSettings, and the
 * three visitors that reset, write and read a field through its descriptor. Small constexpr
 * builders fill a descriptor for each kind of field, so each row names only the field, its keys,
 * its default and its limits. Each visitor picks its branch at compile time from the
 * member-pointer type held in the variant, so the field's type alone decides which container call
 * and which checks apply. Reads fall back to the default option by option, so a container that is
 * partly stored or holds values of the wrong type still yields a full set of options.
 */
#include "import_c4d_SettingsTable.h"

#include <cmath>
#include <type_traits>

namespace {

using host::Int32;

constexpr OptionDescriptor Flag(bool cSettings::*field, Int32 presetKey, Int32 tagKey, bool def,
                                bool tagInit = true) {
  // A flag without a tag parameter (tagKey 0) is never initialised in the tag, whatever tagInit
  // says; the default is stored as 1.0 or 0.0, and the range of 0 to 1 is not read for flags.
  return {field, presetKey, tagKey, 0, tagInit && tagKey != 0, def ? 1.0 : 0.0, nullptr, 0, 1, false};
}

constexpr OptionDescriptor Choice(Int32 cSettings::*field, Int32 presetKey, Int32 tagKey, Int32 entryBase, Int32 def,
                                  Int32 last) {
  // A drop-down always initialises in the tag, and its valid values run from 0 to last; for
  // example, unitIndex takes 0 to UNIT_INDEX_LAST (9) and defaults to 2.
  return {field, presetKey, tagKey, entryBase, true, static_cast<double>(def), nullptr, 0, last, false};
}

constexpr OptionDescriptor Real(double cSettings::*field, Int32 presetKey, Int32 tagKey, double def,
                                bool positiveFinite = false) {
  // The range fields stay 0 and are not read for reals; only positiveFinite limits what ReadOption
  // takes.
  return {field, presetKey, tagKey, 0, tagKey != 0, def, nullptr, 0, 0, positiveFinite};
}

constexpr OptionDescriptor Text(host::String cSettings::*field, Int32 presetKey, Int32 tagKey, const char* def,
                                bool tagInit) {
  // The default text is kept as a pointer and becomes a host::String each time SetOptionDefault
  // runs.
  return {field, presetKey, tagKey, 0, tagInit, 0.0, def, 0, 0, false};
}

constexpr OptionDescriptor File(host::FileName cSettings::*field, Int32 presetKey, Int32 tagKey, const char* def) {
  return {field, presetKey, tagKey, 0, true, 0.0, def, 0, 0, false};
}

// These constants name the builders' trailing flags, so each table row shows what it sets.
constexpr bool kPositive = true;
constexpr bool kNoTagInit = false;

// In the order of the fields of cSettings.
const OptionDescriptor kOptions[] = {
    Real(&cSettings::scale, 12405, KELVOTAG_SCALE, 1.0, kPositive),
    Flag(&cSettings::useUnits, 12407, KELVOTAG_USEUNITS, false),
    Real(&cSettings::unitAmount, 12408, KELVOTAG_UNITAMOUNT, 1.0, kPositive),
    Choice(&cSettings::unitIndex, 12409, KELVOTAG_UNITINDEX, KELVOTAG_UNITINDEX_KM, 2, UNIT_INDEX_LAST),
    Flag(&cSettings::groupByMaterial, 12104, KELVOTAG_GROUPBYMATERIAL, true),
    Flag(&cSettings::groupByStory, 12101, KELVOTAG_GROUPBYSTORY, false),
    Flag(&cSettings::groupByClass, 12102, KELVOTAG_GROUPBYCLASS, false),
    Flag(&cSettings::groupByLayer, 12103, KELVOTAG_GROUPBYLAYER, true),
    Flag(&cSettings::groupByElement, 12110, KELVOTAG_GROUPBYELEMENT, false, kNoTagInit),
    Text(&cSettings::nameSeparator, 12112, KELVOTAG_NAMESEPARATOR, "::", kNoTagInit),
    Flag(&cSettings::spaceAroundSeparator, 12113, KELVOTAG_SPACEAROUNDSEPARATOR, true, kNoTagInit),
    Flag(&cSettings::instances, 12105, KELVOTAG_INSTANCES, true),
    Flag(&cSettings::presetFlag12106, 12106, 0, false),
    Flag(&cSettings::lights, 12301, KELVOTAG_LIGHTS, true),
    Flag(&cSettings::cameras, 12302, KELVOTAG_CAMERAS, true),
    Flag(&cSettings::importMaterials, 12210, 0, true),
    Flag(&cSettings::assignMaterials, 12201, KELVOTAG_ASSIGNMATERIALS, true),
    Flag(&cSettings::singleObject, 12203, 0, false),
    Choice(&cSettings::materialPlacement, 12107, KELVOTAG_MATERIALPLACEMENT, KELVOTAG_MATERIALPLACEMENT_GROUPS,
           MaterialPlacement::kOnMaterialGroups, MATERIAL_PLACEMENT_LAST),
    Choice(&cSettings::textureProjection, 12206, KELVOTAG_TEXTUREPROJECTION, KELVOTAG_TEXTUREPROJECTION_SPHERICAL, 6,
           TEXTURE_PROJECTION_LAST),
    Flag(&cSettings::colourTextures, 12204, KELVOTAG_COLOURTEXTURES, true),
    File(&cSettings::textureFolder, 12205, KELVOTAG_TEXTUREFOLDER, "tex"),
    Flag(&cSettings::uvws, 12380, KELVOTAG_UVWS, true),
    Real(&cSettings::textureScale, 12381, KELVOTAG_TEXTURESCALE, 1.0, kPositive),
    Flag(&cSettings::phongTag, 12370, KELVOTAG_PHONGTAG, true),
    Real(&cSettings::phongAngle, 12371, KELVOTAG_PHONGANGLE, 0.5235987755982988),
    Flag(&cSettings::useCommand255, 12372, 0, true),
    Flag(&cSettings::fileNormals, 12303, 0, true),
    Flag(&cSettings::useCommand217, 12304, KELVOTAG_USECOMMAND217, true),
    Flag(&cSettings::useCommand227, 12501, KELVOTAG_USECOMMAND227, true),
    Flag(&cSettings::command227Opt2077, 12504, KELVOTAG_COMMAND227OPT2077, true),
    Flag(&cSettings::command227Opt2079, 12503, KELVOTAG_COMMAND227OPT2079, true),
    Real(&cSettings::command227Tolerance, 12505, KELVOTAG_COMMAND227TOLERANCE, 0.01),
    Flag(&cSettings::command227Opt2078, 12502, KELVOTAG_COMMAND227OPT2078, true),
    Flag(&cSettings::useCommand222, 12510, KELVOTAG_USECOMMAND222, true),
    Flag(&cSettings::command222Opt2121, 12511, KELVOTAG_COMMAND222OPT2121, true),
    Flag(&cSettings::command222Opt2143, 12512, KELVOTAG_COMMAND222OPT2143, false),
    Real(&cSettings::command222Angle, 12513, KELVOTAG_COMMAND222ANGLE, 0.0017453292519943296),
    Flag(&cSettings::presetFlag12602, 12602, 0, true),
    Flag(&cSettings::undo, 12601, KELVOTAG_UNDO, true),
    Flag(&cSettings::cleanAfterUpdate, 12606, KELVOTAG_CLEANAFTERUPDATE, false),
    Flag(&cSettings::sort, 12603, KELVOTAG_SORT, true),
    Flag(&cSettings::sortOnlyNew, 12604, KELVOTAG_SORTONLYNEW, true),
    Flag(&cSettings::moveToOrigin, 12605, KELVOTAG_MOVETOORIGIN, false),
};

}  // namespace

// The span covers the whole fixed array, so each loop over OptionTable visits every option once,
// in array order.
std::span<const OptionDescriptor> OptionTable() { return kOptions; }

void SetOptionDefault(cSettings& settings, const OptionDescriptor& option) {
  std::visit(
      [&](auto member) {
        using T = std::remove_reference_t<decltype(settings.*member)>;
        if constexpr (std::is_same_v<T, bool>) {
          // Any nonzero number gives true.
          settings.*member = option.number != 0.0;
        } else if constexpr (std::is_same_v<T, Int32>) {
          // Whole-number defaults are whole doubles, so the cast keeps them exactly; for example,
          // 2.0 becomes 2.
          settings.*member = static_cast<Int32>(option.number);
        } else if constexpr (std::is_same_v<T, double>) {
          settings.*member = option.number;
        } else if constexpr (std::is_same_v<T, host::String>) {
          settings.*member = host::String(option.text);
        } else {
          // Only the host::FileName member, the variant's fifth kind, reaches this branch.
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
          // The sum is worked out in Int64 before narrowing. With entryBase 0, as SavePreset
          // passes, the value is written unchanged; with a drop-down's base, the written id is
          // base plus value.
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
  // A null value leaves taken false, so the field falls to its default below.
  if (value != nullptr) {
    std::visit(
        [&](auto member) {
          using T = std::remove_reference_t<decltype(settings.*member)>;
          const host::DA type = value->GetType();
          // A field is taken only when the stored type matches its kind; a flag is read only from
          // an INT32 value.
          if constexpr (std::is_same_v<T, bool>) {
            if (type == host::DA::INT32) {
              settings.*member = value->GetBool();
              taken = true;
            }
          } else if constexpr (std::is_same_v<T, Int32>) {
            if (type == host::DA::INT32) {
              // Widened: a stored entry id far from the base must not overflow on the way back.
              const host::Int64 chosen = static_cast<host::Int64>(value->GetInt32()) - entryBase;
              // With entryBase 0, a stored 12 for unitIndex gives 12, which is outside 0 to 9, so
              // the default 2 is set instead.
              if (chosen >= option.minValue && chosen <= option.maxValue) {
                settings.*member = static_cast<Int32>(chosen);
                taken = true;
              }
            }
          } else if constexpr (std::is_same_v<T, double>) {
            if (type == host::DA::FLOAT) {
              const double real = value->GetFloat();
              // A positive-finite real rejects 0, negatives, infinities and NaN, so a stored scale
              // of 0.0 gives the default 1.0; other reals such as phongAngle take any float.
              if (!option.positiveFinite || (std::isfinite(real) && real > 0.0)) {
                settings.*member = real;
                taken = true;
              }
            }
          } else if constexpr (std::is_same_v<T, host::String>) {
            if (type == host::DA::STRING) {
              // Strings have no further check, so an empty stored string is taken as it is.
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
  // A value that is not taken resets the field to its default instead of keeping what it held, so
  // after a read the field always holds either the stored value or the default.
  if (!taken) SetOptionDefault(settings, option);
  // LoadPreset does not look at this answer.
  return taken;
}
