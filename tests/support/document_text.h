// What a run leaves in the active document, as text, for tests that compare a run with a complete
// one: the tree with types, names, point and polygon counts, tag types and whether an instance
// links its source, then the document's materials by name.
#pragma once
#include <string>

#include "host/host.h"
#include "host/material.h"
#include "host/polygon.h"

namespace kelvo_test {

inline void DescribeObjects(const host::Object* o, int depth, std::string& out) {
  for (; o != nullptr; o = o->GetNext()) {
    // Appended piece by piece: a literal put in front of a temporary string ("x" + std::to_string(n))
    // makes GCC 12 at -O3 report a false -Wrestrict.
    out.append(static_cast<size_t>(depth) * 2, ' ').append(std::to_string(o->GetType())).append(" ");
    out += o->GetName().Utf8();
    if (const host::PolygonObject* poly = host::ToPoly(o)) {
      out.append(" ").append(std::to_string(poly->GetPointCount()));
      out.append("/").append(std::to_string(poly->GetPolygonCount()));
    }
    for (host::Int32 t = 0; t < o->GetTagCount(); ++t) out.append(" #").append(std::to_string(o->GetTagAt(t)->GetType()));
    if (o->GetType() == host::Oinstance) {
      out.append(o->GetData().GetLink(host::INSTANCEOBJECT_LINK) != nullptr ? " linked" : " unlinked");
    }
    out += "\n";
    DescribeObjects(o->GetDown(), depth + 1, out);
  }
}

inline std::string ActiveDocumentText() {
  std::string out;
  if (const host::Document* doc = host::GetActiveDocument()) {
    DescribeObjects(doc->GetFirstObject(), 0, out);
    for (const host::Material* m = doc->GetFirstMaterial(); m != nullptr; m = m->GetNext()) {
      out.append("material ").append(m->GetName().Utf8()).append("\n");
    }
  }
  return out;
}

}  // namespace kelvo_test
