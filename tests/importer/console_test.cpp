/*
 * Tests the console and string helpers against the host's test doubles: console printing and
 * line-feed removal, splitting into strings, arrays and integers, velmar_Vector growth and its
 * behaviour when an allocation fails, file-name and white-space helpers, message boxes and
 * SetHyperlink. Every test starts from a host test state reset by SetUp. Items and Texts copy a
 * velmar_Vector into standard vectors and free it. The parameterised suites name each case through
 * PrintTo and the name lambda, so a failure shows a short label instead of multi-kilobyte strings.
 */
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include "host/dialog.h"
#include "host/host.h"
#include "host/testing.h"
#include "velmar_Console.h"

namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  // Resetting before each test makes ConsoleLines and MessageBoxes hold only what the current test
  // produced, which the size-one assertions below rely on.
  void SetUp() override { host::test::Reset(); }
};

// Takes the vector by reference because it consumes it: after the copy the items are freed, so the
// caller must not read v again.
template <typename T>
std::vector<T> Items(velmar_Vector<T>& v) {
  std::vector<T> out;
  for (host::Int32 i = 0; i < v.count; ++i) out.push_back(v[i]);
  // Freeing here lets each test hand a result straight to EXPECT_EQ without a separate FreeAll.
  v.FreeAll();
  return out;
}

// Converts each host string to UTF-8 for comparison; the vector is freed through Items.
std::vector<std::string> Texts(velmar_Vector<host::String>& v) {
  std::vector<std::string> out;
  for (const host::String& s : Items(v)) out.push_back(s.Utf8());
  return out;
}

// ---- console lines ----

struct LineCase {
  // Used both as the gtest case name and by PrintTo.
  const char* name;
  std::string message;
  std::string printed;
};
// Without this, gtest would print the whole message, which can be 5000 characters long.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class ConsoleLineTest : public ConsoleTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(ConsoleLineTest, PrintsOneLineWithoutLineFeeds) {
  // Passing the message through "%s" keeps any percent signs in it from being read as format
  // directives.
  ConsolePrint("%s", GetParam().message.c_str());
  // Even a message that is only a line feed yields exactly one console line, which is empty.
  ASSERT_EQ(host::test::ConsoleLines().size(), 1u);
  EXPECT_EQ(host::test::ConsoleLines()[0], GetParam().printed);
}

// The limit is 2047 characters: 2047 pass whole and 5000 are cut to 2047. Only '\n' is removed,
// '\r' stays, and multi-byte UTF-8 passes unchanged.
INSTANTIATE_TEST_SUITE_P(
    Lines, ConsoleLineTest,
    ::testing::Values(LineCase{"only_line_feed", "\n", ""},
                      LineCase{"line_feed_inside", "A\nB", "AB"},
                      LineCase{"carriage_return_kept", "A\r\nB", "A\rB"},
                      LineCase{"many_line_feeds", "\n\nA\n\nB\n", "AB"},
                      LineCase{"exactly_2047", std::string(2047, 'x'), std::string(2047, 'x')},
                      LineCase{"cut_at_2047", std::string(5000, 'y'), std::string(2047, 'y')},
                      // Line feeds are removed after the cut, so the line gets shorter than 2047.
                      LineCase{"cut_then_line_feeds_removed", "\n\n" + std::string(3000, 'z'),
                               std::string(2045, 'z')},
                      LineCase{"utf8_kept", "Mat\xC3\xA9riau", "Mat\xC3\xA9riau"}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(ConsoleTest, FormatsItsArguments) {
  ConsolePrint("Loader: Shader cnt:               %d", 12);
  // The trailing line feed produced by the format is dropped as well, and %.2f renders 2.5 as
  // "2.50".
  ConsolePrint("%s=%.2f\n", "scale", 2.5);
  EXPECT_EQ(host::test::ConsoleLines(),
            (std::vector<std::string>{"Loader: Shader cnt:               12", "scale=2.50"}));
}

TEST_F(ConsoleTest, PrintStringKeepsTheTextUnchanged) {
  // The 3000 extra characters go past the 2047 limit, so this checks that ConsolePrintString
  // neither cuts nor strips line feeds.
  const std::string text = "A\nB\r" + std::string(3000, 'q');
  ConsolePrintString(host::String(text));
  ASSERT_EQ(host::test::ConsoleLines().size(), 1u);
  EXPECT_EQ(host::test::ConsoleLines()[0], text);
}

// RemoveNewlines compacts the buffer in place, dropping only '\n' and keeping '\r'.
TEST_F(ConsoleTest, RemoveNewlinesClosesTheGaps) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""}, {"\n", ""}, {"a\nb\nc", "abc"}, {"\r\n\r", "\r\r"}, {"no breaks", "no breaks"}};
  for (const auto& [in, out] : cases) {
    // The buffer is a mutable, NUL-terminated copy because the function writes into it.
    std::vector<char> buffer(in.begin(), in.end());
    buffer.push_back('\0');
    RemoveNewlines(buffer.data());
    EXPECT_EQ(std::string(buffer.data()), out) << "input " << in;
  }
  // A null pointer must be accepted as a no-op.
  RemoveNewlines(nullptr);  // no crash
}

