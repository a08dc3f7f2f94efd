// Dialogs: a dialog holds gadgets by id (loaded from a dialog resource of the plug-in's "res"
// folder, or added in code), their values, ranges and enabling, its custom gadgets, user areas
// and list views. A modal dialog is answered by the scripted user (host/testing.h), who uses
// gadgets by id; only such uses reach OnGadget, never the dialog's own Set calls.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/bitmap.h"
#include "host/container.h"
#include "host/filename.h"
#include "host/polygon.h"
#include "host/string.h"
#include "host/types.h"

namespace host {

// Custom gadget types.
constexpr Int32 CUSTOMGUI_HYPERLINK = 1009180;
constexpr Int32 CUSTOMGUI_TREEVIEW = 1000478;

// A custom gadget of a dialog, known by its type.
class CustomGadget {
 public:
  explicit CustomGadget(Int32 type) : type_(type) {}
  virtual ~CustomGadget() = default;
  CustomGadget(const CustomGadget&) = delete;
  CustomGadget& operator=(const CustomGadget&) = delete;
  Int32 GetType() const { return type_; }

 private:
  Int32 type_;
};

// A text that opens a web address (or file) when clicked.
class HyperLinkGadget : public CustomGadget {
 public:
  HyperLinkGadget() : CustomGadget(CUSTOMGUI_HYPERLINK) {}
  void SetLinkString(const String& link, const String& text) {
    link_ = link;
    text_ = text;
  }
  const String& GetLink() const { return link_; }
  const String& GetText() const { return text_; }

 private:
  String link_;
  String text_;
};

// Makes the custom gadget of a type (a module that adds a gadget kind registers its maker once).
// Types without a maker get a plain CustomGadget; the hyperlink's maker is built in.
using CustomGadgetMaker = std::unique_ptr<CustomGadget> (*)();
void RegisterCustomGadgetMaker(Int32 type, CustomGadgetMaker maker);

// The kinds of gadget a dialog resource names ("kind" in the resource file, lower case).
enum class GADGET : Int32 {
  GROUP, SEPARATOR, STATICTEXT, BUTTON, BOOL, INT32, REAL, ANGLE, LENGTH, STRING, FILENAME,
  POPUP, DROPDOWN, RADIOGROUP, RADIO, LISTVIEW, USERAREA, HYPERLINK, TREEVIEW
};
// The kind named by its resource word; false for an unknown word.
bool GadgetKindByName(const std::string& name, GADGET& kind);
const char* GadgetKindName(GADGET kind);

// One gadget of a dialog resource.
struct GadgetResource {
  Int32 id = 0;
  std::string symbol;  // the plug-in's name for the id; the host does not use it
  GADGET kind = GADGET::GROUP;
  String text;
  Int32 parent = 0;  // the enclosing group or radio group, 0 at the top
  bool hasRange = false;
  double min = 0.0, max = 0.0, step = 1.0;
  std::vector<std::pair<Int32, String>> children;  // popup and drop-down entries
  bool enabled = true;
};

// A dialog resource: res/dialogs/<symbol in lower case>.json,
//   {"id": int, "symbol": "DLG_...", "title": "...", "gadgets": [{"id", "symbol", "kind", "text",
//    "parent", "min", "max", "step", "children": [{"id", "text"}...], "enabled"}...]}.
struct DialogResource {
  Int32 id = 0;
  std::string symbol;
  String title;
  std::vector<GadgetResource> gadgets;
};
// The loaded dialog resource with the id (InitResources reads them), nullptr when none.
const DialogResource* FindDialogResource(Int32 id);

// Number formats of real gadgets.
constexpr Int32 FORMAT_FLOAT = 1;
constexpr Int32 FORMAT_DEGREE = 2;  // the value in radians, shown (and typed) in degrees
constexpr Int32 FORMAT_METER = 3;   // a length, shown in metres
constexpr Int32 MINLONG = -2147483647 - 1;
constexpr Int32 MAXLONG = 2147483647;

// Standard buttons of a dialog and the key of a gadget's value in a gadget message.
constexpr Int32 DIALOG_OK = 1;
constexpr Int32 DIALOG_CANCEL = 2;
constexpr Int32 DIALOG_ACTION_VALUE = 0x6D657661;  // 'meva'

// What a list view reports under DIALOG_ACTION_VALUE when the user changes its selection, and
// the key of the row the user chose.
constexpr Int32 LV_SIMPLE_SELECTIONCHANGED = 100;
constexpr Int32 LV_SIMPLE_ITEM_ID = 1;
// User-area flag: the host asks the area for its minimum size.
constexpr Int32 USERAREA_COREMESSAGE = 4;
// Colours a user area can take as its pen.
constexpr Int32 COLOR_BG = 1000;
// Bitmap drawing modes of a user area.
constexpr Int32 BMP_NORMAL = 0;
constexpr Int32 BMP_ALLOWALPHA = 257;

class GeDialog;

// One drawing call of a user area, as the host records it.
struct DrawRecord {
  enum class Kind { OFFSCREEN, PEN, RECTANGLE, BITMAP } kind = Kind::OFFSCREEN;
  Int32 colour = 0;                   // PEN
  Int32 x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // RECTANGLE; BITMAP: x, y, width, height on the area
  Int32 sx = 0, sy = 0, sw = 0, sh = 0;  // BITMAP: source rectangle
  Int32 mode = 0;                     // BITMAP
  Int32 bitmapWidth = 0, bitmapHeight = 0;  // BITMAP: the drawn bitmap's size (-1 when none)
  friend bool operator==(const DrawRecord&, const DrawRecord&) = default;
};

// A gadget that the dialog paints itself. The host asks its minimum size when it is attached,
// sizes it to that and asks it to paint when the dialog opens; every drawing call is recorded.
class GeUserArea {
 public:
  GeUserArea() = default;
  virtual ~GeUserArea() = default;
  GeUserArea(const GeUserArea&) = delete;
  GeUserArea& operator=(const GeUserArea&) = delete;

