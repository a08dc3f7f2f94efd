// The one table of the import options: for each option its field in cSettings, its key in a
// preset, its parameter in the settings tag, its default and the values it may take. Presets
// and the settings tag both read and write the options through it.
#pragma once
#include <span>
#include <variant>

#include "host/host.h"
#include "import_c4d_Settings.h"
#include "kelvo_symbols.h"

using OptionField = std::variant<bool cSettings::*, host::Int32 cSettings::*, double cSettings::*,
                                 host::String cSettings::*, host::FileName cSettings::*>;

struct OptionDescriptor {
  OptionField field;
  host::Int32 presetKey;  // key in a preset sub-container
  host::Int32 tagKey;     // parameter of the settings tag; 0 when the tag does not keep the option
  // Drop-down in the tag: the tag holds the id of the chosen entry, entryBase + value; 0 otherwise.
  host::Int32 tagEntryBase;
  bool tagInit;  // the tag's parameter initialisation sets the default
  // The default: flags and whole numbers use number, texts and file names use text.
  double number;
  const char* text;
  // Whole numbers: the valid values. Reals: whether the value must be a positive finite number.
  host::Int32 minValue;
  host::Int32 maxValue;
  bool positiveFinite;
};

// Valid values of the options that are an index into a list.
constexpr host::Int32 UNIT_INDEX_LAST = 9;           // ten unit names
constexpr host::Int32 MATERIAL_PLACEMENT_LAST = MaterialPlacement::kOnPolygonObjects;
constexpr host::Int32 TEXTURE_PROJECTION_LAST = 8;   // the nine projections of the host's texture tag

// The settings tag's drop-downs hold the entry of value 0 plus the value: one entry per value, and
// the unit names of the strings in the same order.
static_assert(KELVOTAG_UNITINDEX_IN - KELVOTAG_UNITINDEX_KM == UNIT_INDEX_LAST);
static_assert(IDS_UNIT_IN - IDS_UNIT_KM == UNIT_INDEX_LAST);
static_assert(KELVOTAG_MATERIALPLACEMENT_POLYGONS - KELVOTAG_MATERIALPLACEMENT_GROUPS == MATERIAL_PLACEMENT_LAST);
static_assert(KELVOTAG_TEXTUREPROJECTION_CAMERA - KELVOTAG_TEXTUREPROJECTION_SPHERICAL == TEXTURE_PROJECTION_LAST);

std::span<const OptionDescriptor> OptionTable();

// Sets the option to its default.
void SetOptionDefault(cSettings& settings, const OptionDescriptor& option);
// Writes the option under key; a drop-down entry base is added to whole numbers.
void WriteOption(host::Container& data, host::Int32 key, host::Int32 entryBase, const cSettings& settings,
                 const OptionDescriptor& option);
// Reads the option from key; a missing key, a value of another type or a value outside the
// option's valid values gives the default. Answers whether the stored value was taken.
bool ReadOption(const host::Container& data, host::Int32 key, host::Int32 entryBase, cSettings& settings,
                const OptionDescriptor& option);
