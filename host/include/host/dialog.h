// Dialogs: a dialog holds its custom gadgets and the values of its gadgets by id; a modal dialog
// is answered by the scripted user (later work grows the gadget set).
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/container.h"
#include "host/string.h"
#include "host/types.h"

namespace host {

// Custom gadget type of the hyperlink gadget.
constexpr Int32 CUSTOMGUI_HYPERLINK = 1009180;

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

class GeDialog {
 public:
  GeDialog() = default;
  virtual ~GeDialog() = default;
  GeDialog(const GeDialog&) = delete;
  GeDialog& operator=(const GeDialog&) = delete;

  // Adds a custom gadget of the type under id, replacing an earlier gadget with that id.
  // The hyperlink type makes a HyperLinkGadget; other types a plain gadget of that type.
  CustomGadget* AddCustomGui(Int32 id, Int32 type);
  // The custom gadget with the id when it has the type; nullptr otherwise.
  CustomGadget* FindCustomGui(Int32 id, Int32 type) const;

  // What the host calls while the dialog opens and runs. The defaults answer true.
  virtual bool BuildLayout();  // false: the dialog does not open
  virtual bool FillGadgets();  // false: the dialog does not open
  virtual bool OnCoreEvent(Int32 id, const Container& message);
  // The user used gadget id; the message holds the gadget's new value under DIALOG_ACTION_VALUE.
  virtual bool OnGadget(Int32 id, const Container& message);

  void SetTitle(const String& title) { title_ = title; }
  const String& GetTitle() const { return title_; }
  // Ends a modal dialog with the result; false when it is not open.
  bool Close(bool result);
  bool IsOpen() const { return open_; }

  // Gadget values as the user left them; nullptr for a gadget without a value.
  void SetGadgetValue(Int32 id, const Value& value) { values_.SetData(id, value); }
  const Value* GetGadgetValue(Int32 id) const { return values_.GetData(id); }

 protected:
  bool open_ = false;
  bool result_ = false;

 private:
  std::vector<std::pair<Int32, std::unique_ptr<CustomGadget>>> gadgets_;
  String title_;
  Container values_;
};

// Standard buttons of a dialog and the key of a gadget's value in a gadget message.
constexpr Int32 DIALOG_OK = 1;
constexpr Int32 DIALOG_CANCEL = 2;
constexpr Int32 DIALOG_ACTION_VALUE = 0x6D657661;  // 'meva'

class GeModalDialog : public GeDialog {
 public:
  // Opens the dialog modally at the position and size (-1: the host's default) and answers its
  // result: true only when the dialog closed itself with true. A dialog whose layout or gadgets
  // fail does not open and answers false; one that the user leaves open is closed by him (false).
  bool Open(Int32 x = -1, Int32 y = -1, Int32 w = -1, Int32 h = -1);
};

}  // namespace host
