// The tree-view custom gadget: a tree of rows that the plug-in owns and describes through a
// callback object (TreeViewFunctions). The gadget walks the rows through FirstRow, FirstChild
// (for expanded rows) and NextRow, names them with RowName, paints the header and the user-drawn
// cells into a recorded display list, and passes the user's clicks, selections and expansions to
// the callbacks as the host would.
#pragma once
#include <string>
#include <vector>

#include "host/container.h"
#include "host/dialog.h"
#include "host/string.h"
#include "host/types.h"

namespace host {

// Column kinds of a layout.
constexpr Int32 LV_TREE = 0x74726565;  // 'tree': the row names with their fold marks
constexpr Int32 LV_USER = 0x75736572;  // 'user': drawn by TreeViewFunctions::PaintCell

// Host colours.
constexpr Int32 COLOR_BGLIST = 999;
constexpr Int32 COLOR_BGEDIT = 1000;
constexpr Int32 COLOR_TEXT = 1003;
constexpr Int32 COLOR_EDGELT = 1006;
constexpr Int32 COLOR_EDGEDK = 1007;
constexpr Int32 COLOR_TEXTFOCUS = 1157;

// Icon draw flags.
constexpr Int32 BMP_NORMALSCALED = 257;
constexpr Int32 BMP_DIMIMAGE = 3;
constexpr Int32 BMP_ICONCOPY = 512;  // added for an icon whose registration kept the host's own copy

// Selection modes of TreeViewFunctions::SelectRow.
constexpr Int32 SELECTION_NEW = 0;
constexpr Int32 SELECTION_ADD = 1;
constexpr Int32 SELECTION_SUB = 2;

// The host's default entries of a row's context menu.
constexpr Int32 ID_TREEVIEW_CONTEXT_RESET = 900000;
constexpr Int32 ID_TREEVIEW_CONTEXT_REMOVE = 900001;

// The core event that a tree's callbacks post to ask their dialog to look at its rows again.
constexpr Int32 EVMSG_CHANGE_TREE = 604;

// The area a tree view draws into: fixed metrics, every drawing call recorded as one line.
class TreeViewArea {
 public:
  static constexpr Int32 kFontHeight = 13;
  static constexpr Int32 kCharWidth = 7;

  Int32 FontHeight() const { return kFontHeight; }
  Int32 TextWidth(const String& text) const;
  void SetPen(Int32 colour);
  void SetPen(const Vector& colour);
  void SetOpacity(double opacity);
  void SetFont(Int32 font);
  void SetTextColour(Int32 text, Int32 background);
  void FillRect(Int32 x1, Int32 y1, Int32 x2, Int32 y2);
  void Line(Int32 x1, Int32 y1, Int32 x2, Int32 y2);
  void Text(const String& text, Int32 x, Int32 y);
  // A registered icon (or a host object icon) at the rectangle; "missing" when there is none.
  void Icon(Int32 id, Int32 x, Int32 y, Int32 w, Int32 h, Int32 flags);

  const std::vector<std::string>& DisplayList() const { return list_; }
  void Clear() { list_.clear(); }

 private:
  std::vector<std::string> list_;
};

// Where a cell or header is painted.
struct TreeDrawInfo {
  TreeViewArea* area;
  Int32 x, y, width, height;
};

// The mouse at a click.
struct TreeMouseInfo {
  Int32 x = 0, y = 0;
};

// The plug-in's description of its rows; every slot that it does not override does what the
// host does without one. root is what SetRoot was given, row a row the callbacks gave.
class TreeViewFunctions {
 public:
  TreeViewFunctions() = default;
  virtual ~TreeViewFunctions() = default;
  TreeViewFunctions(const TreeViewFunctions&) = delete;
  TreeViewFunctions& operator=(const TreeViewFunctions&) = delete;

