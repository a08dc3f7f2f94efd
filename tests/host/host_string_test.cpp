// Host strings: decoding, searching, case, parsing and formatting.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "host/string.h"
#include "host/testing.h"

namespace {

using host::Int64;
using host::String;

// Reset clears host state before each test.
class HostString : public ::testing::Test {
 protected:
  void SetUp() override { host::test::Reset(); }
};

// The UTF-8 bytes of U+FFFD, which every broken sequence decodes to.
const std::string kFFFD = "\xEF\xBF\xBD";

// length counts characters, not bytes.
struct DecodeCase {
  const char* name;
  std::string bytes;
  std::string utf8;
  Int64 length;
};

TEST_F(HostString, FromUtf8ReplacesEachBrokenSequenceAndStopsAtZero) {
  // A valid start cut short becomes a single replacement: "three-byte sequence cut by a letter"
  // gives kFFFD + "A", length 2. Bytes that no valid character can have there, as in the overlong,
  // surrogate, beyond-the-top and F5 cases, each become a replacement of their own.
  const DecodeCase cases[] = {
      {"ascii", "abc", "abc", 3},
      {"two-byte letter", "h\xC3\xA9llo", "h\xC3\xA9llo", 5},
      {"four-byte character", "\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80!", 2},
      {"lone continuation byte", "a\x80z", "a" + kFFFD + "z", 3},
      {"lead byte cut by the end", "a\xC3", "a" + kFFFD, 2},
      {"three-byte sequence cut by a letter", "\xE2\x82" "A", kFFFD + "A", 2},
      {"overlong slash", "\xC0\xAF", kFFFD + kFFFD, 2},
      {"overlong three-byte form", "\xE0\x80\xAF", kFFFD + kFFFD + kFFFD, 3},
      {"encoded surrogate", "\xED\xA0\x80", kFFFD + kFFFD + kFFFD, 3},
      {"above U+10FFFF", "\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD, 4},
      {"byte FF", "\xFF" "b", kFFFD + "b", 2},
      // The edges of each sequence length and of what each lead byte allows after it.
      {"last two-byte character", "\xDF\xBF", "\xDF\xBF", 1},
      {"first three-byte character", "\xE0\xA0\x80", "\xE0\xA0\x80", 1},
      {"overlong three-byte form of the last two-byte character", "\xE0\x9F\xBF", kFFFD + kFFFD + kFFFD, 3},
      {"last character before the surrogates", "\xED\x9F\xBF", "\xED\x9F\xBF", 1},
      {"overlong four-byte form", "\xF0\x8F\xBF\xBF", kFFFD + kFFFD + kFFFD + kFFFD, 4},
      {"last character", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", 1},
      {"lead byte F5", "\xF5\x80\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD, 4},
      {"a real replacement character stays one", kFFFD, kFFFD, 1},
      {"zero byte ends the text", std::string("ab\0cd", 5), "ab", 2},
      {"zero byte first", std::string("\0ab", 3), "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The byte count is explicit, yet a zero byte inside it still ends the text.
    const String s = String::FromUtf8(c.bytes.data(), static_cast<Int64>(c.bytes.size()));
    EXPECT_EQ(s.Utf8(), c.utf8);
    EXPECT_EQ(s.Length(), c.length);
  }
  // A zero count and a null pointer both give an empty string; a count shorter than the text stops
  // there.
  EXPECT_TRUE(String::FromUtf8("abc", 0).IsEmpty());
  EXPECT_TRUE(String::FromUtf8(nullptr, 5).IsEmpty());
  EXPECT_EQ(String::FromUtf8("abcdef", 3).Utf8(), "abc");
  // A count that ends inside a character cuts it, whatever byte follows.
  EXPECT_EQ(String::FromUtf8("a\xC3\xA9", 2).Utf8(), "a" + kFFFD);
}

// The string, string_view and char-pointer constructors repair bad bytes the same way FromUtf8
// does; a null pointer gives an empty string.
TEST_F(HostString, ConstructorsRepairBrokenUtf8) {
  EXPECT_EQ(String(std::string("x\xFFy")).Utf8(), "x" + kFFFD + "y");
  EXPECT_EQ(String(std::string_view("\xC3")).Length(), 1);
  // Bytes that are not valid UTF-8 become replacements; they are not read as Latin-1.
  EXPECT_EQ(String("\xE9t\xE9").Utf8(), kFFFD + "t" + kFFFD);
  EXPECT_EQ(String(static_cast<const char*>(nullptr)).Utf8(), "");
}

// Every byte becomes one character, so the length equals the number of bytes before any zero.
TEST_F(HostString, FromLatin1MapsEveryByteToItsCodePoint) {
  const DecodeCase cases[] = {
      {"accented letters", "\xE9t\xE9", "\xC3\xA9t\xC3\xA9", 3},
      {"top byte", "\xFF", "\xC3\xBF", 1},
      {"control range", "\x80", "\xC2\x80", 1},
      {"plain ascii", "Wall 01", "Wall 01", 7},
      {"zero byte ends the text", std::string("ab\0\xE9", 4), "ab", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const String s = String::FromLatin1(c.bytes.data(), static_cast<Int64>(c.bytes.size()));
    EXPECT_EQ(s.Utf8(), c.utf8);
    EXPECT_EQ(s.Length(), c.length);
  }
}

TEST_F(HostString, PositionsCountCharacters) {
  // 11 characters in more than 11 bytes: every position below counts characters.
  const String s("Gr\xC3\xBC\xC3\x9F" "e/Gr\xC3\xBC\xC3\x9F" "e");  // "Grüße/Grüße"
  const String ue("\xC3\xBC");
  ASSERT_EQ(s.Length(), 11);
  EXPECT_EQ(s.CharAt(2), U'\u00FC');
  EXPECT_EQ(s.CharAt(10), U'e');
  // CharAt gives 0 outside 0..Length-1.
  EXPECT_EQ(s.CharAt(11), 0U);
  EXPECT_EQ(s.CharAt(-1), 0U);

  struct FindCase {
    const char* what;
    Int64 start;
    bool found;
    Int64 pos;
  };
  // A start below 0 counts as 0, so "G" from -4 is found at 0. Any start at or past Length fails,
  // except an empty needle at exactly 11, which is found at 11; from 12 it fails.
  const FindCase finds[] = {
      {"\xC3\xBC", 0, true, 2}, {"\xC3\xBC", 3, true, 8}, {"/", 0, true, 5},  {"e", 5, true, 10},
      {"x", 0, false, -1},      {"G", 11, false, -1},     {"G", 50, false, -1}, {"G", -4, true, 0},
      {"", 11, true, 11},       {"", 12, false, -1},
  };
  for (const auto& f : finds) {
    SCOPED_TRACE(std::string(f.what) + " from " + std::to_string(f.start));
    Int64 pos = -1;
    // pos is compared only on a hit.
    EXPECT_EQ(s.Find(String(f.what), &pos, f.start), f.found);
    if (f.found) {
      EXPECT_EQ(pos, f.pos);
    }
  }
  Int64 last = -1;
  // FindLast finds the later of the two matches, at 8.
  ASSERT_TRUE(s.FindLast(ue, &last));
  EXPECT_EQ(last, 8);
  EXPECT_FALSE(s.FindLast(String("q"), &last));

  struct SubCase {
    Int64 start, count;
    const char* expected;
  };
  // Sub clips the range to the string: start -1 with count 3 covers -1..1, so "Gr" remains. A
  // count past the end stops at the end, and a start past the end, a zero or negative count, or a
  // range wholly before 0 gives "".
  const SubCase subs[] = {
      {2, 3, "\xC3\xBC\xC3\x9F" "e"}, {-1, 3, "Gr"}, {9, 10, "\xC3\x9F" "e"}, {20, 1, ""}, {0, 0, ""},
      {3, -2, ""},                    {-5, 2, ""},   {0, 11, "Gr\xC3\xBC\xC3\x9F" "e/Gr\xC3\xBC\xC3\x9F" "e"},
  };
  for (const auto& c : subs) {
    SCOPED_TRACE(std::to_string(c.start) + "," + std::to_string(c.count));
    EXPECT_EQ(s.Sub(c.start, c.count).Utf8(), c.expected);
  }
  EXPECT_EQ(s.Right(2).Utf8(), "\xC3\x9F" "e");
  // Right with more than Length gives the whole string.
  EXPECT_EQ(s.Right(100), s);
  EXPECT_TRUE(s.Right(0).IsEmpty());
  EXPECT_EQ(s.Left(3).Utf8(), "Gr\xC3\xBC");
}

TEST_F(HostString, CompareOrdersByCodePoint) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  // Compare gives -1, 0 or 1 by code point; each case is also checked swapped and through
  // operator<.
  const Case cases[] = {
      {"a", "b", -1},
      {"Z", "a", -1},                    // upper case sorts before lower case
      {"ab", "abc", -1},
      {"abc", "abc", 0},
      {"\xC3\xA9", "z", 1},              // é after every ASCII letter
      {"\xEF\xBF\xBD", "\xF0\x9F\x98\x80", -1},  // U+FFFD before U+1F600, unlike UTF-16 order
      {"", "", 0},
      {"", "a", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(String(c.a).Compare(String(c.b)), c.sign);
    EXPECT_EQ(String(c.b).Compare(String(c.a)), -c.sign);
    EXPECT_EQ(String(c.a) < String(c.b), c.sign < 0);
  }
}

TEST_F(HostString, CompareNoCaseFoldsAsciiAndLatin1Letters) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  // Letters of ASCII and Latin-1, with ÿ and Ÿ paired, compare equal in either case. When one
  // string is a folded prefix of the other, the shorter sorts first: é against ÉX gives -1.
  const Case cases[] = {
      {"wood.JPG", "WOOD.jpg", 0},
      {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", 0},  // été, ÉTÉ
      {"a", "B", -1},
      {"b", "A", 1},
      {"Stra\xC3\x9F" "e", "STRASSE", 1},              // sharp s does not become SS
      {"abc", "ABCD", -1},
      {"\xC3\xBF", "\xC5\xB8", 0},                      // ÿ and Ÿ
      {"zone", "ZONE", 0},
      {"\xC3\xA9", "\xC3\x89x", -1},                    // é before ÉX
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(String(c.a).CompareNoCase(String(c.b)), c.sign);
    EXPECT_EQ(String(c.b).CompareNoCase(String(c.a)), -c.sign);
  }
}

TEST_F(HostString, UpperAndLowerCase) {
  struct Case {
    const char* text;
    const char* upper;
    const char* lower;
  };
  // ToUpper changes ASCII and Latin-1 letters, and ÿ to Ÿ; ß, the two signs and letters beyond
  // Latin-1 stay as they are.
  const Case cases[] = {
      {"abcXYZ_09-", "ABCXYZ_09-", "abcxyz_09-"},
      {"\xC3\xA9\xC3\xA0\xC3\xB6\xC3\xB1", "\xC3\x89\xC3\x80\xC3\x96\xC3\x91", "\xC3\xA9\xC3\xA0\xC3\xB6\xC3\xB1"},
      {"\xC3\x9F", "\xC3\x9F", "\xC3\x9F"},                    // ß stays
      {"\xC3\xB7\xC3\x97", "\xC3\xB7\xC3\x97", "\xC3\xB7\xC3\x97"},  // ÷ and × are not letters
      {"\xC3\xBF", "\xC5\xB8", "\xC3\xBF"},                    // ÿ -> Ÿ
      {"\xC3\xBE", "\xC3\x9E", "\xC3\xBE"},                    // þ -> Þ, the last pair
      {"\xD0\xB6", "\xD0\xB6", "\xD0\xB6"},                    // letters outside Latin-1 stay
      {"c4d_chsize_horsize", "C4D_CHSIZE_HORSIZE", "c4d_chsize_horsize"},
      // ASCII runs between other characters, at either end
      {"ab\xC3\xA9-cd\xC3\xBFz", "AB\xC3\x89-CD\xC5\xB8Z", "ab\xC3\xA9-cd\xC3\xBFz"},
      {"\xC3\xA0x\xD0\xB6yz", "\xC3\x80X\xD0\xB6YZ", "\xC3\xA0x\xD0\xB6yz"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(String(c.text).ToUpper().Utf8(), c.upper);
    // ToLower is run on the upper column, so each case also checks the way back.
    EXPECT_EQ(String(c.upper).ToLower().Utf8(), c.lower);
  }
}

TEST_F(HostString, ParsesWholeNumbersOnly) {
  struct IntCase {
    const char* text;
    bool ok;
    host::Int32 value;
  };
  // ParseInt32 allows whitespace around the number, CR and LF included, and at most one sign. Any
  // other character, an empty text, or a value outside Int32 fails and yields 0; 2147483648 is not
  // clamped.
  const IntCase ints[] = {
      {"42", true, 42},           {"  -17\t", true, -17},      {"+5", true, 5},
      {"2147483647", true, 2147483647}, {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},   {"99999999999999999999", false, 0},
      {"12abc", false, 0},        {"", false, 0},               {"   ", false, 0},
      {"1 2", false, 0},          {"--1", false, 0},            {"+-1", false, 0},
      {"0x10", false, 0},         {"1.0", false, 0},            {"-", false, 0},
      {"9", true, 9},             {"12\r\n", true, 12},        {"\n3", true, 3},
  };
  for (const auto& c : ints) {
    SCOPED_TRACE(c.text);
    // ok starts as the opposite of the expected result, so a parse that never writes it fails the
    // check.
    bool ok = !c.ok;
    EXPECT_EQ(String(c.text).ParseInt32(&ok), c.value);
    EXPECT_EQ(ok, c.ok);
  }

  struct FloatCase {
    const char* text;
    bool ok;
    double value;
  };
  // Digits may be missing on one side of the point, and an exponent needs digits. nan, inf, hex
  // forms, a comma and a value that overflows, such as 1e999, fail and yield 0.
  const FloatCase floats[] = {
      {"1.5", true, 1.5}, {" -0.25 ", true, -0.25}, {"1e3", true, 1000.0}, {".5", true, 0.5},
      {"5.", true, 5.0},  {"+2", true, 2.0},        {"1E-2", true, 0.01},  {"1e", false, 0.0},
      {"nan", false, 0.0}, {"inf", false, 0.0},     {"1,5", false, 0.0},   {"1e999", false, 0.0},
      {"", false, 0.0},   {".", false, 0.0},        {"- 1", false, 0.0},   {"0x1p3", false, 0.0},
      {"2.5\r\n", true, 2.5},
  };
  for (const auto& c : floats) {
    SCOPED_TRACE(c.text);
    bool ok = !c.ok;
    EXPECT_DOUBLE_EQ(String(c.text).ParseFloat(&ok), c.value);
    EXPECT_EQ(ok, c.ok);
  }
  // The ok argument can be left out.
  EXPECT_EQ(String("7").ParseInt32(), 7);  // ok flag is optional
}

TEST_F(HostString, FormatsNumbers) {
  struct Case {
    double value;
    host::Int32 before, after;
    bool exponent;
    const char* expected;
  };
  // before pads the integer part with zeros to at least that many digits, with the sign in front:
  // -3.5 gives "-003.5". after -1 gives the shortest form, after 0 or more gives exactly that many
  // decimals, rounded: 2.6 with 0 gives "3". A negative after allows at most that many decimals,
  // dropping trailing zeros. -0.001 with 2 decimals shows no sign.
  const Case cases[] = {
      {1.5, -1, -1, false, "1.5"},
      {0.1, -1, -1, false, "0.1"},
      {2.0, -1, -1, false, "2"},
      {100000.0, -1, -1, false, "100000"},
      {1e21, -1, -1, false, "1000000000000000000000"},
      {1.0 / 3.0, -1, 5, false, "0.33333"},
      {2.6, -1, 0, false, "3"},
      {0.5, -1, 5, false, "0.50000"},
      {-0.001, -1, 2, false, "0.00"},
      {3.14159, 3, 2, false, "003.14"},
      {-3.5, 3, 1, false, "-003.5"},
      {123.0, 2, -1, false, "123"},
      {1234.5, -1, 2, true, "1.23e+03"},
      {0.125, -1, -1, false, "0.125"},
      {2.0, -1, -3, false, "2"},
      {2.5, -1, -3, false, "2.5"},
      {-INFINITY, -1, -1, false, "-inf"},
      {INFINITY, -1, -1, false, "inf"},
      {NAN, -1, -1, false, "nan"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(String::FromFloat(c.value, c.before, c.after, c.exponent).Utf8(), c.expected);
  }
  // FromInt takes a 64-bit value.
  EXPECT_EQ(String::FromInt(-9000000000LL).Utf8(), "-9000000000");
}

TEST_F(HostString, CopiesCutAtCharacterBoundaries) {
  struct Case {
    const char* text;
    Int64 size;
    const char* utf8;
    const char* latin1;
  };
  // size counts the terminating zero. CopyUtf8 never splits a character: "a" + é needs 4 bytes, so
  // into 3 only "a" fits. CopyLatin1 needs one byte per character, so the same text fits into 3,
  // and a character with no 8-bit form becomes '?'. Both return the bytes written before the zero.
  const Case cases[] = {
      {"a\xC3\xA9", 4, "a\xC3\xA9", "a\xE9"},
      {"a\xC3\xA9", 3, "a", "a\xE9"},
      {"a\xC3\xA9", 2, "a", "a"},
      {"a\xC3\xA9", 1, "", ""},
      {"\xF0\x9F\x98\x80z", 4, "", "?z"},
      {"x\xE2\x82\xAC", 10, "x\xE2\x82\xAC", "x?"},  // the euro sign has no 8-bit form
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " into " + std::to_string(c.size));
    char buf[16];
    // The buffer is filled with 'X' first, so EXPECT_STREQ shows that the terminator was written.
    std::memset(buf, 'X', sizeof buf);
    EXPECT_EQ(String(c.text).CopyUtf8(buf, c.size), static_cast<Int64>(std::strlen(c.utf8)));
    EXPECT_STREQ(buf, c.utf8);
    std::memset(buf, 'X', sizeof buf);
    EXPECT_EQ(String(c.text).CopyLatin1(buf, c.size), static_cast<Int64>(std::strlen(c.latin1)));
    EXPECT_STREQ(buf, c.latin1);
  }
  // A null buffer takes nothing and gives 0.
  EXPECT_EQ(String("abc").CopyUtf8(nullptr, 4), 0);
}

TEST_F(HostString, GivesItsWholeEightBitFormOneBytePerCharacter) {
  struct Case {
    const char* text;
    std::string latin1;
  };
  // Latin1 converts the whole string, one byte per character, with '?' for anything beyond
  // Latin-1.
  const Case cases[] = {
      {"", ""},
      {"Knots", "Knots"},
      {"caf\xC3\xA9", "caf\xE9"},
      {"x\xE2\x82\xAC\xF0\x9F\x98\x80", "x??"},  // outside the 8-bit form
      {"\xC3\xBF\xC2\x80", "\xFF\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(String(c.text).Latin1(), c.latin1);
  }
  // Longer than any small buffer: nothing is cut.
  const std::string longText(300, 'k');
  // 301 characters come out in full.
  EXPECT_EQ(String(longText + "\xC3\xA9").Latin1(), longText + "\xE9");
}

TEST_F(HostString, AppendsCharactersAndArrays) {
  String s("A");
  // AppendChar returns the string, so calls chain; a surrogate or a value above U+10FFFF appends a
  // replacement.
  s.AppendChar(U'\u00E9').AppendChar(0xD800).AppendChar(0x110000).AppendChar(U'\U0001F600');
  EXPECT_EQ(s.Utf8(), "A\xC3\xA9" + kFFFD + kFFFD + "\xF0\x9F\x98\x80");
  // operator+ joins by characters: 2 + 1 gives 3.
  EXPECT_EQ((String("ab") + String("\xC3\xA9")).Length(), 3);

  // The edges of each encoded length, and of what has no encoding.
  const struct {
    char32_t c;
    std::string utf8;
  } edges[] = {
      {0x7F, "\x7F"},          {0x80, "\xC2\x80"},     {0x7FF, "\xDF\xBF"},           {0x800, "\xE0\xA0\x80"},
      {0xD7FF, "\xED\x9F\xBF"}, {0xDFFF, kFFFD},          {0xE000, "\xEE\x80\x80"},     {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& e : edges) {
    SCOPED_TRACE(static_cast<unsigned>(e.c));
    EXPECT_EQ(String().AppendChar(e.c).Utf8(), e.utf8);
  }

  // Append takes plain text, operator[] reads by index, and Reset empties the array.
  host::StringArray list;
  list.Append("one");
  list.Append("two");
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list[1].Utf8(), "two");
  list.Reset();
  EXPECT_EQ(list.GetCount(), 0);
}

// The natural order: case-sensitive, digit runs by value, fewer leading zeros first.
TEST(HostStringCompare, TheNaturalModeOrdersRunsOfDigitsByValue) {
  const struct {
    const char* a;
    const char* b;
    host::Int32 expected;
  } cases[] = {{"Wall9", "Wall10", -1}, {"Wall10", "Wall9", 1},  {"1", "01", -1},      {"01", "1", 1},
               {"a01b", "a1c", 1},    {"Wall10", "Wall10", 0}, {"wall", "Wall", 1},  {"a", "ab", -1},
               {"x2y3", "x2y12", -1},  {"", "", 0},             {"9", "a", -1},       {"007", "7", 1},
               {"Ü1", "Ü2", -1},      {"ab", "a", 1},          {"Wall\xC3\xA9", "Wallz", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(host::String(c.a).Compare(host::String(c.b), host::STRINGCOMPARE_NATURAL), c.expected);
  }
  // The no-case mode folds before comparing, so "b" sorts after "A".
  EXPECT_EQ(host::String("b").Compare(host::String("A"), host::STRINGCOMPARE_NOCASE), 1);
  // The exact mode, and any mode the host does not know, compare digits as characters.
  for (const host::Int32 mode : {host::STRINGCOMPARE_EXACT, 7}) {
    EXPECT_EQ(host::String("Wall9").Compare(host::String("Wall10"), mode), 1);
  }
}

TEST(HostStringFloat, FloatToStringGivesExactlyOrAtMostTheDecimals) {
  const struct {
    double value;
    host::Int32 intDigits;
    host::Int32 fracDigits;
    const char* expected;
  } cases[] = {{100.0, -1, 5, "100.00000"}, {1.0, -1, -3, "1"},       {3.33333, -1, -3, "3.333"},
               {0.125, -1, -3, "0.125"},    {0.5, -1, -1, "0.5"},     {2.25, -1, -1, "2.2"},
               {-0.0001, -1, -3, "0"},      {7.0, 3, 0, "007"},       {1.5, -1, 0, "2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(host::FloatToString(c.value, c.intDigits, c.fracDigits).Utf8(), c.expected);
  }
}

}  // namespace