  virtual bool GetMinSize(Int32& w, Int32& h);  // default 0 x 0
  virtual void Sized(Int32 w, Int32 h);
  virtual void DrawMsg(Int32 x1, Int32 y1, Int32 x2, Int32 y2, const Container& msg);

  // Drawing, for DrawMsg.
  void OffScreenOn();
  void DrawSetPen(Int32 colour);
  void DrawRectangle(Int32 x1, Int32 y1, Int32 x2, Int32 y2);
  void DrawBitmap(const Bitmap* bmp, Int32 wx, Int32 wy, Int32 ww, Int32 wh, Int32 x, Int32 y, Int32 w, Int32 h,
                  Int32 mode);

  // The host's side: its size and the recorded drawing of the last paint.
  Int32 GetWidth() const { return width_; }
  Int32 GetHeight() const { return height_; }
  const std::vector<DrawRecord>& GetDisplayList() const { return drawn_; }
  // Sizes the area (Sized) and paints it afresh (DrawMsg over the whole area).
  void HostResize(Int32 w, Int32 h);
  void HostRedraw();

 private:
  Int32 width_ = 0, height_ = 0;
  std::vector<DrawRecord> drawn_;
};

// A list of rows with text columns on a list-view gadget; one row at most is selected.
class SimpleListView {
 public:
  SimpleListView() = default;
  ~SimpleListView();
  SimpleListView(const SimpleListView&) = delete;
  SimpleListView& operator=(const SimpleListView&) = delete;

  // Attaches the list to the dialog's list-view gadget id; false when the dialog has none.
  bool AttachListView(GeDialog* dialog, Int32 id);
  // The columns: container of column id -> column kind, in order.
  bool SetLayout(Int32 columns, const Container& layout);
  const Container& GetLayout() const { return layout_; }
  // Sets (adds or replaces) the row; data holds the column texts under their column ids.
  bool SetItem(Int32 id, const Container& data);
  bool GetItem(Int32 id, Container* data) const;
  bool RemoveItem(Int32 id);
  Int32 GetItemCount() const { return static_cast<Int32>(rows_.size()); }
  // The row at a line, in order; false past the end.
  bool GetItemLine(Int32 line, Int32* id, Container* data) const;
  // Selection: rows by id. A set with several rows selects only its lowest one.
  Int32 GetSelection(BaseSelect* selection) const;  // the count of selected rows
  Int32 SetSelection(const BaseSelect* selection);
  void DataChanged() { ++dataChanges_; }
  Int32 DataChanges() const { return dataChanges_; }
  // The first row whose column texts hold the text (-1 when none): how the scripted user finds a row.
  Int32 FindRowByText(const String& text) const;
  Int32 GetSelectedId() const { return selected_; }

 private:
  friend class GeDialog;
  void Detach() { dialog_ = nullptr; }
  GeDialog* dialog_ = nullptr;
  Int32 gadget_ = 0;
  Container layout_;
  std::vector<std::pair<Int32, Container>> rows_;
  Int32 selected_ = -1;
  Int32 dataChanges_ = 0;
};

// A gadget as the dialog holds it.
struct Gadget {
  Int32 id = 0;
  GADGET kind = GADGET::GROUP;
  Int32 parent = 0;
  String text;   // the label (or a static text's text)
  Value value;   // empty until set
  bool hasRange = false;
  double min = 0.0, max = 0.0, step = 1.0;
  Int32 format = FORMAT_FLOAT;
  bool enabled = true;
  std::vector<std::pair<Int32, String>> children;
  GeUserArea* area = nullptr;  // attached user area, not owned
  Int32 areaFlags = 0;
  SimpleListView* list = nullptr;  // attached list view, not owned
};

class GeDialog {
 public:
  GeDialog() = default;
  virtual ~GeDialog();
  GeDialog(const GeDialog&) = delete;
  GeDialog& operator=(const GeDialog&) = delete;