// ---- splitting ----

struct SplitCase {
  const char* name;
  std::string text;
  std::string separator;
  std::vector<std::string> pieces;
};
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class ConsoleSplitTest : public ConsoleTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(ConsoleSplitTest, StringsAndArrayGiveThePieces) {
  const SplitCase& c = GetParam();
  auto pieces = SplitToStrings(host::String(c.text), host::String(c.separator));
  EXPECT_EQ(Texts(pieces), c.pieces);

  host::StringArray array;
  // The pre-filled entry must be gone afterwards, so SplitToArray is expected to clear the array
  // before appending pieces.
  array.Append("left over");
  SplitToArray(host::String(c.text), host::String(c.separator), array);
  std::vector<std::string> fromArray;
  for (const host::String& s : array) fromArray.push_back(s.Utf8());
  EXPECT_EQ(fromArray, c.pieces);
}

// n separators give n+1 pieces, empty ones included, so empty text yields one empty piece and a
// lone separator yields two.
INSTANTIATE_TEST_SUITE_P(
    Rule, ConsoleSplitTest,
    ::testing::Values(SplitCase{"two", "a,b", ",", {"a", "b"}},
                      SplitCase{"empty_middle", "a,,b", ",", {"a", "", "b"}},
                      SplitCase{"empty_last", "a,", ",", {"a", ""}},
                      SplitCase{"empty_first", ",a", ",", {"", "a"}},
                      SplitCase{"empty_text", "", ",", {""}},
                      SplitCase{"only_separator", ",", ",", {"", ""}},
                      SplitCase{"no_separator", "abc", ",", {"abc"}},
                      SplitCase{"parameter_name", "C4D_CHSIZE_HORSIZE", "_", {"C4D", "CHSIZE", "HORSIZE"}},
                      SplitCase{"non_ascii", "\xC3\xA9t\xC3\xA9,\xC3\xBC", ",", {"\xC3\xA9t\xC3\xA9", "\xC3\xBC"}},
                      // A separator that is not ASCII: the rest starts one character after it.
                      SplitCase{"non_ascii_separator", "a\xC2\xA7" "b", "\xC2\xA7", {"a", "b"}},
                      // The rest continues one character after the occurrence, also for longer separators.
                      SplitCase{"long_separator", "a::b", "::", {"a", ":b"}},
                      // An empty separator cuts nothing (and never loops).
                      SplitCase{"empty_separator", "a,b", "", {"a,b"}}),
    [](const auto& tc) { return std::string(tc.param.name); });

struct IntCase {
  const char* name;
  std::string text;
  std::vector<host::Int32> numbers;
};
void PrintTo(const IntCase& c, std::ostream* os) { *os << c.name; }

class ConsoleSplitIntsTest : public ConsoleTest, public ::testing::WithParamInterface<IntCase> {};

TEST_P(ConsoleSplitIntsTest, ConvertsEachPiece) {
  // Each piece is converted like a leading-integer parse. Blanks and a sign are allowed, digits
  // stop at the first non-digit, a piece with no number gives 0, and values outside Int32 clamp to
  // INT_MIN or INT_MAX.
  auto numbers = SplitToInts(host::String(GetParam().text), host::String("_"));
  EXPECT_EQ(Items(numbers), GetParam().numbers);
}

