// The unit scale of a document: how long one unit of the document is, and in which unit.
#pragma once
#include <memory>

#include "host/container.h"
#include "host/types.h"

namespace host {

// The custom data type of the value, and the host library that reads it.
constexpr Int32 CUSTOMDATATYPE_UNITSCALE = 200000275;
constexpr Int32 CUSTOMDATALIBRARY_UNITSCALE = 200000274;

// Units of the unit scale.
constexpr Int32 DOCUMENT_UNIT_KM = 1;
constexpr Int32 DOCUMENT_UNIT_M = 2;
constexpr Int32 DOCUMENT_UNIT_CM = 3;
constexpr Int32 DOCUMENT_UNIT_MM = 4;

class UnitScaleData : public CustomData {
 public:
  UnitScaleData(double scale, Int32 unit) : scale_(scale), unit_(unit) {}
  Int32 GetType() const override { return CUSTOMDATATYPE_UNITSCALE; }
  std::unique_ptr<CustomData> Clone() const override { return std::make_unique<UnitScaleData>(*this); }

 private:
  friend bool GetUnitScale(const CustomData* data, double& scale, Int32& unit);
  double scale_;
  Int32 unit_;
};

// The host library's read of a unit-scale value: false (scale and unit untouched) when data is
// none or of another type.
bool GetUnitScale(const CustomData* data, double& scale, Int32& unit);

}  // namespace host
