// cMaterialIndex: the materials of one document by name, each the one a search by name finds
// (the first of its name). A search walks the document's materials, and an import asks for one
// material per shader or per polygon object, which would cost materials times objects.
#pragma once
#include <string>
#include <unordered_map>

#include "host/host.h"

class cMaterialIndex {
 public:
  // The document's first material of the name; nullptr when none. The index is listed on the
  // first use and again when the document or its first material is not the one listed (the
  // document was changed by someone else).
  host::Material* Find(host::Document* doc, const host::String& name) {
    if (doc != document_ || doc->GetFirstMaterial() != first_) List(doc);
    const auto known = byName_.find(name.Utf8());
    return known != byName_.end() ? known->second : nullptr;
  }
  // Inserts the material at the head of the document's materials, where a search by its name
  // finds it first from now on.
  void Insert(host::Document* doc, host::Material* material) {
    if (doc != document_ || doc->GetFirstMaterial() != first_) List(doc);  // the ones before it
    doc->InsertMaterial(material);
    first_ = material;
    byName_.insert_or_assign(material->GetName().Utf8(), material);
  }
  // Forgets the document (a later one may come to lie where a freed one lay).
  void Clear() {
    byName_.clear();
    document_ = nullptr;
    first_ = nullptr;
  }

 private:
  void List(host::Document* doc) {
    byName_.clear();
    document_ = doc;
    first_ = doc->GetFirstMaterial();
    for (host::Material* m = first_; m != nullptr; m = m->GetNext()) byName_.emplace(m->GetName().Utf8(), m);
  }

  std::unordered_map<std::string, host::Material*> byName_;
  host::Document* document_ = nullptr;
  host::Material* first_ = nullptr;  // the document's first material as listed
};