INSTANTIATE_TEST_SUITE_P(
    Conversion, ConsoleSplitIntsTest,
    ::testing::Values(IntCase{"numbers_and_text", "1_2_x", {1, 2, 0}},
                      IntCase{"empty_text", "", {0}},
                      IntCase{"empty_pieces", "_5_", {0, 5, 0}},
                      IntCase{"signs_and_blanks", " 7_-3_+4", {7, -3, 4}},
                      IntCase{"leading_number", "12abc_3.9", {12, 3}},
                      IntCase{"int32_limits", "2147483647_-2147483648", {INT_MAX, INT_MIN}},
                      IntCase{"above_int32_clamped", "2147483648_99999999999999999999999", {INT_MAX, INT_MAX}},
                      IntCase{"below_int32_clamped", "-2147483649_-99999999999999999999999", {INT_MIN, INT_MIN}}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(ConsoleTest, SplittingALongTextKeepsEveryPiece) {
  std::string text;
  // Every number is followed by a comma, so the 1000 numbers produce 1001 pieces, the last of them
  // empty.
  for (int i = 0; i < 1000; ++i) text += std::to_string(i) + ",";
  auto numbers = SplitToInts(host::String(text), host::String(","));
  ASSERT_EQ(numbers.count, 1001);
  EXPECT_EQ(numbers[0], 0);
  EXPECT_EQ(numbers[999], 999);
  // The trailing empty piece converts to 0.
  EXPECT_EQ(numbers[1000], 0);
  numbers.FreeAll();
}

// ---- velmar_Vector ----

TEST_F(ConsoleTest, VectorGrowsToTwoThenDoubles) {
  // Pairs of items added and expected capacity: the first Add allocates 2 slots, and a full vector
  // doubles. For example, 5 items go 2, 4, 8; with no items the capacity stays 0.
  const std::vector<std::pair<int, int>> cases = {{0, 0}, {1, 2}, {2, 2}, {3, 4}, {4, 4}, {5, 8}, {9, 16}, {17, 32}};
  for (const auto& [added, capacity] : cases) {
    velmar_Vector<host::Int32> v;
    for (int i = 0; i < added; ++i) ASSERT_TRUE(v.Add(i * 10));
    EXPECT_EQ(v.count, added);
    EXPECT_EQ(v.capacity, capacity) << added << " items";
    for (int i = 0; i < added; ++i) EXPECT_EQ(v[i], i * 10);
    v.FreeAll();
    // FreeAll must also null the item pointer, not just release it.
    EXPECT_EQ(v.items, nullptr);
  }
}

TEST_F(ConsoleTest, VectorOfStringsHoldsItsOwnCopies) {
  velmar_Vector<host::String> v;
  host::String s("wood");
  ASSERT_TRUE(v.Add(s));
  // Reassigning s after the first Add must not change the stored "wood", so Add stores its own
  // copy.
  s = host::String("changed");
  ASSERT_TRUE(v.Add(s));
  ASSERT_TRUE(v.Add(host::String("third")));
  EXPECT_EQ(Texts(v), (std::vector<std::string>{"wood", "changed", "third"}));
}

TEST_F(ConsoleTest, VectorKeepsItsItemsWhenGrowingFails) {
  velmar_Vector<host::Int32> v;
  ASSERT_TRUE(v.Add(1));
  ASSERT_TRUE(v.Add(2));
  const host::Int64 reports = host::test::OutOfMemoryReports();
  // FailAllocations takes the number of allocations to let through and then the number to fail.
  // Here the very next allocation fails, which is the doubled array needed for a third item.
  host::test::FailAllocations(0, 1);  // the larger item array
  EXPECT_FALSE(v.Add(3));
  // The failure must be reported to the host's out-of-memory counter while count, capacity and
  // items stay as they were.
  EXPECT_GT(host::test::OutOfMemoryReports(), reports);
  EXPECT_EQ(v.count, 2);
  EXPECT_EQ(v.capacity, 2);
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], 2);
  // The fault is spent, so this Add grows the array to capacity 4.
  EXPECT_TRUE(v.Add(3));  // the next try succeeds
  EXPECT_EQ(Items(v), (std::vector<host::Int32>{1, 2, 3}));
}

TEST_F(ConsoleTest, VectorKeepsItsItemsWhenTheCellFails) {
  velmar_Vector<host::Int32> v;
  ASSERT_TRUE(v.Add(1));
  // Each Add also allocates a cell for the item, even when the array has room, and a failed cell
  // leaves count unchanged.
  host::test::FailAllocations(0, 1);  // the cell (capacity 2 has room)
  EXPECT_FALSE(v.Add(2));
  EXPECT_EQ(v.count, 1);
  EXPECT_EQ(Items(v), (std::vector<host::Int32>{1}));
}

TEST_F(ConsoleTest, SplittingStopsAtAFailedAllocation) {
  // The array, the cell for "a" and the cell for "b" succeed; the cell for "c" fails, so splitting
  // stops with two pieces and does not skip ahead to "d".
  host::test::FailAllocations(3, 100);  // array, cell, cell succeed; the rest fails
  auto pieces = SplitToStrings(host::String("a,b,c,d"), host::String(","));
  EXPECT_EQ(Texts(pieces), (std::vector<std::string>{"a", "b"}));
  // Turning faults off keeps the remaining failures from hitting later allocations in other tests.
  host::test::FailAllocations(0, 0);
}

// ---- file names and white space ----

