#include "host/dialog.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>

#include "dialog_internal.h"
#include "host/testing.h"
#include "host/treeview.h"
#include "internal.h"

namespace host {

// ---- Custom gadgets ----

namespace {

// A function-local static, built on the first call, so it exists whenever
// RegisterCustomGadgetMaker or AddCustomGui runs; only the hyperlink maker is there from the
// start.
std::map<Int32, CustomGadgetMaker>& Makers() {
  static std::map<Int32, CustomGadgetMaker> makers = {
      {CUSTOMGUI_HYPERLINK, []() -> std::unique_ptr<CustomGadget> { return std::make_unique<HyperLinkGadget>(); }}};
  return makers;
}

// Degrees in one radian, about 57.2958; UserUse divides a typed degree value by it, so 90 is
// stored as about 1.5708.
constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;

}  // namespace

// A null maker is ignored; a second maker for the same type replaces the first.
void RegisterCustomGadgetMaker(Int32 type, CustomGadgetMaker maker) {
  if (maker != nullptr) Makers()[type] = maker;
}

GeDialog::~GeDialog() {
  // A list view that outlives its dialog must not reach back into it.
  for (Gadget& g : gadgets_) {
    if (g.list != nullptr) g.list->Detach();
  }
}

// Uses the maker registered for type, or a plain CustomGadget carrying the type when none is
// registered. A gadget already kept under id is replaced and destroyed, so ids stay unique in
// custom_; the returned pointer is owned by the dialog.
CustomGadget* GeDialog::AddCustomGui(Int32 id, Int32 type) {
  const auto maker = Makers().find(type);
  std::unique_ptr<CustomGadget> gadget =
      maker != Makers().end() ? maker->second() : std::make_unique<CustomGadget>(type);
  // A registered maker may return null, and nothing is stored then.
  if (gadget == nullptr) return nullptr;
  CustomGadget* made = gadget.get();
  for (auto& [gadgetId, existing] : custom_) {
    if (gadgetId == id) {
      existing = std::move(gadget);
      return made;
    }
  }
  custom_.emplace_back(id, std::move(gadget));
  return made;
}

// Only the entry with this id counts; if its type differs the result is null rather than the
// gadget.
CustomGadget* GeDialog::FindCustomGui(Int32 id, Int32 type) const {
  for (const auto& [gadgetId, gadget] : custom_) {
    if (gadgetId == id) return gadget->GetType() == type ? gadget.get() : nullptr;
  }
  return nullptr;
}

// ---- Gadgets ----

namespace {

// Only these kinds may be a parent, both here in AddGadget and in the resource reader.
bool IsContainerKind(GADGET kind) { return kind == GADGET::GROUP || kind == GADGET::RADIOGROUP; }
bool IsRealKind(GADGET kind) { return kind == GADGET::REAL || kind == GADGET::ANGLE || kind == GADGET::LENGTH; }
// A RADIOGROUP's Int32 value is the id of its radio that is switched on, which SetBool records.
bool IsIntKind(GADGET kind) {
  return kind == GADGET::INT32 || kind == GADGET::POPUP || kind == GADGET::DROPDOWN || kind == GADGET::RADIOGROUP;
}
// Kinds that SetString and GetString accept; only STRING keeps the text as its value, the rest as
// their label.
bool IsTextKind(GADGET kind) {
  return kind == GADGET::STRING || kind == GADGET::STATICTEXT || kind == GADGET::BUTTON ||
         kind == GADGET::HYPERLINK || kind == GADGET::GROUP || kind == GADGET::RADIO || kind == GADGET::BOOL;
}
bool HasChildren(GADGET kind) { return kind == GADGET::POPUP || kind == GADGET::DROPDOWN; }

// The format a real gadget starts with; SetFloat replaces it when it is given a non-zero format.
Int32 FormatOfKind(GADGET kind) {
  if (kind == GADGET::ANGLE) return FORMAT_DEGREE;
  if (kind == GADGET::LENGTH) return FORMAT_METER;
  return FORMAT_FLOAT;
}

}  // namespace

// Linear search that returns the first match; AddGadget replaces rather than duplicates, so ids
// are unique.
Gadget* GeDialog::Find(Int32 id) {
  for (Gadget& g : gadgets_) {
    if (g.id == id) return &g;
  }
  return nullptr;
}

const Gadget* GeDialog::FindGadget(Int32 id) const {
  for (const Gadget& g : gadgets_) {
    if (g.id == id) return &g;
  }
  return nullptr;
}

// A gadget whose value is NIL gives null without falling back; only an id with no gadget is looked
// up in loose_.
const Value* GeDialog::GetGadgetValue(Int32 id) const {
  if (const Gadget* g = FindGadget(id)) return g->value.GetType() == DA::NIL ? nullptr : &g->value;
  return loose_.GetData(id);
}

// Refuses a parent that does not exist yet, is not a group or radio group, or is the gadget
// itself. Re-adding an existing id replaces the whole gadget, dropping its value, range and
// children, while keeping its place in the list.
bool GeDialog::AddGadget(GADGET kind, Int32 id, const String& text, Int32 parent) {
  if (parent != 0) {
    const Gadget* p = FindGadget(parent);
    if (p == nullptr || !IsContainerKind(p->kind) || parent == id) return false;
  }
  Gadget made;
  made.id = id;
  made.kind = kind;
  made.parent = parent;
  made.text = text;
  made.format = FormatOfKind(kind);
  // Hyperlink and tree view gadgets also get their custom gadget, which replaces any kept under
  // the same id.
  if (kind == GADGET::HYPERLINK) AddCustomGui(id, CUSTOMGUI_HYPERLINK);
  if (kind == GADGET::TREEVIEW) AddCustomGui(id, CUSTOMGUI_TREEVIEW);
  // Replacing in place keeps the order of gadgets_, which Snapshot and the radio search in UserUse
  // follow.
  if (Gadget* existing = Find(id)) {
    if (existing->list != nullptr) existing->list->Detach();
    *existing = std::move(made);
  } else {
    gadgets_.push_back(std::move(made));
  }
  return true;
}

// An unknown id leaves the dialog as it is; otherwise every gadget and custom gadget is dropped
// first. A failure partway leaves the gadgets added up to that point.
bool GeDialog::LoadDialogResource(Int32 id) {
  const DialogResource* res = FindDialogResource(id);
  if (res == nullptr) return false;
  for (Gadget& g : gadgets_) {
    if (g.list != nullptr) g.list->Detach();
  }
  gadgets_.clear();
  custom_.clear();
  for (const GadgetResource& r : res->gadgets) {
    if (!AddGadget(r.kind, r.id, r.text, r.parent)) return false;  // the reader let no such parent through
    // AddGadget has just succeeded, so this finds the gadget.
    Gadget* g = Find(r.id);
    g->hasRange = r.hasRange;
    g->min = r.min;
    g->max = r.max;
    g->step = r.step;
    g->children = r.children;
    g->enabled = r.enabled;
  }
  // An empty title keeps the dialog's current title.
  if (!res->title.IsEmpty()) SetTitle(res->title);
  return true;
}

// Switching a radio on switches off every other radio with the same parent, and when that parent
// is a RADIOGROUP it stores this radio's id as the group's value. For example, with radios 11 and
// 12 in group 10, SetBool(12, true) turns 11 off and sets group 10 to 12. Switching a radio off
// changes only that radio.
bool GeDialog::SetBool(Int32 id, bool v) {
  Gadget* g = Find(id);
  if (g == nullptr || (g->kind != GADGET::BOOL && g->kind != GADGET::RADIO)) return false;
  g->value = Value(v);
  if (g->kind == GADGET::RADIO && v) {
    for (Gadget& other : gadgets_) {
      if (other.kind == GADGET::RADIO && other.parent == g->parent && other.id != id) other.value = Value(false);
    }
    if (Gadget* group = Find(g->parent); group != nullptr && group->kind == GADGET::RADIOGROUP) {
      group->value = Value(id);
    }
  }
  return true;
}

bool GeDialog::GetBool(Int32 id, bool& v) const {
  const Gadget* g = FindGadget(id);
  if (g == nullptr || (g->kind != GADGET::BOOL && g->kind != GADGET::RADIO)) return false;
  v = g->value.GetBool(false);
  return true;
}

// For a RADIOGROUP, v must be the id of one of its own radios and the range arguments are ignored.
// Only INT32 gadgets record min, max and step; a popup or drop-down stores v as given.
bool GeDialog::SetInt32(Int32 id, Int32 v, Int32 min, Int32 max, Int32 step) {
  Gadget* g = Find(id);
  if (g == nullptr) return false;
  if (g->kind == GADGET::RADIOGROUP) {
    // The group's value is the radio that is on.
    const Gadget* radio = FindGadget(v);
    if (radio == nullptr || radio->kind != GADGET::RADIO || radio->parent != id) return false;
    return SetBool(v, true);
  }
  if (!IsIntKind(g->kind)) return false;
  g->value = Value(v);
  if (g->kind == GADGET::INT32) {
    g->hasRange = true;
    g->min = min;
    g->max = max;
    g->step = step;
  }
  return true;
}

bool GeDialog::GetInt32(Int32 id, Int32& v) const {
  const Gadget* g = FindGadget(id);
  if (g == nullptr || !IsIntKind(g->kind)) return false;
  v = g->value.GetInt32(0);
  return true;
}

// A format of 0 stores only the value and leaves the range and format as they were; any other
// format replaces all four.
bool GeDialog::SetFloat(Int32 id, double v, double min, double max, double step, Int32 format) {
  Gadget* g = Find(id);
  if (g == nullptr || !IsRealKind(g->kind)) return false;
  g->value = Value(v);
  if (format != 0) {
    g->hasRange = true;
    g->min = min;
    g->max = max;
    g->step = step;
    g->format = format;
  }
  return true;
}

bool GeDialog::GetFloat(Int32 id, double& v) const {
  const Gadget* g = FindGadget(id);
  if (g == nullptr || !IsRealKind(g->kind)) return false;
  v = g->value.GetFloat(0.0);
  return true;
}

bool GeDialog::SetString(Int32 id, const String& s) {
  Gadget* g = Find(id);
  if (g == nullptr || !IsTextKind(g->kind)) return false;
  // A string gadget holds the text as its value; the others show it as their label.
  if (g->kind == GADGET::STRING) {
    g->value = Value(s);
  } else {
    g->text = s;
  }
  return true;
}

// Reads back from the same place that SetString writes to: the value for STRING, the label for the
// other kinds.
bool GeDialog::GetString(Int32 id, String& s) const {
  const Gadget* g = FindGadget(id);
  if (g == nullptr || !IsTextKind(g->kind)) return false;
  s = g->kind == GADGET::STRING ? g->value.GetString() : g->text;
  return true;
}

bool GeDialog::SetFilename(Int32 id, const FileName& f) {
  Gadget* g = Find(id);
  if (g == nullptr || g->kind != GADGET::FILENAME) return false;
  g->value = Value(f);
  return true;
}

bool GeDialog::GetFilename(Int32 id, FileName& f) const {
  const Gadget* g = FindGadget(id);
  if (g == nullptr || g->kind != GADGET::FILENAME) return false;
  f = g->value.GetFileName();
  return true;
}

bool GeDialog::Enable(Int32 id, bool enabled) {
  Gadget* g = Find(id);
  if (g == nullptr) return false;
  g->enabled = enabled;
  return true;
}

bool GeDialog::IsEnabled(Int32 id) const {
  // A gadget inside a disabled group is disabled with it.
  for (const Gadget* g = FindGadget(id); g != nullptr; g = g->parent != 0 ? FindGadget(g->parent) : nullptr) {
    if (!g->enabled) return false;
    if (g->parent == 0) return true;
  }
  return false;
}

// Appends without checking for a repeated childId; PickChild takes the first entry that matches.
bool GeDialog::AddChild(Int32 id, Int32 childId, const String& text) {
  Gadget* g = Find(id);
  if (g == nullptr || !HasChildren(g->kind)) return false;
  g->children.emplace_back(childId, text);
  return true;
}

bool GeDialog::FreeChildren(Int32 id) {
  Gadget* g = Find(id);
  if (g == nullptr || !HasChildren(g->kind)) return false;
  g->children.clear();
  return true;
}

// Keeps only a pointer to the area, which the caller owns; Open later sizes and paints it.
bool GeDialog::AttachUserArea(GeUserArea& area, Int32 id, Int32 flags) {
  Gadget* g = Find(id);
  if (g == nullptr || g->kind != GADGET::USERAREA) return false;
  g->area = &area;
  g->areaFlags = flags;
  return true;
}

// Called by the list view's destructor and by AttachListView, so no gadget keeps pointing at that
// list.
void GeDialog::ListGone(SimpleListView* list) {
  for (Gadget& g : gadgets_) {
    if (g.list == list) g.list = nullptr;
  }
}

// ---- The user's side ----

namespace {

// Returns false so a caller can write return Refuse(...); the reason is stored only when why is
// given.
bool Refuse(std::string* why, std::string text) {
  if (why != nullptr) *why = std::move(text);
  return false;
}

// "<what> <id><rest>", built by appending (a literal joined to a number text trips GCC's -O3).
std::string AboutGadget(const char* what, Int32 id, const std::string& rest) {
  // For example, ("gadget", 7, " is disabled") gives "gadget 7 is disabled".
  std::string text = what;
  text += ' ';
  text += std::to_string(id);
  text += rest;
  return text;
}

// The entry of a popup or drop-down that the user picks: by id or by its text; separators are
// no choice.
bool PickChild(const Gadget& g, const Value& value, Int32& picked) {
  for (const auto& [childId, text] : g.children) {
    if (childId < 0 || text.IsEmpty()) continue;
    // A STRING value is compared with the entry's text, and any other type by id through
    // GetInt32(-1). The next line lets only STRING and INT32 values pick. For children (1,"A"),
    // (-1,""), (2,"B"), the value "B" picks 2, while a FLOAT picks nothing.
    const bool match = value.GetType() == DA::STRING ? text == value.GetString() : childId == value.GetInt32(-1);
    if (match && (value.GetType() == DA::STRING || value.GetType() == DA::INT32)) {
      picked = childId;
      return true;
    }
  }
  return false;
}

// Either number type is accepted by the real-valued gadgets.
bool IsNumber(const Value& v) { return v.GetType() == DA::INT32 || v.GetType() == DA::FLOAT; }

}  // namespace

// The checks run in this order: the dialog must be open, a gadget-less dialog takes anything, OK
// and Cancel pass, then the gadget must exist and be enabled, and then its kind must accept the
// value. A refusal returns false with its reason in why; after an accepted use the result of
// OnGadget is ignored and true is returned.
bool GeDialog::UserUse(Int32 id, const Value& value, std::string* why) {
  if (!open_) return Refuse(why, "the dialog is not open");
  Container message;
  if (gadgets_.empty()) {
    // A dialog built without gadgets takes every use as it comes.
    if (value.GetType() != DA::NIL) {
      SetGadgetValue(id, value);
      message.SetData(DIALOG_ACTION_VALUE, value);
    }
    OnGadget(id, message);
    return true;
  }
  // With no gadget of that id, or a button, OK and Cancel reach OnGadget without the enabled
  // check; a gadget of any other kind under these ids goes through the checks below.
  if (id == DIALOG_OK || id == DIALOG_CANCEL) {
    if (const Gadget* g = FindGadget(id); g == nullptr || g->kind == GADGET::BUTTON) {
      OnGadget(id, message);  // the window's own OK and Cancel are always there
      return true;
    }
  }
  Gadget* g = Find(id);
  if (g == nullptr) return Refuse(why, AboutGadget("there is no gadget", id, ""));
  if (!IsEnabled(id)) return Refuse(why, AboutGadget("gadget", id, " is disabled"));
  // Built for every kind up front, for example "gadget 5 (bool) cannot take that value".
  const std::string bad = AboutGadget("gadget", id, std::string(" (") + GadgetKindName(g->kind) + ") cannot take that value");
  switch (g->kind) {
    case GADGET::BUTTON:
    // A press only: the value is ignored and the message stays empty.
    case GADGET::HYPERLINK:
      break;
    case GADGET::BOOL:
      // Takes only an INT32, and any non-zero number means on, so 2 stores true.
      if (value.GetType() != DA::INT32) return Refuse(why, bad);
      g->value = Value(value.GetInt32() != 0);
      message.SetData(DIALOG_ACTION_VALUE, g->value);
      break;
    case GADGET::RADIO:
    case GADGET::RADIOGROUP: {
      // A radio is switched on (by the user choosing it, by id or by its text in the group);
      // its group reports the change.
      const Gadget* radio = nullptr;
      if (g->kind == GADGET::RADIO) {
        // A radio takes only a non-zero INT32, so the user cannot switch one off directly. A group
        // matches a radio by its INT32 id or by its STRING text, taking the first such radio in
        // gadget order.
        if (value.GetType() != DA::INT32 || value.GetInt32() == 0) return Refuse(why, bad);
        radio = g;
      } else {
        for (const Gadget& r : gadgets_) {
          if (r.kind != GADGET::RADIO || r.parent != id) continue;
          if ((value.GetType() == DA::INT32 && r.id == value.GetInt32()) ||
              (value.GetType() == DA::STRING && r.text == value.GetString())) {
            radio = &r;
            break;
          }
        }
        if (radio == nullptr) return Refuse(why, bad);
      }
      const Int32 radioId = radio->id;
      const Int32 groupId = radio->parent;
      // The group itself passed the enabled check, but the radio chosen within it may still be
      // disabled.
      if (!IsEnabled(radioId)) return Refuse(why, AboutGadget("gadget", radioId, " is disabled"));
      SetBool(radioId, true);
      message.SetData(DIALOG_ACTION_VALUE, Value(radioId));
      const Gadget* group = FindGadget(groupId);
      // Reported under the group's id when the radio sits in a radio group, otherwise under the
      // radio's id; returning here keeps the shared OnGadget call below from running a second
      // time.
      OnGadget(group != nullptr && group->kind == GADGET::RADIOGROUP ? groupId : radioId, message);
      return true;
    }
    case GADGET::INT32:
      if (value.GetType() != DA::INT32) return Refuse(why, bad);
      g->value = value;
      message.SetData(DIALOG_ACTION_VALUE, value);
      break;
    case GADGET::REAL:
    case GADGET::LENGTH:
    case GADGET::ANGLE: {
      if (!IsNumber(value)) return Refuse(why, bad);
      // The user types what the gadget shows: an angle in degrees, kept in radians.
      double v = value.GetType() == DA::INT32 ? static_cast<double>(value.GetInt32()) : value.GetFloat();
      if (g->format == FORMAT_DEGREE) v /= kDegreesPerRadian;
      g->value = Value(v);
      message.SetData(DIALOG_ACTION_VALUE, g->value);
      break;
    }
    case GADGET::STRING:
      if (value.GetType() != DA::STRING) return Refuse(why, bad);
      g->value = value;
      message.SetData(DIALOG_ACTION_VALUE, value);
      break;
    case GADGET::FILENAME:
      if (value.GetType() != DA::STRING && value.GetType() != DA::FILENAME) return Refuse(why, bad);
      // A STRING is turned into a FileName, so the stored value is always a FileName.
      g->value = Value(value.GetType() == DA::STRING ? FileName(value.GetString()) : value.GetFileName());
      message.SetData(DIALOG_ACTION_VALUE, g->value);
      break;
    case GADGET::POPUP:
    case GADGET::DROPDOWN: {
      Int32 picked = 0;
      if (!PickChild(*g, value, picked)) return Refuse(why, bad + ": no such entry");
      g->value = Value(picked);
      message.SetData(DIALOG_ACTION_VALUE, Value(picked));
      break;
    }
    case GADGET::LISTVIEW: {
      // A STRING picks the first row that has a string cell equal to it, and an INT32 must be the
      // id of an existing row. The message carries LV_SIMPLE_SELECTIONCHANGED and the row id, not
      // the value the user gave.
      if (g->list == nullptr) return Refuse(why, AboutGadget("list view", id, " has no list"));
      Int32 row = -1;
      if (value.GetType() == DA::STRING) {
        row = g->list->FindRowByText(value.GetString());
      } else if (value.GetType() == DA::INT32 && g->list->GetItem(value.GetInt32(), nullptr)) {
        row = value.GetInt32();
      }
      if (row < 0) return Refuse(why, bad + ": no such row");
      g->list->selected_ = row;
      message.SetInt32(DIALOG_ACTION_VALUE, LV_SIMPLE_SELECTIONCHANGED);
      message.SetInt32(LV_SIMPLE_ITEM_ID, row);
      break;
    }
    case GADGET::TREEVIEW: {
      // The tree view's own gadget carries out what the user did (a text action, treeview.h)
      // through the tree's callbacks; the core events that they post reach the open dialog.
      auto* tree = dynamic_cast<TreeViewGadget*>(FindCustomGui(id, CUSTOMGUI_TREEVIEW));
      // Only a STRING action on a gadget that has a tree runs an action; other values just pass
      // through to the message.
      if (tree != nullptr && value.GetType() == DA::STRING) {
        if (!tree->UserAction(value.GetString())) return Refuse(why, bad + ": no such row or action");
        // Delivers as many tree change events as were pending, stopping as soon as a handler
        // closes the dialog; a closed dialog then returns without calling OnGadget.
        for (Int32 n = internal::TakePendingCoreEvents(EVMSG_CHANGE_TREE); n > 0 && open_; --n) {
          OnCoreEvent(EVMSG_CHANGE_TREE, Container());
        }
        if (!open_) return true;
      }
      if (value.GetType() != DA::NIL) message.SetData(DIALOG_ACTION_VALUE, value);
      break;
    }
    // Display-only kinds, refused whatever the value.
    case GADGET::GROUP:
    case GADGET::SEPARATOR:
    case GADGET::STATICTEXT:
    case GADGET::USERAREA:
      return Refuse(why, bad);
  }
  // Reached by every kind that ends its case with break.
  OnGadget(id, message);
  return true;
}

// ---- User areas ----

bool GeUserArea::GetMinSize(Int32& w, Int32& h) {
  // By default the minimum size is 0 by 0.
  w = 0;
  h = 0;
  return true;
}
// These hooks do nothing by default, for subclasses to override.
void GeUserArea::Sized(Int32, Int32) {}
void GeUserArea::DrawMsg(Int32, Int32, Int32, Int32, const Container&) {}

// Draw calls append records to drawn_ instead of painting; HostRedraw clears drawn_ before each
// DrawMsg, so the list holds only the latest paint.
void GeUserArea::OffScreenOn() {
  DrawRecord r;
  r.kind = DrawRecord::Kind::OFFSCREEN;
  drawn_.push_back(r);
}

void GeUserArea::DrawSetPen(Int32 colour) {
  DrawRecord r;
  r.kind = DrawRecord::Kind::PEN;
  r.colour = colour;
  drawn_.push_back(r);
}

void GeUserArea::DrawRectangle(Int32 x1, Int32 y1, Int32 x2, Int32 y2) {
  DrawRecord r;
  r.kind = DrawRecord::Kind::RECTANGLE;
  r.x1 = x1;
  r.y1 = y1;
  r.x2 = x2;
  r.y2 = y2;
  drawn_.push_back(r);
}

// Unlike a rectangle, x2 and y2 hold the destination's width and height rather than a corner; the
// source area goes into sx to sh, and a null bitmap is recorded with the sizes -1.
void GeUserArea::DrawBitmap(const Bitmap* bmp, Int32 wx, Int32 wy, Int32 ww, Int32 wh, Int32 x, Int32 y, Int32 w,
                            Int32 h, Int32 mode) {
  DrawRecord r;
  r.kind = DrawRecord::Kind::BITMAP;
  r.x1 = wx;
  r.y1 = wy;
  r.x2 = ww;
  r.y2 = wh;
  r.sx = x;
  r.sy = y;
  r.sw = w;
  r.sh = h;
  r.mode = mode;
  r.bitmapWidth = bmp != nullptr ? bmp->GetWidth() : -1;
  r.bitmapHeight = bmp != nullptr ? bmp->GetHeight() : -1;
  drawn_.push_back(r);
}

// Stores the size before calling Sized, so an override already sees it, and HostRedraw passes it
// to DrawMsg as the area.
void GeUserArea::HostResize(Int32 w, Int32 h) {
  width_ = w;
  height_ = h;
  Sized(w, h);
}

void GeUserArea::HostRedraw() {
  drawn_.clear();
  DrawMsg(0, 0, width_, height_, Container());
}

// ---- List views ----

SimpleListView::~SimpleListView() {
  // Clears every gadget pointer that still refers to this list.
  if (dialog_ != nullptr) dialog_->ListGone(this);
}

// Attaching again, to another gadget or to another dialog, first clears the gadget pointers that
// the previous dialog held to this list.
bool SimpleListView::AttachListView(GeDialog* dialog, Int32 id) {
  if (dialog == nullptr) return false;
  Gadget* g = dialog->Find(id);
  if (g == nullptr || g->kind != GADGET::LISTVIEW) return false;
  if (dialog_ != nullptr) dialog_->ListGone(this);
  g->list = this;
  dialog_ = dialog;
  gadget_ = id;
  return true;
}

bool SimpleListView::SetLayout(Int32 columns, const Container& layout) {
  // The layout must have exactly one entry per column.
  if (columns != layout.GetCount()) return false;
  layout_ = layout;
  return true;
}

// A known id replaces its row in place and a new id is appended, so line order is the order in
// which ids were first added; the call always succeeds.
bool SimpleListView::SetItem(Int32 id, const Container& data) {
  for (auto& [rowId, row] : rows_) {
    if (rowId == id) {
      row = data;
      return true;
    }
  }
  rows_.emplace_back(id, data);
  return true;
}

bool SimpleListView::GetItem(Int32 id, Container* data) const {
  for (const auto& [rowId, row] : rows_) {
    if (rowId == id) {
      if (data != nullptr) *data = row;
      return true;
    }
  }
  return false;
}

bool SimpleListView::RemoveItem(Int32 id) {
  for (auto it = rows_.begin(); it != rows_.end(); ++it) {
    if (it->first == id) {
      rows_.erase(it);
      // Removing the selected row leaves no selection, and the rows after it move up one line.
      if (selected_ == id) selected_ = -1;
      return true;
    }
  }
  return false;
}

bool SimpleListView::GetItemLine(Int32 line, Int32* id, Container* data) const {
  // line is a position from 0 to count - 1, not a row id; Snapshot walks lines until this returns
  // false.
  if (line < 0 || line >= GetItemCount()) return false;
  const auto& [rowId, row] = rows_[static_cast<std::size_t>(line)];
  if (id != nullptr) *id = rowId;
  if (data != nullptr) *data = row;
  return true;
}

Int32 SimpleListView::GetSelection(BaseSelect* selection) const {
  // A null selection returns 0 and is left untouched; otherwise the selection is cleared and holds
  // at most the one selected row.
  if (selection == nullptr) return 0;
  selection->DeselectAll();
  if (selected_ < 0) return 0;
  selection->Select(selected_);
  return 1;
}

Int32 SimpleListView::SetSelection(const BaseSelect* selection) {
  // Single selection: of several rows only the lowest is taken.
  selected_ = -1;
  if (selection == nullptr) return 0;
  // Ids selected but not among the rows are ignored. For example, rows 5, 3 and 9 with 3 and 9
  // selected give 3.
  for (const auto& [rowId, row] : rows_) {
    if (selection->IsSelected(rowId) && (selected_ < 0 || rowId < selected_)) selected_ = rowId;
  }
  return selected_ < 0 ? 0 : 1;
}

Int32 SimpleListView::FindRowByText(const String& text) const {
  // Returns the id of the first row in line order that has a string cell equal to text, or -1 when
  // there is none.
  for (const auto& [rowId, row] : rows_) {
    for (Int32 i = 0; i < row.GetCount(); ++i) {
      const Value* v = row.GetIndexData(i);
      if (v->GetType() == DA::STRING && v->GetString() == text) return rowId;
    }
  }
  return -1;
}

// ---- Modal dialogs and the scripted user ----

namespace {

// answers are the scripted replies, taken one per Open; shown gets one record per Open; executed
// lists the paths passed to ExecuteFile.
struct ModalState {
  std::deque<test::DialogAnswer> answers;
  std::vector<test::DialogRecord> shown;
  std::vector<std::string> executed;
};

// Shared by every dialog; ResetDialogs replaces it with an empty state.
ModalState& Modal() {
  static ModalState state;
  return state;
}

// enabled comes from IsEnabled, so a gadget inside a disabled group shows as disabled. A row's
// text joins its string cells with " | ", for example "A | B", skipping the other cell types.
std::vector<test::GadgetState> Snapshot(const GeDialog& dialog) {
  std::vector<test::GadgetState> states;
  for (const Gadget& g : dialog.GetGadgets()) {
    test::GadgetState s;
    s.id = g.id;
    s.kind = g.kind;
    s.text = g.text.Utf8();
    s.value = g.value;
    s.enabled = dialog.IsEnabled(g.id);
    s.hasRange = g.hasRange;
    s.min = g.min;
    s.max = g.max;
    s.step = g.step;
    s.format = g.format;
    for (const auto& [childId, text] : g.children) s.children.emplace_back(childId, text.Utf8());
    if (g.area != nullptr) s.displayList = g.area->GetDisplayList();
    if (g.list != nullptr) {
      Int32 rowId = 0;
      Container row;
      for (Int32 line = 0; g.list->GetItemLine(line, &rowId, &row); ++line) {
        std::string text;
        for (Int32 i = 0; i < row.GetCount(); ++i) {
          if (row.GetIndexData(i)->GetType() != DA::STRING) continue;
          if (!text.empty()) text += " | ";
          text += row.GetIndexData(i)->GetString().Utf8();
        }
        s.rows.emplace_back(rowId, text);
      }
      s.selectedRow = g.list->GetSelectedId();
    }
    states.push_back(std::move(s));
  }
  return states;
}

}  // namespace

// The defaults build and fill nothing, and they accept every event.
bool GeDialog::BuildLayout() { return true; }
bool GeDialog::FillGadgets() { return true; }
bool GeDialog::OnCoreEvent(Int32, const Container&) { return true; }
bool GeDialog::OnGadget(Int32, const Container&) { return true; }

// Closing an already closed dialog returns false and keeps the first result.
bool GeDialog::Close(bool result) {
  if (!open_) return false;
  open_ = false;
  result_ = result;
  return true;
}

// The position and size arguments are ignored. If building or filling fails, only the title is
// recorded and the dialog never opens. Otherwise the user areas are painted, a snapshot is taken,
// the next queued answer (or an empty one) is replayed, and the dialog is closed with false if
// nothing closed it first.
bool GeModalDialog::Open(Int32, Int32, Int32, Int32) {
  ModalState& m = Modal();
  // Cleared so that the result of an earlier Open does not carry over.
  result_ = false;
  if (!BuildLayout() || !FillGadgets()) {
    test::DialogRecord record;
    record.title = GetTitle().Utf8();
    m.shown.push_back(std::move(record));
    return false;
  }
  open_ = true;
  // The host lays the user areas out at their minimum size and paints them.
  for (const Gadget& g : GetGadgets()) {
    if (g.area == nullptr) continue;
    Int32 w = 0;
    Int32 h = 0;
    // When GetMinSize returns false, the area is laid out at 0 by 0.
    if (!g.area->GetMinSize(w, h)) w = h = 0;
    g.area->HostResize(w, h);
    g.area->HostRedraw();
  }
  test::DialogRecord record;
  record.title = GetTitle().Utf8();
  record.opened = true;
  record.atOpen = Snapshot(*this);

  test::DialogAnswer answer;
  if (!m.answers.empty()) {
    answer = m.answers.front();
    m.answers.pop_front();
  }
  // Values are played in order; a refusal is recorded and does not stop the later ones, but
  // closing the dialog does.
  for (const auto& [id, value] : answer.values) {
    if (!open_) break;
    std::string why;
    if (!UserUse(id, value, &why)) record.refused.push_back(why);
  }
  if (open_) {
    std::string why;
    // The answer's button is pressed last, with a NIL value, as a bare press.
    if (!UserUse(answer.button, Value(), &why)) record.refused.push_back(why);
  }
  if (open_) Close(false);  // the user closes what is still open
  record.result = result_;
  record.atClose = Snapshot(*this);
  m.shown.push_back(std::move(record));
  return result_;
}

// ---- The rename dialog ----

namespace {

// Titled "Rename", it holds one string gadget filled with the given text. OK reads the text back
// and closes with true, Cancel closes with false, and any other gadget id is ignored.
class RenameDlg : public GeModalDialog {
 public:
  explicit RenameDlg(const String& text) : text_(text) {}
  bool BuildLayout() override {
    SetTitle("Rename");
    return AddGadget(GADGET::STRING, RENAMEDIALOG_TEXT);
  }
  bool FillGadgets() override { return SetString(RENAMEDIALOG_TEXT, text_); }
  bool OnGadget(Int32 id, const Container&) override {
    if (id == DIALOG_OK) {
      GetString(RENAMEDIALOG_TEXT, text_);
      Close(true);
    } else if (id == DIALOG_CANCEL) {
      Close(false);
    }
    return true;
  }
  const String& Text() const { return text_; }

