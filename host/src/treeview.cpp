/*
 * Implements a tree-view gadget that draws into a TreeViewArea, which only appends text records
 * such as pen, fill, line, text and icon to a display list, so drawing can be checked as strings.
 * The gadget walks rows through the TreeViewFunctions callbacks given to SetRoot, and until then
 * Refresh and the user calls do nothing useful. SetLayout fixes the columns and SetColumnWidth
 * sets their widths. Refresh repaints the header and every shown row, while the User methods,
 * including the text-driven UserAction, forward clicks, selection and expansion to the callbacks.
 * TreeViewFunctions supplies do-nothing defaults, and a maker registered at load time lets dialogs
 * create these gadgets.
 */
#include "host/treeview.h"

#include <cstdint>
#include <memory>
#include <string>

#include "host/bitmap.h"
#include "host/document.h"

namespace host {

namespace {

// The header is one font line plus four pixels, and rows start just below it.
constexpr Int32 kHeaderHeight = TreeViewArea::kFontHeight + 4;
// The host's own object icons, which need no registration.
constexpr Int32 kHostIcons[] = {Onull, Opolygon, Olight, Ocamera, Oinstance};

std::string Num(Int32 v) { return std::to_string(v); }

// One display-list line: the word, then each value after a blank (built piecewise, which keeps a
// Release build of GCC 12 free of its false restrict warning).
template <typename... Values>
std::string Record(const char* word, const Values&... values) {
  // For example, Record("fill", "0", "0", "10", "5") gives "fill 0 0 10 5".
  std::string line(word);
  ((line += ' ', line += values), ...);
  return line;
}

// Dialogs make their tree-view gadgets through this maker.
const bool kTreeViewMaker = [] {
  // Runs once while this file's statics are initialized; the bool itself is never read.
  RegisterCustomGadgetMaker(CUSTOMGUI_TREEVIEW,
                            []() -> std::unique_ptr<CustomGadget> { return std::make_unique<TreeViewGadget>(); });
  return true;
}();

}  // namespace

// Packs exactly four characters, with the first one in the top byte: "ABCD" gives 0x41424344. Null
// or any other length gives 0.
Int32 FourCC(const char* text) {
  if (text == nullptr) return 0;
  const std::string s(text);
  if (s.size() != 4) return 0;
  Int32 code = 0;
  for (char c : s) code = static_cast<Int32>((static_cast<UInt32>(code) << 8) | static_cast<unsigned char>(c));
  return code;
}

// ---- the drawing area ----

Int32 TreeViewArea::TextWidth(const String& text) const {
  // Width is the UTF-8 byte count times kCharWidth, so a two-byte character counts as two widths.
  return static_cast<Int32>(text.Utf8().size()) * kCharWidth;
}
void TreeViewArea::SetPen(Int32 colour) { list_.push_back(Record("pen", Num(colour))); }
void TreeViewArea::SetPen(const Vector& colour) {
  list_.push_back(Record("pen", std::to_string(colour.x), std::to_string(colour.y), std::to_string(colour.z)));
}
void TreeViewArea::SetOpacity(double opacity) { list_.push_back(Record("opacity", std::to_string(opacity))); }
void TreeViewArea::SetFont(Int32 font) { list_.push_back(Record("font", Num(font))); }
void TreeViewArea::SetTextColour(Int32 text, Int32 background) {
  list_.push_back(Record("textcolour", Num(text), Num(background)));
}
void TreeViewArea::FillRect(Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
  list_.push_back(Record("fill", Num(x1), Num(y1), Num(x2), Num(y2)));
}
void TreeViewArea::Line(Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
  list_.push_back(Record("line", Num(x1), Num(y1), Num(x2), Num(y2)));
}
void TreeViewArea::Text(const String& text, Int32 x, Int32 y) {
  // Quoting keeps an empty text, or one containing blanks, as a single field of the record.
  std::string quoted(1, '"');
  quoted += text.Utf8();
  quoted += '"';
  list_.push_back(Record("text", quoted, Num(x), Num(y)));
}
void TreeViewArea::Icon(Int32 id, Int32 x, Int32 y, Int32 w, Int32 h, Int32 flags) {
  // An icon is known if it is registered or is one of the host's own ids. Any other id gets a
  // trailing " missing" on its record.
  bool known = GetIcon(id) != nullptr;
  for (Int32 hostIcon : kHostIcons) known = known || hostIcon == id;
  std::string line = Record("icon", Num(id), Num(x), Num(y), Num(w), Num(h), Num(flags));
  if (!known) line += " missing";
  list_.push_back(line);
}

// ---- the host's defaults of the callbacks ----

void* TreeViewFunctions::PrevRow(void*, void*, void*) { return nullptr; }
Int32 TreeViewFunctions::CellWidth(void*, void*, void*, Int32, TreeViewArea*) { return 0; }
Int32 TreeViewFunctions::HeaderCellWidth(void*, void*, Int32, TreeViewArea*) { return 0; }
Int32 TreeViewFunctions::RowHeight(void*, void*, void*, Int32, TreeViewArea* area) {
  return area != nullptr ? area->FontHeight() : TreeViewArea::kFontHeight;
}
void TreeViewFunctions::PaintCell(void*, void*, void*, Int32, TreeDrawInfo*, const Vector&) {}
bool TreeViewFunctions::PaintHeader(void*, void*, Int32, TreeDrawInfo*) { return false; }
void TreeViewFunctions::ExpandRow(void*, void*, void*, bool) {}
Int64 TreeViewFunctions::RowKey(void*, void*, void* row) { return static_cast<Int64>(reinterpret_cast<std::intptr_t>(row)); }
Int32 TreeViewFunctions::DragKind(void*, void*, void*) { return 0; }
void TreeViewFunctions::ContextMenu(void*, void*, void*, Int32, Container*) {}
Int32 TreeViewFunctions::SortDirectionOf(void*, void*, Int32) { return 0; }
bool TreeViewFunctions::ClickCell(void*, void*, void*, Int32, TreeMouseInfo*, bool) { return false; }
bool TreeViewFunctions::DoubleClickRow(void*, void*, void*, Int32, TreeMouseInfo*) { return false; }
bool TreeViewFunctions::ClickHeader(void*, void*, Int32, Int32, bool, Int32, Int32) { return false; }

// ---- the gadget ----

bool TreeViewGadget::SetLayout(Int32 columns, const Container& layout) {
  // Asking for more columns than the layout has entries fails and keeps the old columns. Otherwise
  // each column takes its layout entry's id, takes its Int32 value as the kind (LV_USER when the
  // entry has no data), and has width 0 until SetColumnWidth sets it.
  if (columns < 0 || columns > layout.GetCount()) return false;
  columns_.clear();
  for (Int32 i = 0; i < columns; ++i) {
    const Value* kind = layout.GetIndexData(i);
    columns_.push_back({layout.GetIndexId(i), kind != nullptr ? kind->GetInt32() : LV_USER, 0});
  }
  return true;
}

bool TreeViewGadget::SetColumnWidth(Int32 column, Int32 width) {
  for (Column& c : columns_) {
    if (c.id == column) {
      c.width = width;
      return true;
    }
  }
  return false;
}

bool TreeViewGadget::SetRoot(void* root, TreeViewFunctions* functions, void* userData) {
  // A null callback table is refused and the previous root stays. Root and userData may be null.
  if (functions == nullptr) return false;
  root_ = root;
  functions_ = functions;
  userData_ = userData;
  return true;
}

// Visits each parent before its children and enters only expanded rows: A (expanded, with A1 and
// A2) followed by B gives A, A1, A2, B.
void TreeViewGadget::Walk(void* row, std::vector<void*>& rows) const {
  for (; row != nullptr; row = functions_->NextRow(root_, userData_, row)) {
    rows.push_back(row);
    if (functions_->RowExpanded(root_, userData_, row)) Walk(functions_->FirstChild(root_, userData_, row), rows);
  }
}

std::vector<void*> TreeViewGadget::ShownRows() const {
  std::vector<void*> rows;
  if (functions_ != nullptr) Walk(functions_->FirstRow(root_, userData_), rows);
  return rows;
}

void* TreeViewGadget::FindRow(const String& name) const {
  if (functions_ == nullptr) return nullptr;
  // Rows under a collapsed parent are not searched, and the first exact name match wins.
  for (void* row : ShownRows()) {
    if (functions_->RowName(root_, userData_, row) == name) return row;
  }
  return nullptr;
}

void TreeViewGadget::Refresh() {
  // Counting and clearing happen before the callback check, so a refresh before SetRoot leaves an
  // empty list.
  refreshes_ += 1;
  area_.Clear();
  if (functions_ == nullptr) return;
  Int32 x = 0;
  for (const Column& c : columns_) {
    TreeDrawInfo info{&area_, x, 0, c.width, kHeaderHeight};
    // A header that the callback does not paint gets an empty text record at its left edge.
    if (!functions_->PaintHeader(root_, userData_, c.id, &info)) area_.Text(String(), x, 0);
    const Int32 direction = functions_->SortDirectionOf(root_, userData_, c.id);
    // A positive direction draws "^" and a negative one draws "v", one character in from the right
    // edge: a column at x 100 with width 50 puts the mark at 150 minus kCharWidth.
    if (direction != 0) area_.Text(direction > 0 ? "^" : "v", x + c.width - TreeViewArea::kCharWidth, 0);
    x += c.width;
  }
  Int32 y = kHeaderHeight;
  for (void* row : ShownRows()) {
    // A row is as tall as its tallest cell, so with no columns every row has height 0.
    Int32 height = 0;
    x = 0;
    for (const Column& c : columns_) {
      const Int32 h = functions_->RowHeight(root_, userData_, row, c.id, &area_);
      height = h > height ? h : height;
    }
    const bool selected = functions_->RowSelected(root_, userData_, row);
    for (const Column& c : columns_) {
      TreeDrawInfo info{&area_, x, y, c.width, height};
      // Tree columns show the row name, starred when selected. User columns go to PaintCell with a
      // fixed grey. Other kinds draw nothing but still take their width.
      if (c.kind == LV_TREE) {
        area_.Text((selected ? "*" : "") + functions_->RowName(root_, userData_, row), x, y);
      } else if (c.kind == LV_USER) {
        functions_->PaintCell(root_, userData_, row, c.id, &info, Vector{0.2, 0.2, 0.2});
      }
      x += c.width;
    }
    y += height;
  }
}

bool TreeViewGadget::UserClickCell(void* row, Int32 column, bool rightButton) {
  if (functions_ == nullptr || row == nullptr) return false;
  TreeMouseInfo mouse;
  // An unhandled left click makes the row the new selection, yet the method still returns false.
  if (functions_->ClickCell(root_, userData_, row, column, &mouse, rightButton)) return true;
  if (!rightButton) UserSelect(row, SELECTION_NEW);
  return false;
}

bool TreeViewGadget::UserDoubleClick(void* row) {
  if (functions_ == nullptr || row == nullptr) return false;
  TreeMouseInfo mouse;
  return functions_->DoubleClickRow(root_, userData_, row, 0, &mouse);
}

bool TreeViewGadget::UserClickHeader(Int32 column, bool doubleClick, Int32 channel) {
  if (functions_ == nullptr) return false;
  return functions_->ClickHeader(root_, userData_, column, channel, doubleClick, 0, 0);
}

void TreeViewGadget::UserSelect(void* row, Int32 mode) {
  if (functions_ != nullptr && row != nullptr) functions_->SelectRow(root_, userData_, row, mode);
}

void TreeViewGadget::UserExpand(void* row, bool expanded) {
  if (functions_ != nullptr && row != nullptr) functions_->ExpandRow(root_, userData_, row, expanded);
}

Container TreeViewGadget::UserContextMenu(void* row, Int32 column) {
  Container menu;
  // Reset and Remove come first, and the callback may change the menu. Row is passed on even when
  // it is null.
  menu.SetString(ID_TREEVIEW_CONTEXT_RESET, "Reset");
  menu.SetString(ID_TREEVIEW_CONTEXT_REMOVE, "Remove");
  if (functions_ != nullptr) functions_->ContextMenu(root_, userData_, row, column, &menu);
  return menu;
}

bool TreeViewGadget::UserAction(const String& action) {
  const std::string text = action.Utf8();
  // Actions read as verb:rest. "header:" clicks the column whose id is FourCC of the rest, and
  // always returns true.
  const auto colon = text.find(':');
  if (colon == std::string::npos) return false;
  const std::string verb = text.substr(0, colon);
  std::string rest = text.substr(colon + 1);
  if (verb == "header") {
    UserClickHeader(FourCC(rest.c_str()));
    return true;
  }
  Int32 column = 0;
  // Click verbs name a column before the row: "rclick:name:Cube" right-clicks column
  // FourCC("name") in row Cube. The row name may contain further colons.
  if (verb == "click" || verb == "rclick") {
    const auto second = rest.find(':');
    if (second == std::string::npos) return false;
    column = FourCC(rest.substr(0, second).c_str());
    rest = rest.substr(second + 1);
  }
  // An unknown row fails before the verb is checked.
  void* row = FindRow(String(rest));
  if (row == nullptr) return false;
  if (verb == "click" || verb == "rclick") {
    UserClickCell(row, column, verb == "rclick");
  } else if (verb == "double") {
    UserDoubleClick(row);
  } else if (verb == "select" || verb == "add" || verb == "sub") {
    UserSelect(row, verb == "select" ? SELECTION_NEW : (verb == "add" ? SELECTION_ADD : SELECTION_SUB));
  } else if (verb == "expand" || verb == "fold") {
    UserExpand(row, verb == "expand");
  } else {
    return false;
  }
  return true;
}

}  // namespace host
