// Comparing host data values in tests: same type and same contents, reals within a few units of
// their last place (so 5.0 x 0.01 meets 0.05).
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "host/container.h"

namespace kelvo_test {

inline std::string ValueText(const host::Value& v) {
  std::ostringstream out;
  // Seventeen significant digits tell any two different doubles apart in the text, so a failure
  // message never shows two unequal reals as the same number.
  out.precision(17);
  switch (v.GetType()) {
    case host::DA::NIL:
      return "empty";
    case host::DA::INT32:
      out << "int32 " << v.GetInt32();
      break;
    case host::DA::FLOAT:
      out << "real " << v.GetFloat();
      break;
    case host::DA::VECTOR: {
      const host::Vector x = v.GetVector();
      out << "vector (" << x.x << ", " << x.y << ", " << x.z << ")";
      break;
    }
    case host::DA::STRING:
      out << "text '" << v.GetString().Utf8() << "'";
      break;
    case host::DA::FILENAME:
      out << "file name '" << v.GetFileName().GetString().Utf8() << "'";
      break;
    default:
      out << "type " << static_cast<int>(v.GetType());
  }
  return out.str();
}

inline bool NearlyEqual(double a, double b) {
  // The exact test first covers equal infinities and both zeros. Otherwise the gap must be within
  // 1e-15 of the larger magnitude: 1 and 1 + 2e-16 pass. A NaN fails every comparison, so it never
  // matches.
  if (a == b) return true;
  return std::fabs(a - b) <= 1e-15 * std::fmax(std::fabs(a), std::fabs(b));
}

inline ::testing::AssertionResult SameValue(const host::Value& actual, const host::Value& expected) {
  // Types must match before contents are compared. Reals and vectors compare per component through
  // NearlyEqual, and every other type compares by its ValueText, so two empty values match.
  bool same = actual.GetType() == expected.GetType();
  if (same) {
    switch (expected.GetType()) {
      case host::DA::FLOAT:
        same = NearlyEqual(actual.GetFloat(), expected.GetFloat());
        break;
      case host::DA::VECTOR: {
        const host::Vector a = actual.GetVector();
        const host::Vector e = expected.GetVector();
        same = NearlyEqual(a.x, e.x) && NearlyEqual(a.y, e.y) && NearlyEqual(a.z, e.z);
        break;
      }
      default:
        same = ValueText(actual) == ValueText(expected);
    }
  }
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << ValueText(actual) << " where " << ValueText(expected) << " was expected";
}

}  // namespace kelvo_test