 private:
  String text_;
};

}  // namespace

// A null text returns false; text is changed only when the dialog closes with true.
bool RenameDialog(String* text) {
  if (text == nullptr) return false;
  RenameDlg dialog(*text);
  if (!dialog.Open()) return false;
  *text = dialog.Text();
  return true;
}

bool ExecuteFile(const FileName& path) {
  // Only records the native path; nothing is run, and the call always succeeds.
  Modal().executed.push_back(path.Native());
  return true;
}

namespace internal {
// Drops the queued answers, the dialog records and the executed paths.
void ResetDialogs() { Modal() = ModalState{}; }
}  // namespace internal

namespace test {
// First in, first out: each Open takes the answer at the front.
void QueueDialogAnswer(const DialogAnswer& answer) { Modal().answers.push_back(answer); }
void ClearDialogAnswers() { Modal().answers.clear(); }
const std::vector<DialogRecord>& Dialogs() { return Modal().shown; }
const std::vector<std::string>& ExecutedFiles() { return Modal().executed; }
// Returns the first state with id, or null when there is none.
const GadgetState* FindState(const std::vector<GadgetState>& states, Int32 id) {
  for (const GadgetState& s : states) {
    if (s.id == id) return &s;
  }
  return nullptr;
}
}  // namespace test

}  // namespace host
