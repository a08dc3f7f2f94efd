// cLoader: typed parameter blocks and the grammar of parameter names.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <limits>
#include <string_view>

#include "import_c4d_Loader.h"

namespace {
constexpr host::Int32 kOutOfMemory = static_cast<host::Int32>(host::FILEERROR::OUTOFMEMORY);
// The fewest bytes one parameter takes: its name's count and its type.
constexpr host::Int64 kSmallestParam = 8;

// The parts of a parameter name are read from its Latin-1 bytes as the host's strings would read
// them (each byte one character, upper-cased by the host's rules, stored as UTF-8), without
// building strings: the lights' blocks hold thousands of names.
constexpr char kNameSeparator = '_';
constexpr std::string_view kNamePrefix = "C4D";

// A fixed-size text field that takes whole UTF-8 characters while they fit before its zero, as
// host::String::CopyUtf8 cuts: the first character that does not fit ends the text.
class cFieldText {
 public:
  cFieldText(char* field, std::size_t size) : field_(field), room_(size - 1) {}
  // Text in UTF-8: its whole characters while they fit.
  void Add(std::string_view utf8) {
    if (full_) return;
    std::size_t take = utf8.size();
    if (take > room_ - used_) {
      take = room_ - used_;
      // A character cut at the end goes whole: not at all.
      while (take > 0 && (static_cast<unsigned char>(utf8[take]) & 0xC0) == 0x80) --take;
      full_ = true;
    }
    std::memcpy(field_ + used_, utf8.data(), take);
    used_ += take;
  }
  std::string_view Text() const { return std::string_view(field_, used_); }
  // The upper case of each Latin-1 character of the bytes, as host::String::ToUpper maps it.
  void AddUpper(std::string_view latin1) {
    // Names are mostly ASCII: such a character is one byte, written where it goes; the count
    // stays local, as the field's bytes could otherwise be taken to change it.
    if (full_) return;
    std::size_t used = used_;
    for (const char byte : latin1) {
      char32_t c = static_cast<unsigned char>(byte);
      if (c < 0x80) {
        if (used == room_) {
          full_ = true;
          break;
        }
        field_[used++] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        continue;
      }
      if (c >= 0xE0 && c <= 0xFE && c != 0xF7) {
        c -= 32;
      } else if (c == 0xFF) {
        c = 0x178;  // y with diaeresis: its upper case lies outside Latin-1
      }
      const char two[2] = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
      used_ = used;
      Add(std::string_view(two, 2));
      used = used_;
      if (full_) break;
    }
    used_ = used;
  }

 private:
  char* field_;  // zeroed beforehand, so the text ends where the adding stopped
  std::size_t room_;
  std::size_t used_ = 0;
  bool full_ = false;
};

bool IsNameBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The number of the name's fourth part as host::String::ParseInt32 reads it: blanks around it, one
// sign, digits only, within Int32; anything else is 0. Bytes above 127 are neither blanks nor
// digits in Latin-1 or in UTF-8, so the Latin-1 bytes read alike.
host::Int32 NameIndex(std::string_view t) {
  while (!t.empty() && IsNameBlank(t.front())) t.remove_prefix(1);
  while (!t.empty() && IsNameBlank(t.back())) t.remove_suffix(1);
  bool negative = false;
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  if (t.empty() || t[0] < '0' || t[0] > '9') return 0;
  host::Int64 magnitude = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), magnitude);
  if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return 0;
  const host::Int64 v = negative ? -magnitude : magnitude;
  if (v < std::numeric_limits<host::Int32>::min() || v > std::numeric_limits<host::Int32>::max()) return 0;
  return static_cast<host::Int32>(v);
}

}  // namespace

