/*
 * Implements the host's String, which stores its text as UTF-8 in text_ and measures lengths,
 * positions and counts in code points. Private helpers decode and encode one code point at a time
 * and turn ill-formed input into U+FFFD. The constructors and factories shown validate, sanitize
 * or encode their bytes, so the text stays well-formed. The byte-wise searches, comparisons and
 * offset walks rely on that. Case mapping covers only ASCII and Latin-1, and the Latin-1
 * conversions write '?' for anything above U+00FF.
 */
#include "host/string.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace host {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t c) {
  // Surrogates and values above U+10FFFF cannot be encoded and become U+FFFD. Example: U+00E9
  // takes the two-byte branch, giving 0xC0|3 = C3 and 0x80|0x29 = A9.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Decodes one character at bytes[i]. An ill-formed sequence yields U+FFFD and consumes its
// longest valid prefix (at least one byte), so each broken sequence becomes one replacement.
char32_t DecodeOne(const unsigned char* bytes, size_t size, size_t& i) {
  const unsigned char b0 = bytes[i];
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  size_t need = 0;
  char32_t c = 0;
  // Only the second byte has a narrowed range, which excludes overlong forms, surrogates and
  // values above U+10FFFF; later bytes only need to lie in 80 to BF.
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    c = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    c = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    // C0, C1, F5 to FF and stray continuation bytes can never start a character and are consumed
    // alone.
    ++i;
    return kReplacement;
  }
  size_t j = i + 1;
  for (size_t k = 0; k < need; ++k, ++j) {
    if (j >= size) {
      i = j;
      return kReplacement;
    }
    const unsigned char b = bytes[j];
    const unsigned char low = k == 0 ? lo : 0x80;
    const unsigned char high = k == 0 ? hi : 0xBF;
    // A bad continuation byte stops the sequence at its own position, so it is decoded afresh: E2
    // 82 41 gives U+FFFD for E2 82, then 'A'.
    if (b < low || b > high) {
      i = j;
      return kReplacement;
    }
    c = (c << 6) | (b & 0x3F);
  }
  i = j;
  return c;
}

bool IsValidUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t i = 0;
  while (i < s.size()) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    const size_t start = i;
    if (DecodeOne(p, s.size(), i) == kReplacement) {
      // A genuine U+FFFD is three bytes EF BF BD; anything else that decodes to it is broken.
      if (i - start != 3 || p[start] != 0xEF || p[start + 1] != 0xBF || p[start + 2] != 0xBD) return false;
    }
  }
  return true;
}

std::string Sanitize(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  // Each ill-formed piece becomes the three bytes of U+FFFD, so the output may outgrow its
  // reservation.
  size_t i = 0;
  while (i < s.size()) AppendUtf8(out, DecodeOne(p, s.size(), i));
  return out;
}

// Valid input is copied as it is; only broken text pays for re-encoding.
std::string Valid(std::string_view s) { return IsValidUtf8(s) ? std::string(s) : Sanitize(s); }

// Byte offset of a character position (clamped to the end).
size_t ByteOffset(const std::string& s, Int64 chars) {
  // Steps over a lead byte and its continuation bytes for each character; a count of zero or less
  // gives 0, and one beyond the text gives its size.
  size_t i = 0;
  for (Int64 n = 0; n < chars && i < s.size(); ++n) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return i;
}

Int64 CharCount(const char* data, size_t bytes) {
  // Counts the bytes that are not continuation bytes, which is one per character in well-formed
  // text.
  Int64 n = 0;
  for (size_t i = 0; i < bytes; ++i)
    if ((static_cast<unsigned char>(data[i]) & 0xC0) != 0x80) ++n;
  return n;
}

char32_t UpperOf(char32_t c) {
  // The Latin-1 letters from 0xE0 to 0xFE sit 32 above their upper cases, except 0xF7, the
  // division sign, which is not a letter. Example: é (0xE9) becomes É (0xC9).
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  if (c == 0xFF) return 0x178;  // the upper case of y with diaeresis lies outside Latin-1
  return c;                     // sharp s and the micro sign have no single upper-case letter here
}

char32_t LowerOf(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  // Mirror of UpperOf: 0xC0 to 0xDE, except 0xD7 (the multiplication sign), move up by 32.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  if (c == 0x178) return 0xFF;
  return c;
}