  // Adds a custom gadget of the type under id, replacing an earlier gadget with that id.
  CustomGadget* AddCustomGui(Int32 id, Int32 type);
  // The custom gadget with the id when it has the type; nullptr otherwise.
  CustomGadget* FindCustomGui(Int32 id, Int32 type) const;

  // What the host calls while the dialog opens and runs. The defaults answer true.
  virtual bool BuildLayout();  // false: the dialog does not open
  virtual bool FillGadgets();  // false: the dialog does not open
  virtual bool OnCoreEvent(Int32 id, const Container& message);
  // The user used gadget id; the message holds the gadget's new value under DIALOG_ACTION_VALUE
  // (a list view: LV_SIMPLE_SELECTIONCHANGED, the row under LV_SIMPLE_ITEM_ID).
  virtual bool OnGadget(Int32 id, const Container& message);

  // Builds the gadgets of a dialog resource (replacing any gadgets the dialog had), with its
  // title and custom gadgets; false when the resource is not loaded.
  bool LoadDialogResource(Int32 id);
  // Adds a gadget in code (replacing one with the id); false for a parent that is no group.
  bool AddGadget(GADGET kind, Int32 id, const String& text = String(), Int32 parent = 0);

  void SetTitle(const String& title) { title_ = title; }
  const String& GetTitle() const { return title_; }
  // Ends a modal dialog with the result; false when it is not open.
  bool Close(bool result);
  bool IsOpen() const { return open_; }

  // Gadget values. Each answers false when the dialog has no such gadget or the gadget is of a
  // kind without such a value; a get then leaves its out value alone. Values are kept as given
  // (not clamped to the range, which is recorded). A radio set on turns the other radios of its
  // group off and becomes its group's value.
  bool SetBool(Int32 id, bool v);
  bool GetBool(Int32 id, bool& v) const;
  bool SetInt32(Int32 id, Int32 v, Int32 min = MINLONG, Int32 max = MAXLONG, Int32 step = 1);
  bool GetInt32(Int32 id, Int32& v) const;
  bool SetFloat(Int32 id, double v, double min, double max, double step, Int32 format = FORMAT_FLOAT);
  bool SetFloat(Int32 id, double v) { return SetFloat(id, v, 0.0, 0.0, 0.0, 0); }  // keeps range and format
  bool GetFloat(Int32 id, double& v) const;
  bool SetString(Int32 id, const String& s);
  bool GetString(Int32 id, String& s) const;
  bool SetFilename(Int32 id, const FileName& f);
  bool GetFilename(Int32 id, FileName& f) const;
  bool Enable(Int32 id, bool enabled);
  bool IsEnabled(Int32 id) const;
  // Children (entries) of a popup or drop-down, in order; -1 (or any id with an empty text) is a separator.
  bool AddChild(Int32 id, Int32 childId, const String& text);
  bool FreeChildren(Int32 id);
  bool AttachUserArea(GeUserArea& area, Int32 id, Int32 flags);

  // The gadget with the id, nullptr when none; every gadget in the order it was made.
  const Gadget* FindGadget(Int32 id) const;
  const std::vector<Gadget>& GetGadgets() const { return gadgets_; }
  // The value a gadget-less use of the id left (dialogs without gadgets take any use), nullptr when none.
  void SetGadgetValue(Int32 id, const Value& value) { loose_.SetData(id, value); }
  const Value* GetGadgetValue(Int32 id) const;

  // The host's side: the user uses gadget id with the value (a button: any value). Applies the
  // value as the gadget kind takes it and calls OnGadget; false (nothing happens) when the dialog
  // is not open, the gadget is missing, disabled or of a kind the user cannot set, or the value
  // does not fit it. why tells the reason of a refusal.
  bool UserUse(Int32 id, const Value& value, std::string* why = nullptr);

 protected:
  bool open_ = false;
  bool result_ = false;

 private:
  friend class SimpleListView;
  Gadget* Find(Int32 id);
  void ListGone(SimpleListView* list);
  std::vector<std::pair<Int32, std::unique_ptr<CustomGadget>>> custom_;
  std::vector<Gadget> gadgets_;
  String title_;
  Container loose_;
};

class GeModalDialog : public GeDialog {
 public:
  // Opens the dialog modally at the position and size (-1: the host's default) and answers its
  // result: true only when the dialog closed itself with true. A dialog whose layout or gadgets
  // fail does not open and answers false; one that the user leaves open is closed by him (false).
  bool Open(Int32 x = -1, Int32 y = -1, Int32 w = -1, Int32 h = -1);
};

// The host's rename dialog: a modal text entry (gadget RENAMEDIALOG_TEXT) on the text; true and
// the new text when the user confirms with OK, false (text unchanged) otherwise.
constexpr Int32 RENAMEDIALOG_TEXT = 1000;
bool RenameDialog(String* text);

// Opens a file (or web address) with the system's application for it. The stand-in records the
// request and starts nothing; it answers true.
bool ExecuteFile(const FileName& path);

}  // namespace host
