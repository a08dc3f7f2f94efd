#include "import_c4d_Tag_NoSort.h"

#include "import_c4d_Ids.h"
#include "import_c4d_TagRegister.h"

// The tag's description resource goes by the number of its name string, not by its plug-in id.
static_assert(TSORTTAG == IDS_TAG_SORT);

bool cTagSortPlugin::InitParams(host::Node* node) {
  host::Container* data = node == nullptr ? nullptr : node->GetDataInstance();
  if (data == nullptr) return false;
  data->SetBool(SORTTAG_KEEPCHILDREN, true);
  return true;
}

bool cTagSortPlugin::BuildDescription(host::Tag* /*tag*/, host::Description* description,
                                      host::DESCFLAGS_DESC& flags) {
  if (description == nullptr || !description->LoadDescription(TSORTTAG)) return false;
  flags = flags | host::DESCFLAGS_DESC::LOADED;
  return true;
}

host::Int32 cTagSortPlugin::Evaluate(host::Tag* /*tag*/, host::Document* /*doc*/, host::Object* /*object*/) {
  return 0;
}

bool RegisterSortTag() {
  return RegisterTagRow({ID_SORT_TAG, IDS_TAG_SORT, 1, "tsorttag", "Kelvo_nosort.tif"}, AllocNodeData<cTagSortPlugin>);
}
