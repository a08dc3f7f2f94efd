// The dialogs' bitmap areas and the header of the options dialog: the logo and the name image.
#pragma once
#include "host/dialog.h"
#include "host/host.h"

// The images of the dialogs' areas, in the plug-in's "res" folder.
inline constexpr const char* kLogoImage = "Kelvo_logo.tif";
inline constexpr const char* kNameImage = "Kelvo_name.tif";
inline constexpr const char* kWarningImage = "Kelvo_warning.tif";

// A user area that shows one image of the plug-in's "res" folder, centred on the dialog's
// background. It asks for the image's size (32 x 32 until an image is loaded).
class LogoBmp : public host::GeUserArea {
 public:
  LogoBmp();
  ~LogoBmp() override;
  LogoBmp(const LogoBmp&) = delete;
  LogoBmp& operator=(const LogoBmp&) = delete;

  // Loads <plug-in folder>/res/<leaf>; false (the area keeps its image and size) when it cannot.
  bool LoadImage(const host::String& leaf);

  bool GetMinSize(host::Int32& w, host::Int32& h) override;
  void Sized(host::Int32 w, host::Int32 h) override;
  void DrawMsg(host::Int32 x1, host::Int32 y1, host::Int32 x2, host::Int32 y2, const host::Container& msg) override;

  host::Bitmap* bitmap = nullptr;  // owned
  host::Int32 areaWidth = 0;
  host::Int32 areaHeight = 0;
  host::Int32 bitmapWidth = kUnloadedSize;
  host::Int32 bitmapHeight = kUnloadedSize;

  static constexpr host::Int32 kUnloadedSize = 32;
};

// The base of the options dialog: a modal dialog with the two areas of its top band.
class cDlgHeader : public host::GeModalDialog {
 public:
  cDlgHeader() = default;
  ~cDlgHeader() override = default;
  cDlgHeader(const cDlgHeader&) = delete;
  cDlgHeader& operator=(const cDlgHeader&) = delete;

  LogoBmp logo;
  LogoBmp name;
};
