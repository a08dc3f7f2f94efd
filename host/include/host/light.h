// Lights (object type Olight) and the host's gradient data (gradient library 1000480), which a
// light's parameters hold as values of the data type CUSTOMDATATYPE_GRADIENT.
#pragma once
#include <memory>
#include <vector>

#include "host/container.h"
#include "host/types.h"

namespace host {

// The parameters every new light has (test::SetLightDefaults changes them): its type and whether
// it takes its light from a photometric file, both int32 0.
constexpr Int32 LIGHT_TYPE = 90002;
constexpr Int32 LIGHT_PHOTOMETRIC_USE = 90042;
// The photometric file a light takes its light from (a file name).
constexpr Int32 LIGHT_PHOTOMETRIC_FILE = 90036;
// The parameters that a light built from a plain record of a scene file takes from it, named as
// the mapping tables name them (all but LIGHT_ASPECT, which they do not list).
constexpr Int32 LIGHT_COLOUR = 90000;
constexpr Int32 LIGHT_BRIGHTNESS = 90001;
constexpr Int32 LIGHT_SHADOW_TYPE = 90003;
constexpr Int32 LIGHT_INNER_ANGLE = 90010;
constexpr Int32 LIGHT_OUTER_ANGLE = 90011;
constexpr Int32 LIGHT_ASPECT = 90012;
constexpr Int32 LIGHT_USE_INNER = 90018;
constexpr Int32 LIGHT_USE_FALLOFF = 70001;
constexpr Int32 LIGHT_FALLOFF = 70004;
constexpr Int32 LIGHT_INNER_DISTANCE = 70009;
constexpr Int32 LIGHT_OUTER_DISTANCE = 70027;
// Light types (values of LIGHT_TYPE).
constexpr Int32 LIGHT_TYPE_OMNI = 0;
constexpr Int32 LIGHT_TYPE_SPOT = 1;
constexpr Int32 LIGHT_TYPE_PARALLEL = 4;
constexpr Int32 LIGHT_TYPE_PHOTOMETRIC = 9;

// The gradient library and the data type of a value that holds a gradient.
constexpr Int32 GRADIENT_LIBRARY = 1000480;
constexpr Int32 CUSTOMDATATYPE_GRADIENT = 1000481;

// One knot of a gradient; a default knot is white, of intensity 1, at position 0, bias 0.5,
// index 0 and interpolation 2.
struct GradientKnot {
  Vector col{1.0, 1.0, 1.0};
  double brightness = 1.0;
  double pos = 0.0;
  double bias = 0.5;
  Int32 index = 0;
  Int32 interpolation = 2;
  friend bool operator==(const GradientKnot&, const GradientKnot&) = default;
};

// Gradient data: knots in the order they were inserted, parameters by id, and an alpha gradient
// made on first request. A value made from a gradient holds a deep copy of it (alpha included).
// Gradients live in the host's allocator; copies that fail to get memory throw std::bad_alloc,
// as every other copy of a value does.
class Gradient : public CustomData {
 public:
  static Gradient* Alloc();  // nullptr when memory fails
  static void Free(Gradient*& gradient);
  ~Gradient() override;
  Gradient& operator=(const Gradient&) = delete;

  static void* operator new(std::size_t size);
  static void operator delete(void* block);

  Int32 GetType() const override { return CUSTOMDATATYPE_GRADIENT; }
  std::unique_ptr<CustomData> Clone() const override;

  // Appends a knot; false when memory fails.
  bool InsertKnot(const GradientKnot& knot);
  Int32 GetKnotCount() const { return static_cast<Int32>(knots_.size()); }
  // The knot at index; a default knot outside the list.
  GradientKnot GetKnot(Int32 index) const;

  // Gradient parameters by id (any value; set replaces).
  void SetData(Int32 id, const Value& value) { params_.SetData(id, value); }
  const Container& GetParameters() const { return params_; }

  // The alpha gradient, made on the first request; nullptr when memory fails, and for an alpha
  // gradient itself (it has none).
  Gradient* GetAlphaGradient();
  // The alpha gradient when one has been made, else nullptr; makes none.
  const Gradient* PeekAlphaGradient() const { return alpha_.get(); }
  bool IsAlpha() const { return isAlpha_; }

 private:
  Gradient() = default;
  Gradient(const Gradient& other);

  std::vector<GradientKnot> knots_;
  Container params_;
  std::unique_ptr<Gradient> alpha_;
  bool isAlpha_ = false;
};

// The gradient a value holds; nullptr when it holds none.
const Gradient* GetGradient(const Value& value);

}  // namespace host
