#include "import_c4d_Sort.h"

#include "import_c4d_Ids.h"

void cSorter::Init(host::Document* doc, bool onlyNewObjects) {
  document = doc;
  onlyNew = onlyNewObjects ? 1 : 0;
  items = nullptr;
  count = 0;
}

host::Int32 cSorter::SortTree(host::Object* /*object*/) { return 0; }

void cSorter::Release() { count = 0; }

bool cCommandSorter::Run(host::Document* /*doc*/) { return true; }

bool RegisterSorter() {
  constexpr CommandRow row{ID_SORTER, 18000, "IDS_SORTERNAME", 18001, "IDS_SORTERSTATUS", "Kelvo_sort.tif"};
  return RegisterCommandRow<cCommandSorter>(row);
}