  virtual void* FirstRow(void* root, void* userData) = 0;
  virtual void* FirstChild(void* root, void* userData, void* row) = 0;
  virtual void* NextRow(void* root, void* userData, void* row) = 0;
  virtual void* PrevRow(void* root, void* userData, void* row);
  virtual Int32 CellWidth(void* root, void* userData, void* row, Int32 column, TreeViewArea* area);
  virtual Int32 HeaderCellWidth(void* root, void* userData, Int32 column, TreeViewArea* area);
  virtual Int32 RowHeight(void* root, void* userData, void* row, Int32 column, TreeViewArea* area);
  virtual void PaintCell(void* root, void* userData, void* row, Int32 column, TreeDrawInfo* info,
                         const Vector& background);
  // False: the host draws the header cell itself.
  virtual bool PaintHeader(void* root, void* userData, Int32 column, TreeDrawInfo* info);
  virtual bool RowSelected(void* root, void* userData, void* row) = 0;
  virtual void SelectRow(void* root, void* userData, void* row, Int32 mode) = 0;
  virtual bool RowExpanded(void* root, void* userData, void* row) = 0;
  virtual void ExpandRow(void* root, void* userData, void* row, bool expanded);
  virtual String RowName(void* root, void* userData, void* row) = 0;
  virtual Int64 RowKey(void* root, void* userData, void* row);
  virtual Int32 DragKind(void* root, void* userData, void* row);
  virtual void ContextMenu(void* root, void* userData, void* row, Int32 column, Container* menu);
  // 0 unsorted, 1 ascending, -1 descending: the mark in the column's header.
  virtual Int32 SortDirectionOf(void* root, void* userData, Int32 column);
  // True: the click is handled; false: the host's own handling (selecting the row).
  virtual bool ClickCell(void* root, void* userData, void* row, Int32 column, TreeMouseInfo* mouse, bool rightButton);
  virtual bool DoubleClickRow(void* root, void* userData, void* row, Int32 column, TreeMouseInfo* mouse);
  virtual bool ClickHeader(void* root, void* userData, Int32 column, Int32 channel, bool doubleClick, Int32 mouseX,
                           Int32 mouseY);
};

class TreeViewGadget : public CustomGadget {
 public:
  TreeViewGadget() : CustomGadget(CUSTOMGUI_TREEVIEW) {}

  // The columns: every entry of layout in order, its id the column id and its int32 the kind.
  bool SetLayout(Int32 columns, const Container& layout);
  bool SetColumnWidth(Int32 column, Int32 width);
  // The rows' root and their callbacks; false without callbacks.
  bool SetRoot(void* root, TreeViewFunctions* functions, void* userData);
  // Paints the header and every shown row into the display list anew.
  void Refresh();

  struct Column {
    Int32 id;
    Int32 kind;
    Int32 width;
  };
  const std::vector<Column>& Columns() const { return columns_; }
  // The shown rows in order: the root's rows and, below an expanded row, its children.
  std::vector<void*> ShownRows() const;
  // The first shown row of that name; nullptr when none.
  void* FindRow(const String& name) const;
  // How often Refresh ran; the display list of the last run.
  Int32 Refreshes() const { return refreshes_; }
  const std::vector<std::string>& DisplayList() const { return area_.DisplayList(); }

  // What the user does. A click on a cell that the callbacks do not handle selects the row
  // (left button) as the host does; each answers whether the callbacks handled it.
  bool UserClickCell(void* row, Int32 column, bool rightButton = false);
  bool UserDoubleClick(void* row);
  bool UserClickHeader(Int32 column, bool doubleClick = false, Int32 channel = 1);
  void UserSelect(void* row, Int32 mode);
  void UserExpand(void* row, bool expanded);
  // The context menu of a row as the callbacks leave it.
  Container UserContextMenu(void* row, Int32 column);

  // One action of the scripted user, as text: "click:<column>:<row name>", "rclick:...",
  // "double:<row name>", "header:<column>", "select:<row name>", "add:<row name>", "sub:<row name>",
  // "expand:<row name>", "fold:<row name>". Columns are four-character codes. False when the text
  // is no such action or names no row.
  bool UserAction(const String& action);

 private:
  void Walk(void* row, std::vector<void*>& rows) const;
  std::vector<Column> columns_;
  void* root_ = nullptr;
  TreeViewFunctions* functions_ = nullptr;
  void* userData_ = nullptr;
  TreeViewArea area_;
  Int32 refreshes_ = 0;
};

// A four-character column code from its text ("cobj"); 0 unless the text has four characters.
Int32 FourCC(const char* text);

}  // namespace host
