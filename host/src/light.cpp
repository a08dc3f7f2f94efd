/*
 * Keeps the parameters a new light starts with, type and photometric use both 0, which a test may
 * replace and the internal reset restores. Gradients are allocated through MemAlloc, deep-copied
 * together with their alpha gradient, and read out of values that hold gradient custom data.
 */
#include "host/light.h"

#include <new>

#include "host/document.h"
#include "host/memory.h"
#include "host/testing.h"
#include "internal.h"

namespace host {
namespace {

Container DefaultLightParameters() {
  Container c;
  c.SetInt32(LIGHT_TYPE, 0);
  c.SetInt32(LIGHT_PHOTOMETRIC_USE, 0);
  return c;
}

Container g_lightDefaults = DefaultLightParameters();

}  // namespace

void* Gradient::operator new(std::size_t size) {
  void* block = MemAlloc(size);
  // Operator new must throw rather than return null, so a failed MemAlloc becomes bad_alloc.
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void Gradient::operator delete(void* block) { MemFree(block); }

Gradient* Gradient::Alloc() {
  void* block = MemAlloc(sizeof(Gradient));
  if (block == nullptr) return nullptr;
  // Alloc returns nullptr instead of throwing; the global placement new skips the class's operator
  // new, and the class's operator delete (MemFree) still matches the block in Free.
  return ::new (block) Gradient();
}

void Gradient::Free(Gradient*& gradient) {
  delete gradient;
  gradient = nullptr;
}

Gradient::~Gradient() = default;

Gradient::Gradient(const Gradient& other)
    : CustomData(), knots_(other.knots_), params_(other.params_), isAlpha_(other.isAlpha_) {
  // The alpha gradient is copied deeply, so the copy owns its own; this may throw bad_alloc.
  if (other.alpha_) alpha_.reset(new Gradient(*other.alpha_));
}

std::unique_ptr<CustomData> Gradient::Clone() const { return std::unique_ptr<CustomData>(new Gradient(*this)); }

bool Gradient::InsertKnot(const GradientKnot& knot) {
  try {
    knots_.push_back(knot);
  } catch (const std::bad_alloc&) {
    // A failed append is reported as out of memory for one knot, and false is returned.
    ReportOutOfMemory(sizeof(GradientKnot));
    return false;
  }
  return true;
}

GradientKnot Gradient::GetKnot(Int32 index) const {
  // An index outside 0 to count-1 gives a default knot.
  if (index < 0 || index >= GetKnotCount()) return GradientKnot{};
  return knots_[static_cast<std::size_t>(index)];
}

Gradient* Gradient::GetAlphaGradient() {
  // An alpha gradient has no alpha of its own, so there is at most one level. The alpha gradient
  // is made on first request; when memory fails nullptr is returned and the next call tries again.
  if (isAlpha_) return nullptr;
  if (!alpha_) {
    Gradient* made = Alloc();
    if (made == nullptr) return nullptr;
    made->isAlpha_ = true;
    alpha_.reset(made);
  }
  return alpha_.get();
}

const Gradient* GetGradient(const Value& value) {
  const CustomData* data = value.GetCustom();
  // The type is checked before the cast; any other custom data gives nullptr.
  if (data == nullptr || data->GetType() != CUSTOMDATATYPE_GRADIENT) return nullptr;
  return dynamic_cast<const Gradient*>(data);
}

namespace internal {
const Container& NewLightParameters() { return g_lightDefaults; }
void ResetLights() { g_lightDefaults = DefaultLightParameters(); }
}  // namespace internal

namespace test {
void SetLightDefaults(const Container& parameters) { g_lightDefaults = parameters; }
}  // namespace test

}  // namespace host
