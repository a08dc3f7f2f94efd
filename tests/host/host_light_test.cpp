// Lights and the host's gradient data.
#include <gtest/gtest.h>

#include <memory>

#include "host/container.h"
#include "host/document.h"
#include "host/light.h"
#include "host/memory.h"
#include "host/testing.h"

namespace {

using host::Int32;

class HostLight : public ::testing::Test {
 protected:
  // Resetting before and after every test keeps light defaults set by SetLightDefaults, and
  // allocation failures armed by FailAllocations, from leaking into the next test; the second test
  // depends on Reset restoring the built-in light defaults.
  void SetUp() override { host::test::Reset(); }
  void TearDown() override { host::test::Reset(); }
};

// Reads a top-level parameter through a one-level DescID and ignores whether GetParameter
// succeeded, so a failed read returns whatever a default-constructed Value holds; tests that must
// tell absence apart call GetParameter directly, as the second test does.
host::Value Param(const host::Object& object, Int32 id) {
  host::Value v;
  object.GetParameter(host::DescID(host::DescLevel{id, 0, 0}), v);
  return v;
}

TEST_F(HostLight, ANewLightIsAnOmniLightThatUsesNoPhotometricFile) {
  host::Object* light = host::Object::Alloc(host::Olight);
  ASSERT_NE(light, nullptr);
  for (Int32 id : {host::LIGHT_TYPE, host::LIGHT_PHOTOMETRIC_USE}) {
    SCOPED_TRACE(id);
    const host::Value v = Param(*light, id);
    EXPECT_EQ(v.GetType(), host::DA::INT32);
    // The fallback of -1 means a result of 0 proves that a stored zero was read, not that the
    // fallback was returned.
    EXPECT_EQ(v.GetInt32(-1), 0);
  }
  // A count of exactly 2 means the two checked ids are the only entries a new light starts with.
  EXPECT_EQ(light->GetData().GetCount(), 2);
  host::Object::Free(light);
}

TEST_F(HostLight, TestsChooseWhatANewLightStartsWithUntilTheNextReset) {
  host::Container defaults;
  defaults.SetFloat(host::LIGHT_TYPE, 2.5);  // a type that is no int32
  // The defaults replace the whole starting container rather than merging into it: LIGHT_TYPE
  // keeps the float type, and LIGHT_PHOTOMETRIC_USE is missing entirely.
  host::test::SetLightDefaults(defaults);
  host::Object* light = host::Object::Alloc(host::Olight);
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(Param(*light, host::LIGHT_TYPE).GetType(), host::DA::FLOAT);
  host::Value photometric;
  EXPECT_FALSE(light->GetParameter(host::DescID(host::LIGHT_PHOTOMETRIC_USE), photometric));
  host::Object::Free(light);

  // Reset restores the built-in defaults, so the next light gets both INT32 entries again.
  host::test::Reset();
  light = host::Object::Alloc(host::Olight);
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(Param(*light, host::LIGHT_TYPE).GetType(), host::DA::INT32);
  EXPECT_EQ(Param(*light, host::LIGHT_PHOTOMETRIC_USE).GetType(), host::DA::INT32);
  host::Object::Free(light);
}

TEST_F(HostLight, AGradientKeepsItsKnotsInInsertionOrderWithTheirFields) {
  host::Gradient* g = host::Gradient::Alloc();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->GetType(), host::CUSTOMDATATYPE_GRADIENT);
  EXPECT_EQ(g->GetKnotCount(), 0);
  // The third field is the position, as the third knot's comment shows, so the positions in order
  // are 0.75, 0.1 and 0.75.
  const host::GradientKnot knots[] = {
      {{1.0, 0.0, 0.0}, 0.5, 0.75, 0.25, 3, 4},
      {{0.0, 1.0, 0.0}, 2.0, 0.1, 0.5, 0, 0},
      {{0.0, 0.0, 1.0}, 1.0, 0.75, 0.9, 7, 8},  // the same position again: still a knot of its own
  };
  // Each insert succeeds even when the position repeats, and knots are not sorted: sorting by
  // position would put the 0.1 knot first, but GetKnot(i) must match knots[i].
  for (const host::GradientKnot& k : knots) EXPECT_TRUE(g->InsertKnot(k));
  ASSERT_EQ(g->GetKnotCount(), 3);
  for (Int32 i = 0; i < 3; ++i) EXPECT_EQ(g->GetKnot(i), knots[i]) << i;
  // Outside the list: the default knot.
  EXPECT_EQ(g->GetKnot(-1), host::GradientKnot{});
  // An index equal to the count is already outside the list, just as -1 is.
  EXPECT_EQ(g->GetKnot(3), host::GradientKnot{});
  const host::GradientKnot def{};
  EXPECT_EQ(def.col, (host::Vector{1.0, 1.0, 1.0}));
  EXPECT_EQ(def.brightness, 1.0);
  EXPECT_EQ(def.pos, 0.0);
  EXPECT_EQ(def.bias, 0.5);
  EXPECT_EQ(def.index, 0);
  EXPECT_EQ(def.interpolation, 2);
  host::Gradient::Free(g);
  // Free takes the pointer by reference and sets it to null.
  EXPECT_EQ(g, nullptr);
}

