// cLoader: typed parameter blocks and the grammar of parameter names.
#include <algorithm>

#include "import_c4d_Loader.h"
#include "velmar_Console.h"

namespace {
constexpr host::Int32 kOutOfMemory = static_cast<host::Int32>(host::FILEERROR::OUTOFMEMORY);
// The fewest bytes one parameter takes: its name's count and its type.
constexpr host::Int64 kSmallestParam = 8;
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
    if (ParseParamName(host::String::FromLatin1(param.name, sizeof param.name), param.nameParts)) ++block.c4dCount;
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

bool cLoader::ParseParamName(const host::String& name, XmlParamName& parts) {
  host::StringArray pieces;
  SplitToArray(name, "_", pieces);
  const host::Int32 n = pieces.GetCount();
  // Compared before upper-casing: only names that begin with "C4D" in capitals parse.
  if ((n != 3 && n != 4) || pieces[0] != host::String("C4D")) return false;
  const host::String prefix = pieces[0].ToUpper();
  const host::String group = pieces[1].ToUpper();
  const host::String key = pieces[2].ToUpper();
  XmlParamName parsed{};
  prefix.CopyUtf8(parsed.prefix, sizeof parsed.prefix);
  group.CopyUtf8(parsed.group, sizeof parsed.group);
  key.CopyUtf8(parsed.key, sizeof parsed.key);
  (prefix + "_" + group + "_" + key).CopyUtf8(parsed.fullName, sizeof parsed.fullName);
  parsed.index = n == 4 ? pieces[3].ParseInt32() : 0;
  parsed.valid = 1;
  parts = parsed;
  return true;
}
