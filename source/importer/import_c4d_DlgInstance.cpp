#include "import_c4d_DlgInstance.h"

cDlgInstance::cDlgInstance(cMemory* indexTables) : memory(indexTables) { host::SetMousePointer(host::MOUSE_NORMAL); }

cDlgInstance::~cDlgInstance() { host::SetMousePointer(host::MOUSE_BUSY); }

// Without its layout the dialog cannot show the library parts: it does not open.
bool cDlgInstance::BuildLayout() { return false; }

bool cDlgInstance::FillGadgets() { return GeModalDialog::FillGadgets(); }

bool cDlgInstance::OnGadget(host::Int32 /*id*/, const host::Container& /*message*/) { return true; }