TEST_F(HostLight, AGradientHasOneAlphaGradientAndTheAlphaHasNone) {
  host::Gradient* g = host::Gradient::Alloc();
  ASSERT_NE(g, nullptr);
  // Peek never creates the alpha gradient; the first GetAlphaGradient does, and later calls return
  // that same object.
  EXPECT_EQ(g->PeekAlphaGradient(), nullptr);
  host::Gradient* alpha = g->GetAlphaGradient();
  ASSERT_NE(alpha, nullptr);
  EXPECT_TRUE(alpha->IsAlpha());
  EXPECT_EQ(g->GetAlphaGradient(), alpha);
  EXPECT_EQ(g->PeekAlphaGradient(), alpha);
  // An alpha gradient cannot have an alpha gradient of its own, so the nesting is at most one
  // level deep.
  EXPECT_EQ(alpha->GetAlphaGradient(), nullptr);
  host::Gradient::Free(g);
}

TEST_F(HostLight, GradientsAndTheirAlphaFailCleanlyWhenMemoryFails) {
  // Only the next allocation is made to fail, as the successful Alloc straight after shows.
  host::test::FailAllocations(0, 1);
  EXPECT_EQ(host::Gradient::Alloc(), nullptr);
  host::Gradient* g = host::Gradient::Alloc();
  ASSERT_NE(g, nullptr);
  host::test::FailAllocations(0, 1);
  // A failed creation leaves no half-made alpha behind: Peek still sees none, and the next Get,
  // with memory available again, succeeds.
  EXPECT_EQ(g->GetAlphaGradient(), nullptr);
  EXPECT_EQ(g->PeekAlphaGradient(), nullptr);
  EXPECT_NE(g->GetAlphaGradient(), nullptr);  // memory is back
  // One report for each of the two failed allocations.
  EXPECT_EQ(host::test::OutOfMemoryReports(), 2);
  host::Gradient::Free(g);
}

TEST_F(HostLight, AValueHoldsADeepCopyOfAGradientThatOutlivesTheOriginal) {
  host::Gradient* g = host::Gradient::Alloc();
  ASSERT_NE(g, nullptr);
  g->InsertKnot({{0.2, 0.3, 0.4}, 1.5, 0.25, 0.5, 0, 2});
  g->SetData(1001, host::Value(host::Int32{3}));
  host::Gradient* alpha = g->GetAlphaGradient();
  ASSERT_NE(alpha, nullptr);
  alpha->InsertKnot({{0.0, 0.0, 0.0}, 1.0, 1.0, 0.5, 0, 2});

  // The Value copies the knots, the parameter container and the alpha gradient, as the checks on
  // held show after the original is freed.
  host::Value value(*g);
  EXPECT_EQ(value.GetType(), host::DA::CUSTOM);
  // Changes to the original after the copy do not reach the value.
  g->InsertKnot({});
  alpha->InsertKnot({});
  host::Gradient::Free(g);

  const host::Gradient* held = host::GetGradient(value);
  ASSERT_NE(held, nullptr);
  // One knot, not two, proves that the inserts made after the copy did not reach it.
  EXPECT_EQ(held->GetKnotCount(), 1);
  EXPECT_EQ(held->GetKnot(0).col, (host::Vector{0.2, 0.3, 0.4}));
  EXPECT_EQ(held->GetParameters().GetInt32(1001), 3);
  ASSERT_NE(held->PeekAlphaGradient(), nullptr);
  EXPECT_EQ(held->PeekAlphaGradient()->GetKnotCount(), 1);
  EXPECT_TRUE(held->PeekAlphaGradient()->IsAlpha());

  // Set on a light, the light keeps its own copy, and a copy of the light's value is another one.
  host::Object* light = host::Object::Alloc(host::Olight);
  ASSERT_NE(light, nullptr);
  EXPECT_TRUE(light->SetParameter(host::DescID(90007), value));
  // Clearing the value proves the light holds its own gradient, not one shared with value.
  value = host::Value();
  host::Value read;
  ASSERT_TRUE(light->GetParameter(host::DescID(90007), read));
  const host::Gradient* onLight = host::GetGradient(read);
  ASSERT_NE(onLight, nullptr);
  EXPECT_EQ(onLight->GetKnotCount(), 1);
  // Each GetParameter hands out a fresh copy, which is a different object from the gradient kept
  // in the light's container.
  EXPECT_NE(onLight, host::GetGradient(*light->GetData().GetData(90007)));
  host::Object::Free(light);
}

TEST_F(HostLight, OnlyAGradientValueGivesAGradient) {
  EXPECT_EQ(host::GetGradient(host::Value()), nullptr);
  EXPECT_EQ(host::GetGradient(host::Value(host::Int32{1})), nullptr);
  EXPECT_EQ(host::GetGradient(host::Value("text")), nullptr);
}

}  // namespace