bool IsAscii(std::string_view s) {
  for (const char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// An ASCII character's upper case; every other byte as it is.
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; }

// The text with every character mapped. An ASCII byte is a character of its own and both maps keep
// ASCII within ASCII, so a run of them (an ASCII text is one) is copied whole and mapped in place,
// without decoding and encoding each: in a long name of mostly ASCII letters those were most of
// the work.
template <typename Map>
std::string MapChars(const std::string& s, Map map) {
  std::string out;
  out.reserve(s.size());
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t i = 0;
  while (i < s.size()) {
    size_t end = i;
    while (end < s.size() && p[end] < 0x80) ++end;
    if (end > i) {
      const size_t at = out.size();
      out.append(s, i, end - i);
      for (size_t k = at; k < out.size(); ++k) {
        out[k] = static_cast<char>(map(static_cast<unsigned char>(out[k])));
      }
      i = end;
      continue;
    }
    AppendUtf8(out, map(DecodeOne(p, s.size(), i)));
  }
  return out;
}

// The host's 8-bit form of one character: ISO-8859-1, '?' for what it cannot hold.
char Latin1Of(char32_t c) { return c <= 0xFF ? static_cast<char>(static_cast<unsigned char>(c)) : '?'; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The view points into s, which must outlive it.
std::string_view Trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return std::string_view(s).substr(b, e - b);
}

Int32 Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

}  // namespace

// A null pointer gives an empty string.
String::String(const char* utf8) : text_(utf8 == nullptr ? std::string() : Valid(utf8)) {}
String::String(std::string utf8) : text_(IsValidUtf8(utf8) ? std::move(utf8) : Sanitize(utf8)) {}
String::String(std::string_view utf8) : text_(Valid(utf8)) {}

String String::FromUtf8(const char* bytes, Int64 count) {
  String s;
  if (bytes == nullptr || count <= 0) return s;
  // The text ends at the first NUL within count bytes, or after count bytes if there is none.
  const auto* end = static_cast<const char*>(std::memchr(bytes, 0, static_cast<size_t>(count)));
  const size_t n = end != nullptr ? static_cast<size_t>(end - bytes) : static_cast<size_t>(count);
  s.text_ = Valid(std::string_view(bytes, n));
  return s;
}

String String::FromLatin1(const char* bytes, Int64 count) {
  String s;
  if (bytes == nullptr || count <= 0) return s;
  s.text_.reserve(static_cast<size_t>(count));
  // Each byte is its own code point, so 0xE9 becomes the two bytes C3 A9; a NUL ends the text
  // early.
  for (Int64 i = 0; i < count && bytes[i] != 0; ++i) AppendUtf8(s.text_, static_cast<unsigned char>(bytes[i]));
  return s;
}

String String::FromInt(Int64 value) { return String(std::to_string(value)); }

