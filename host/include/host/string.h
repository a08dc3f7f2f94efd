// Host strings: UTF-8 inside. Positions and lengths count characters (code points), not bytes.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "host/types.h"

namespace host {

class String {
 public:
  String() = default;
  String(const char* utf8);         // NOLINT(google-explicit-constructor): host strings convert from literals
  String(std::string utf8);         // NOLINT(google-explicit-constructor)
  String(std::string_view utf8);    // NOLINT(google-explicit-constructor)

  // Makes a string from bytes: UTF-8 (invalid sequences become U+FFFD) or the host's
  // default 8-bit decoding, which is ISO-8859-1. Reading stops at the first zero byte.
  static String FromUtf8(const char* bytes, Int64 count);
  static String FromLatin1(const char* bytes, Int64 count);
  static String FromInt(Int64 value);
  // digitsBefore < 0 and digitsAfter -1 mean "as many as needed"; digitsAfter below -1 means at
  // most that many digits after the point, without trailing zeros; exponent forces e-notation.
  static String FromFloat(double value, Int32 digitsBefore = -1, Int32 digitsAfter = -1, bool exponent = false);

  const std::string& Utf8() const { return text_; }
  Int64 Length() const;  // characters
  bool IsEmpty() const { return text_.empty(); }
  char32_t CharAt(Int64 index) const;  // 0 when out of range

  // Search from character position start; pos receives the character position of the match.
  bool Find(const String& what, Int64* pos, Int64 start = 0) const;
  bool FindLast(const String& what, Int64* pos) const;
  String Sub(Int64 start, Int64 count) const;  // clamped to the string
  String Left(Int64 count) const { return Sub(0, count); }
  String Right(Int64 count) const;

  // Exact, case-sensitive comparison by character code: <0, 0, >0.
  Int32 Compare(const String& other) const;
  // Comparison that ignores letter case (ASCII and Latin-1 letters).
  Int32 CompareNoCase(const String& other) const;
  // Comparison by mode: STRINGCOMPARE_EXACT as Compare, STRINGCOMPARE_NOCASE as CompareNoCase,
  // STRINGCOMPARE_NATURAL case-sensitive with runs of digits compared by their value; of two runs
  // of equal value the one with fewer leading zeros comes first ("Wall9" < "Wall10", "1" < "01"),
  // so only equal strings compare equal. Another mode compares exactly.
  Int32 Compare(const String& other, Int32 mode) const;
  String ToUpper() const;
  String ToLower() const;

  // Whole-string integer and real parsing; ok is false when the text is not a number.
  Int32 ParseInt32(bool* ok = nullptr) const;
  double ParseFloat(bool* ok = nullptr) const;

  // Zero-terminated UTF-8 into buf; cut at a character boundary to fit size-1 bytes.
  // Returns the number of bytes written without the terminator.
  Int64 CopyUtf8(char* buf, Int64 size) const;
  // Zero-terminated 8-bit (ISO-8859-1) bytes; characters outside it become '?'.
  Int64 CopyLatin1(char* buf, Int64 size) const;
  // The whole string in that 8-bit form, one byte per character, without a terminator.
  std::string Latin1() const;

  String& operator+=(const String& other) { text_ += other.text_; return *this; }
  String& AppendChar(char32_t c);
  friend String operator+(String a, const String& b) { a += b; return a; }
  friend bool operator==(const String& a, const String& b) { return a.text_ == b.text_; }
  friend bool operator!=(const String& a, const String& b) { return a.text_ != b.text_; }
  friend bool operator<(const String& a, const String& b) { return a.Compare(b) < 0; }

 private:
  std::string text_;
};

constexpr Int32 STRINGCOMPARE_EXACT = 0;
constexpr Int32 STRINGCOMPARE_NOCASE = 1;
constexpr Int32 STRINGCOMPARE_NATURAL = 2;

// A number as text: intDigits -1 as many integer digits as needed (more: padded with zeros);
// fracDigits 0 or more exactly that many decimals, below 0 at most -fracDigits decimals with
// trailing zeros (and a trailing point) trimmed.
String FloatToString(double value, Int32 intDigits, Int32 fracDigits);

// A growable array of host strings.
class StringArray {
 public:
  void Append(const String& s) { items_.push_back(s); }
  void Reset() { items_.clear(); }
  Int32 GetCount() const { return static_cast<Int32>(items_.size()); }
  const String& operator[](Int32 i) const { return items_[static_cast<size_t>(i)]; }
  String& operator[](Int32 i) { return items_[static_cast<size_t>(i)]; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<String> items_;
};

}  // namespace host