host::Int32 cLoader::ReadParamBlock(AcParamBlock& block, cParamMemory& memory) {
  block.paramCount = 0;
  block.c4dCount = 0;
  block.params = nullptr;
  memory.params.Reset();
  memory.tables.Reset();
  host::Int32 count = 0;
  if (!ReadInt(count)) return FileError();
  if (count < 0 || count > BytesLeft() / kSmallestParam) {
    Damaged(host::FILEERROR::WRONG_VALUE, "parameter count %d does not fit the file", static_cast<int>(count));
    return FileError();
  }
  if (count == 0) return FileError();
  if (!memory.params.Allocate(count)) return kOutOfMemory;
  block.params = memory.params.get();
  block.paramCount = count;

  for (host::Int32 i = 0; i < count; ++i) {
    XmlParam& param = block.params[i];
    ReadTextField(param.name, sizeof param.name, -1);
    if (ParseParamName(param.name, sizeof param.name, param.nameParts)) ++block.c4dCount;
    ReadInt(param.type);
    if (Failed()) return FileError();
    switch (param.type) {
      case PARAM_NONE:
        break;
      case PARAM_REAL:
        ReadReal(param.value.real);
        break;
      case PARAM_TEXT:
        ReadTextField(param.value.text, sizeof param.value.text, -1);
        break;
      default: {
        host::Int32 rows = 0;
        host::Int32 cols = 0;
        ReadInt(rows);
        ReadInt(cols);
        if (Failed()) return FileError();
        // Blocks without tables need no table slots.
        if (memory.tables == nullptr && !memory.tables.Allocate(count)) return kOutOfMemory;
        const host::Int32 result = ReadParamTable(param, memory.tables[i], rows, cols);
        if (result != 0) return result;
      }
    }
    if (Failed()) return FileError();
  }
  return FileError();
}

host::Int32 cLoader::ReadParamTable(XmlParam& param, velmar_OwnedArray<XmlParamValue>& cellMemory,
                                    host::Int32 rows, host::Int32 cols) {
  // A negative column count is one column (cells = rows x max(cols, 1)); only rows cannot be negative.
  if (rows < 0) {
    Damaged(host::FILEERROR::WRONG_VALUE, "table of %d x %d cells in parameter '%s'", static_cast<int>(rows),
            static_cast<int>(cols), param.name);
    return FileError();
  }
  const bool texts = param.type == PARAM_TEXT_TABLE;
  const host::Int64 cells = static_cast<host::Int64>(rows) * std::max<host::Int64>(cols, 1);
  const host::Int64 smallestCell = texts ? 4 : (doubleReals ? 8 : 4);
  if (cells > BytesLeft() / smallestCell) {
    Damaged(host::FILEERROR::WRONG_VALUE, "table of %d x %d cells in parameter '%s' does not fit the file",
            static_cast<int>(rows), static_cast<int>(cols), param.name);
    return FileError();
  }
  param.rows = rows;
  param.cols = cols;
  if (!cellMemory.Allocate(cells)) return kOutOfMemory;
  param.table = cellMemory.get();
  for (host::Int64 c = 0; c < cells; ++c) {
    if (texts) {
      ReadTextField(param.table[c].text, sizeof param.table[c].text, -1);
    } else {
      ReadReal(param.table[c].real);
    }
    if (Failed()) return FileError();
  }
  return 0;
}

bool cLoader::ParseParamName(const char* latin1, host::Int64 size, XmlParamName& parts) {
  if (latin1 == nullptr || size <= 0) return false;
  const std::string_view name(latin1, strnlen(latin1, static_cast<std::size_t>(size)));
  // Three or four parts between separators, empty ones included; the first is "C4D" in capitals.
  std::string_view pieces[4];
  std::size_t n = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = name.find(kNameSeparator, start);
    if (n == std::size(pieces)) return false;
    pieces[n++] = name.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (n < 3 || pieces[0] != kNamePrefix) return false;
  // Written in place over zeros: every text ends where its adding stopped.
  XmlParamName& parsed = parts;
  parsed = XmlParamName{};
  cFieldText prefix(parsed.prefix, sizeof parsed.prefix);
  cFieldText group(parsed.group, sizeof parsed.group);
  cFieldText key(parsed.key, sizeof parsed.key);
  prefix.AddUpper(pieces[0]);
  group.AddUpper(pieces[1]);
  key.AddUpper(pieces[2]);
  // The full name repeats the three texts just made: a field as large as the full name's holds at
  // least the part of its piece that the full name has room for after the prefix.
  static_assert(sizeof parsed.group == sizeof parsed.fullName && sizeof parsed.key == sizeof parsed.fullName);
  const char separator[1] = {kNameSeparator};
  cFieldText fullName(parsed.fullName, sizeof parsed.fullName);
  fullName.Add(prefix.Text());
  fullName.Add(std::string_view(separator, 1));
  fullName.Add(group.Text());
  fullName.Add(std::string_view(separator, 1));
  fullName.Add(key.Text());
  parsed.index = n == 4 ? NameIndex(pieces[3]) : 0;
  parsed.valid = 1;
  return true;
}