TEST_F(ConsoleTest, SplitFileNameTakesTheLastComponentApart) {
  struct Case {
    const char* path;
    const char* name;
    const char* suffix;
  };
  // The name and suffix come from the last component after '/' or '\\', split at its last dot. A
  // dot in a folder name does not count, and an empty path gives two empty results.
  const Case cases[] = {
      {"/textures/wood.jpg", "wood", "jpg"},
      {"wood.jpg", "wood", "jpg"},
      {"C:\\maps\\oak.old.png", "oak.old", "png"},
      {"/scenes/house", "house", ""},
      {"/scenes.v2/house", "house", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    const host::FileName path(c.path);
    // Presetting "stale" checks that both outputs are overwritten, even when the result is empty.
    host::String name("stale");
    host::String suffix("stale");
    SplitFileName(path, name, suffix);
    EXPECT_EQ(name.Utf8(), c.name) << c.path;
    EXPECT_EQ(suffix.Utf8(), c.suffix) << c.path;
    // The input path must stay unchanged.
    EXPECT_EQ(path.GetString().Utf8(), c.path);
  }
}

TEST_F(ConsoleTest, RemoveWhiteSpaceDropsTheSixStandardCharacters) {
  // The six characters are space, \t, \n, \v, \f and \r. Bytes of multi-byte UTF-8 characters are
  // never removed.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"   ", ""},
      {" a b\tc\nd\ve\ff\rg ", "abcdefg"},
      {"no_space", "no_space"},
      {"\xC3\xA4 \xC3\xB6", "\xC3\xA4\xC3\xB6"},
      // A no-break space is not white space for the standard classification.
      {"a\xC2\xA0" "b", "a\xC2\xA0" "b"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(RemoveWhiteSpace(host::String(in)).Utf8(), out) << in;
}

// ---- message boxes and the hyperlink ----

TEST_F(ConsoleTest, MessageBoxesUseOkWithTheirIcon) {
  struct Case {
    host::Int32 (*show)(const host::String&);
    host::Int32 flags;
  };
  // Each function pairs with the flags value its box must carry.
  const Case cases[] = {{MessageStop, 16}, {MessageWarning, 48}, {MessageInfo, 64}};
  for (const Case& c : cases) {
    // Resetting per case keeps MessageBoxes()[0] bound to this case and leaves exactly one queued
    // answer.
    host::test::Reset();
    host::test::QueueMessageAnswer(host::GEMB_R::V_CANCEL);
    // The function returns the queued answer unchanged, even when it is not OK.
    EXPECT_EQ(c.show(host::String("Texture missing")), host::GEMB_R::V_CANCEL);
    ASSERT_EQ(host::test::MessageBoxes().size(), 1u);
    EXPECT_EQ(host::test::MessageBoxes()[0].text, "Texture missing");
    EXPECT_EQ(host::test::MessageBoxes()[0].flags, c.flags);
  }
}

TEST_F(ConsoleTest, SetHyperlinkSetsLinkAndText) {
  host::GeDialog dialog;
  dialog.AddCustomGui(11005, host::CUSTOMGUI_HYPERLINK);
  // A second hyperlink gadget checks that only the addressed id is changed.
  dialog.AddCustomGui(11006, host::CUSTOMGUI_HYPERLINK);
  SetHyperlink(&dialog, 11005, host::String("Home page"), host::String("https://example.org/kelvo"));
  auto* link = dynamic_cast<host::HyperLinkGadget*>(dialog.FindCustomGui(11005, host::CUSTOMGUI_HYPERLINK));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->GetText().Utf8(), "Home page");
  EXPECT_EQ(link->GetLink().Utf8(), "https://example.org/kelvo");
  auto* other = dynamic_cast<host::HyperLinkGadget*>(dialog.FindCustomGui(11006, host::CUSTOMGUI_HYPERLINK));
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(other->GetText().IsEmpty());
  EXPECT_TRUE(other->GetLink().IsEmpty());
}

TEST_F(ConsoleTest, SetHyperlinkLeavesOtherGadgetsAlone) {
  host::GeDialog dialog;
  // Same id, different gadget type: SetHyperlink must find only a hyperlink gadget there.
  dialog.AddCustomGui(11005, 1000475);  // a gadget of another type under the id
  SetHyperlink(&dialog, 11005, host::String("text"), host::String("link"));
  SetHyperlink(&dialog, 11099, host::String("text"), host::String("link"));  // no gadget at all
  // A null dialog, a missing id and a wrong-typed gadget are each ignored without crashing.
  SetHyperlink(nullptr, 11005, host::String("text"), host::String("link"));
  EXPECT_EQ(dialog.FindCustomGui(11005, host::CUSTOMGUI_HYPERLINK), nullptr);
  const host::CustomGadget* gadget = dialog.FindCustomGui(11005, 1000475);
  ASSERT_NE(gadget, nullptr);
  // The foreign gadget must still exist and must not have been replaced by a hyperlink.
  EXPECT_EQ(dynamic_cast<const host::HyperLinkGadget*>(gadget), nullptr);
}

}  // namespace