String String::FromFloat(double value, Int32 digitsBefore, Int32 digitsAfter, bool exponent) {
  // nan, inf and -inf are spelled out, so to_chars is only ever given finite values.
  if (!std::isfinite(value)) return String(std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf"));
  constexpr Int32 kMaxDigits = 340;
  std::array<char, 1200> buf{};
  std::to_chars_result r{};
  const auto fmt = exponent ? std::chars_format::scientific : std::chars_format::fixed;
  // A digitsAfter of -1 asks for the shortest round-trip form, and 0 or more asks for that many
  // decimals (at most 340). Below -1 asks for -digitsAfter decimals with trailing zeros trimmed;
  // e.g. -3 turns 1.5 into "1.500" and then "1.5".
  const bool trimZeros = digitsAfter < -1;
  if (trimZeros) digitsAfter = digitsAfter < -kMaxDigits ? kMaxDigits : -digitsAfter;
  if (digitsAfter < 0)
    r = std::to_chars(buf.data(), buf.data() + buf.size(), value, fmt);
  else
    r = std::to_chars(buf.data(), buf.data() + buf.size(), value, fmt, std::min(digitsAfter, kMaxDigits));
  std::string text(buf.data(), r.ec == std::errc() ? r.ptr : buf.data());
  if (trimZeros && !exponent && text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  if (text == "-0" || text.rfind("-0.", 0) == 0) {
    // Rounding can leave a minus sign on a zero ("-0.00"): show it without.
    if (text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  }
  // Pads the integer part with zeros after any sign: -3.5 with 3 digits before becomes "-003.5"
  // (sign length 1, 1 digit present, 3 wanted).
  if (digitsBefore > 0) {
    const size_t signLen = (!text.empty() && text[0] == '-') ? 1 : 0;
    size_t intEnd = text.find_first_of(".e", signLen);
    if (intEnd == std::string::npos) intEnd = text.size();
    const size_t have = intEnd - signLen;
    const size_t want = static_cast<size_t>(std::min(digitsBefore, kMaxDigits));
    if (have < want) text.insert(signLen, want - have, '0');
  }
  String s;
  s.text_ = std::move(text);
  return s;
}

Int64 String::Length() const { return CharCount(text_.data(), text_.size()); }

char32_t String::CharAt(Int64 index) const {
  if (index < 0) return 0;
  // A negative or past-the-end index gives 0 rather than a character.
  const size_t at = ByteOffset(text_, index);
  if (at >= text_.size()) return 0;
  size_t i = at;
  return DecodeOne(reinterpret_cast<const unsigned char*>(text_.data()), text_.size(), i);
}

bool String::Find(const String& what, Int64* pos, Int64 start) const {
  if (start < 0) start = 0;
  const size_t from = ByteOffset(text_, start);
  // ByteOffset clamps to the end, so a start past the length is refused here, while a start equal
  // to the length can still find an empty needle. E.g. on "abc", start 3 finds "" at 3 and start 5
  // fails.
  if (from > text_.size() || (from == text_.size() && start > Length())) return false;
  // A byte search is enough, because a well-formed needle can only match at a character boundary;
  // CharCount turns the byte offset back into characters.
  const size_t at = text_.find(what.text_, from);
  if (at == std::string::npos) return false;
  if (pos != nullptr) *pos = CharCount(text_.data(), at);
  return true;
}

bool String::FindLast(const String& what, Int64* pos) const {
  // An empty needle is found at the end, at position Length().
  const size_t at = text_.rfind(what.text_);
  if (at == std::string::npos) return false;
  if (pos != nullptr) *pos = CharCount(text_.data(), at);
  return true;
}

String String::Sub(Int64 start, Int64 count) const {
  String s;
  if (count <= 0) return s;
  // A negative start cuts the count by the part before the text: Sub(-2, 5) takes characters 0 to
  // 2.
  if (start < 0) {
    count += start;
    start = 0;
    if (count <= 0) return s;
  }
  const size_t b = ByteOffset(text_, start);
  // The end is counted from b on, so the count starts at the substring; both ends clamp to the
  // text.
  const size_t e = b + ByteOffset(text_.substr(b), count);
  s.text_ = text_.substr(b, e - b);
  return s;
}

String String::Right(Int64 count) const {
  const Int64 len = Length();
  if (count <= 0) return String();
  if (count >= len) return *this;
  return Sub(len - count, count);
}

Int32 String::Compare(const String& other) const {
  // Byte order of well-formed UTF-8 is the order of the code points.
  return Sign(text_.compare(other.text_));
}

Int32 String::CompareNoCase(const String& other) const {
  if (IsAscii(text_) && IsAscii(other.text_)) {
    // One byte per character: the decoding below would give the same codes.
    const std::size_t common = std::min(text_.size(), other.text_.size());
    for (std::size_t i = 0; i < common; ++i) {
      const char ca = AsciiUpper(text_[i]);
      const char cb = AsciiUpper(other.text_[i]);
      if (ca != cb) return ca < cb ? -1 : 1;
    }
    // When one text is a prefix of the other, the shorter one sorts first.
    if (text_.size() != other.text_.size()) return text_.size() > other.text_.size() ? 1 : -1;
    return 0;
  }
  const auto* a = reinterpret_cast<const unsigned char*>(text_.data());
  const auto* b = reinterpret_cast<const unsigned char*>(other.text_.data());
  size_t i = 0, j = 0;
  while (i < text_.size() && j < other.text_.size()) {
    // Characters are compared as code points after UpperOf, so "é" and "É" are equal, and a longer
    // text with the same start sorts after.
    const char32_t ca = UpperOf(DecodeOne(a, text_.size(), i));
    const char32_t cb = UpperOf(DecodeOne(b, other.text_.size(), j));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (i < text_.size()) return 1;
  if (j < other.text_.size()) return -1;
  return 0;
}

Int32 String::Compare(const String& other, Int32 mode) const {
  if (mode == STRINGCOMPARE_NOCASE) return CompareNoCase(other);
  // Any mode other than these two uses the plain, case-sensitive comparison.
  if (mode != STRINGCOMPARE_NATURAL) return Compare(other);
  const std::string& a = text_;
  const std::string& b = other.text_;
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (isDigit(a[i]) && isDigit(b[j])) {
      // Two runs of digits: by value (length of the significant part, then its digits), then
      // by the count of leading zeros.
      size_t zi = i;
      size_t zj = j;
      while (zi < a.size() && a[zi] == '0') ++zi;
      while (zj < b.size() && b[zj] == '0') ++zj;
      size_t ei = zi;
      size_t ej = zj;
      while (ei < a.size() && isDigit(a[ei])) ++ei;
      while (ej < b.size() && isDigit(b[ej])) ++ej;
      // Example: in "file9" against "file10" the significant parts have 1 and 2 digits, so "file9"
      // sorts first. "a1" sorts before "a01", which is equal in value but has more leading zeros.
      if (ei - zi != ej - zj) return ei - zi < ej - zj ? -1 : 1;
      const int digits = a.compare(zi, ei - zi, b, zj, ej - zj);
      if (digits != 0) return Sign(digits);
      if (zi - i != zj - j) return zi - i < zj - j ? -1 : 1;
      i = ei;
      j = ej;
      continue;
    }
    // Bytes of well-formed UTF-8 order as their code points do.
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

String FloatToString(double value, Int32 intDigits, Int32 fracDigits) {
  constexpr Int32 kMostDecimals = 340;
  const bool trim = fracDigits < 0;
  // The negation runs in Int64, so a fracDigits of the lowest Int32 cannot overflow. At most 340
  // decimals reach FromFloat, and the count it gets is never negative, so it does not trim.
  const auto decimals = static_cast<Int32>(std::min<Int64>(trim ? -static_cast<Int64>(fracDigits) : fracDigits, kMostDecimals));
  std::string text = String::FromFloat(value, intDigits, decimals).Utf8();
  // Trimming happens here: a fracDigits of -3 turns "2.500" into "2.5" and "2.000" into "2".
  if (trim && std::isfinite(value) && text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') text.pop_back();
    if (text == "-0") text = "0";
  }
  return String(text);
}

// Texts are mostly ASCII (names, keys), whose case changes byte by byte.
String String::ToUpper() const {
  String s;
  s.text_ = MapChars(text_, UpperOf);
  return s;
}

String String::ToLower() const {
  String s;
  s.text_ = MapChars(text_, LowerOf);
  return s;
}

// A failure returns 0 with *ok false; blanks around the number are allowed, at most one sign, and
// nothing else may follow.
Int32 String::ParseInt32(bool* ok) const {
  if (ok != nullptr) *ok = false;
  std::string_view t = Trimmed(text_);
  bool negative = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  // A digit must follow the sign, since from_chars would otherwise accept the second minus in
  // "--5".
  if (t.empty() || t[0] < '0' || t[0] > '9') return 0;
  Int64 magnitude = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), magnitude);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return 0;
  const Int64 v = negative ? -magnitude : magnitude;
  // The range check runs on Int64, so "-2147483648" passes while "2147483648" is refused.
  if (v < std::numeric_limits<Int32>::min() || v > std::numeric_limits<Int32>::max()) return 0;
  if (ok != nullptr) *ok = true;
  return static_cast<Int32>(v);
}

double String::ParseFloat(bool* ok) const {
  if (ok != nullptr) *ok = false;
  std::string_view t = Trimmed(text_);
  bool negative = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  // Only written numbers: no "inf", "nan" or hexadecimal forms, no second sign.
  if (t.empty() || !((t[0] >= '0' && t[0] <= '9') || t[0] == '.')) return 0.0;
  if (t.size() > 1 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) return 0.0;
  double v = 0.0;
  // The general format accepts fixed and exponent forms such as ".5" or "1e3"; the sign is applied
  // afterwards, so "-0" gives -0.0.
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return 0.0;
  if (ok != nullptr) *ok = true;
  return negative ? -v : v;
}

Int64 String::CopyUtf8(char* buf, Int64 size) const {
  if (buf == nullptr || size <= 0) return 0;
  // size counts the terminating NUL, and n backs off to a character start so no multi-byte
  // character is cut: "é" (C3 A9) copied into 2 bytes writes only the NUL and returns 0.
  size_t n = std::min(text_.size(), static_cast<size_t>(size - 1));
  while (n > 0 && n < text_.size() && (static_cast<unsigned char>(text_[n]) & 0xC0) == 0x80) --n;
  std::memcpy(buf, text_.data(), n);
  buf[n] = 0;
  return static_cast<Int64>(n);
}

Int64 String::CopyLatin1(char* buf, Int64 size) const {
  if (buf == nullptr || size <= 0) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(text_.data());
  // One byte per character; the text is cut after size-1 characters and NUL-terminated.
  size_t i = 0;
  Int64 n = 0;
  while (i < text_.size() && n < size - 1) buf[n++] = Latin1Of(DecodeOne(p, text_.size(), i));
  buf[n] = 0;
  return n;
}

std::string String::Latin1() const {
  if (IsAscii(text_)) return text_;  // ASCII is its own 8-bit form
  std::string out;
  out.reserve(text_.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text_.data());
  size_t i = 0;
  while (i < text_.size()) out.push_back(Latin1Of(DecodeOne(p, text_.size(), i)));
  return out;
}

String& String::AppendChar(char32_t c) {
  // Invalid code points are appended as U+FFFD.
  AppendUtf8(text_, c);
  return *this;
}

}  // namespace host
