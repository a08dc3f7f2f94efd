// Materials with their channels and shaders, the documents' material lists, and layers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "host/testing.h"
#include "host_doc_fixture.h"
#include "host/testing_scene.h"

namespace {

using host::BaseShader;
using host::Container;
using host::Document;
using host::Int32;
using host::LayerObject;
using host::LayerRoot;
using host::Link;
using host::Material;
using host::Object;
using host::Value;
using host::Vector;

// Works on the fixture's document doc_; the helpers return unattached objects that the caller owns
// until they are inserted.
class HostMaterials : public kelvo_test::HostDocumentTest {
 protected:
  Material* Named(const char* name) {
    Material* m = Material::Alloc();
    EXPECT_NE(m, nullptr);
    m->SetName(name);
    return m;
  }

  LayerObject* Layer(const char* name) {
    LayerObject* l = LayerObject::Alloc();
    EXPECT_NE(l, nullptr);
    l->SetName(name);
    return l;
  }

};

// The names of the document's materials in list order, checked against the backward links.
std::string Materials(const Document* doc) {
  // Returns the concatenated names, such as "bca", or an error message at the first material whose
  // GetPred or GetDocument disagrees, so a single string compare also checks the backward links
  // and the document pointers.
  std::string names;
  const Material* prev = nullptr;
  for (const Material* m = doc->GetFirstMaterial(); m != nullptr; m = m->GetNext()) {
    if (m->GetPred() != prev) return "broken at " + m->GetName().Utf8();
    if (m->GetDocument() != doc) return "wrong document at " + m->GetName().Utf8();
    names += m->GetName().Utf8();
    prev = m;
  }
  return names;
}

// The names of the layers from first on, each followed by its children in brackets.
std::string Layers(const LayerObject* first) {
  // Recurses into GetDown, so x under a, with y under x, followed by c and b, prints as
  // "a[x[y]]cb"; the predecessor check is done separately at each level.
  std::string names;
  const LayerObject* prev = nullptr;
  for (const LayerObject* l = first; l != nullptr; l = l->GetNext()) {
    if (l->GetPred() != prev) return "broken at " + l->GetName().Utf8();
    names += l->GetName().Utf8();
    if (l->GetDown() != nullptr) names.append("[").append(Layers(l->GetDown())).append("]");
    prev = l;
  }
  return names;
}

TEST_F(HostMaterials, TheMaterialListInsertsAtTheHeadOrAfterAMaterial) {
  EXPECT_EQ(doc_->GetFirstMaterial(), nullptr);
  Material* a = Named("a");
  Material* b = Named("b");
  Material* c = Named("c");
  doc_->InsertMaterial(a);
  doc_->InsertMaterial(b);
  EXPECT_EQ(Materials(doc_), "ba");  // newest first
  // With a predecessor, the material goes right after it: "ba" becomes "bca".
  doc_->InsertMaterial(c, b);
  EXPECT_EQ(Materials(doc_), "bca");
  doc_->InsertMaterial(b, a);  // moves: out of its place, in after a
  // b leaves "bca" to give "ca", then goes in after a, giving "cab".
  EXPECT_EQ(Materials(doc_), "cab");

  // A predecessor from another document counts as none.
  Document* other = Document::Alloc();
  Material* d = Named("d");
  other->InsertMaterial(d);
  Material* e = Named("e");
  // d belongs to other, so e goes in at the head as if no predecessor had been given.
  doc_->InsertMaterial(e, d);
  EXPECT_EQ(Materials(doc_), "ecab");
  doc_->InsertMaterial(d);  // and a material moves between documents
  EXPECT_EQ(Materials(other), "");
  EXPECT_EQ(Materials(doc_), "decab");

  // Remove unlinks the material and clears its document, leaving the caller to free it.
  a->Remove();
  EXPECT_EQ(a->GetDocument(), nullptr);
  EXPECT_EQ(Materials(doc_), "decb");
  Material::Free(a);
  // The fourth material of "decb" is b.
  Material* last = doc_->GetFirstMaterial()->GetNext()->GetNext()->GetNext();
  Material::Free(last);  // taken out of the list first
  EXPECT_EQ(Materials(doc_), "dec");
  Document::Free(other);
}

TEST_F(HostMaterials, SearchFindsTheFirstExactName) {
  Material* lower = Named("Brick");
  Material* upper = Named("BRICK");
  Material* second = Named("Brick");
  doc_->InsertMaterial(second);
  doc_->InsertMaterial(upper);
  // Inserting at the head reverses the order, so the list reads lower, upper, second, and the
  // search for "Brick" must pick lower over second.
  doc_->InsertMaterial(lower);
  struct Case {
    const char* name;
    Material* want;
  };
  // Matching is exact and case-sensitive, so a different case, a trailing space or an empty name
  // finds nothing.
  const Case cases[] = {{"Brick", lower}, {"BRICK", upper}, {"brick", nullptr}, {"Brick ", nullptr}, {"", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(doc_->SearchMaterial(c.name), c.want);
  }
  lower->Remove();
  // Once lower is removed, the next exact match in list order is found.
  EXPECT_EQ(doc_->SearchMaterial("Brick"), second);
  Material::Free(lower);
}

TEST_F(HostMaterials, AFreedDocumentFreesItsMaterialsShadersAndLayers) {
  Document* doc = Document::Alloc();
  Material* m = Named("m");
  doc->InsertMaterial(m);
  BaseShader* shader = BaseShader::Alloc(host::Xbitmap);
  m->InsertShader(shader);
  LayerObject* layer = Layer("L");
  doc->GetLayerObjectRoot()->InsertFirst(layer);
  LayerObject* child = Layer("C");
  child->InsertUnder(layer);
  // The links are taken before the free, so each must go null when the document frees what it
  // holds, including the child layer nested under layer.
  const std::vector<Link> links = {Link(m), Link(shader), Link(layer), Link(child)};
  Document::Free(doc);
  for (const Link& link : links) EXPECT_EQ(link.Get(), nullptr);
}

TEST_F(HostMaterials, OnlyKnownTypesAndAvailableMemoryMakeMaterialsAndShaders) {
  // Unknown type ids give null instead of an object.
  EXPECT_EQ(Material::Alloc(5702), nullptr);
  EXPECT_EQ(BaseShader::Alloc(5832), nullptr);
  Material* m = Material::Alloc();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetType(), host::Mmaterial);
  Material::Free(m);
  EXPECT_EQ(m, nullptr);
  for (Int32 type : {host::Xbitmap, host::Xwrapper}) {
    BaseShader* s = BaseShader::Alloc(type);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetType(), type);
    BaseShader::Free(s);
  }
  // Each call makes only the next allocation fail, so it is armed again before each of the three
  // allocators.
  host::test::FailAllocations(0);
  EXPECT_EQ(Material::Alloc(), nullptr);
  host::test::FailAllocations(0);
  EXPECT_EQ(BaseShader::Alloc(host::Xbitmap), nullptr);
  host::test::FailAllocations(0);
  EXPECT_EQ(LayerObject::Alloc(), nullptr);
}

TEST_F(HostMaterials, ChannelsHoldContainersThatAreWrittenBack) {
  Material* m = Named("m");
  doc_->InsertMaterial(m);
  // Both -1 and CHANNEL_COUNT lie outside the channel ids.
  EXPECT_EQ(m->GetChannel(-1), nullptr);
  EXPECT_EQ(m->GetChannel(host::CHANNEL_COUNT), nullptr);
  for (Int32 id : {host::CHANNEL_COLOR, host::CHANNEL_LUMINANCE, host::CHANNEL_TRANSPARENCY, host::CHANNEL_BUMP,
                   host::CHANNEL_ALPHA}) {
    EXPECT_NE(m->GetChannel(id), nullptr) << id;
  }

  host::MaterialChannel* colour = m->GetChannel(host::CHANNEL_COLOR);
  Container data = colour->GetData();
  data.SetVector(host::CHANNEL_COLOR_VALUE, Vector{0.8, 0.4, 0.2});
  data.SetString(host::CHANNEL_TEXTURE_NAME, "wall.jpg");
  data.SetFileName(host::CHANNEL_TEXTURE_FOLDER, host::FileName("/tmp/tex"));
  // The container read is a copy: nothing changes until it is written back.
  EXPECT_EQ(colour->GetData().GetData(host::CHANNEL_COLOR_VALUE), nullptr);
  // Only SetData stores the edited copy in the channel.
  colour->SetData(data);
  const Container back = m->GetChannel(host::CHANNEL_COLOR)->GetData();
  EXPECT_EQ(back.GetVector(host::CHANNEL_COLOR_VALUE), (Vector{0.8, 0.4, 0.2}));
  EXPECT_EQ(back.GetString(host::CHANNEL_TEXTURE_NAME).Utf8(), "wall.jpg");
  EXPECT_EQ(back.GetFileName(host::CHANNEL_TEXTURE_FOLDER).GetString().Utf8(), "/tmp/tex");
  // Channels are separate from each other and from the material's own container.
  EXPECT_EQ(m->GetChannel(host::CHANNEL_ALPHA)->GetData().GetCount(), 0);
  EXPECT_EQ(m->GetData().GetData(host::CHANNEL_COLOR_VALUE), nullptr);

  // Material parameters and entries of the material's container are one store.
  EXPECT_TRUE(m->SetParameter(2007, Value(Int32{1})));
  // GetDataInstance gives the live container, unlike the copy that GetData returns, so this write
  // shows up through GetParameter.
  m->GetDataInstance()->SetFloat(1009, -0.4);
  EXPECT_EQ(m->GetData().GetInt32(2007), 1);
  Value read;
  ASSERT_TRUE(m->GetParameter(1009, read));
  EXPECT_EQ(read.GetFloat(), -0.4);

  EXPECT_EQ(m->GetUpdateCount(), 0);
  m->Update(true, true);
  m->Update(false, true);
  // The counter goes up once per Update call, whatever the flags.
  EXPECT_EQ(m->GetUpdateCount(), 2);
}

TEST_F(HostMaterials, ShadersFormATreeUnderTheirMaterial) {
  Material* m = Named("m");
  doc_->InsertMaterial(m);
  BaseShader* wrapper = BaseShader::Alloc(host::Xwrapper);
  BaseShader* bitmap = BaseShader::Alloc(host::Xbitmap);
  BaseShader* second = BaseShader::Alloc(host::Xbitmap);
  ASSERT_NE(second, nullptr);
  bitmap->GetDataInstance()->SetFileName(host::BITMAPSHADER_FILENAME, host::FileName("/tmp/tex/wall.jpg"));
  // A link stored in the container is separate from the tree; the following InsertShader is what
  // actually makes bitmap a child of wrapper.
  wrapper->GetDataInstance()->SetLink(1001, bitmap);
  wrapper->InsertShader(bitmap);
  m->InsertShader(wrapper);
  m->InsertShader(second, wrapper);  // after the wrapper
  m->GetDataInstance()->SetLink(8006, wrapper);

  EXPECT_EQ(m->GetFirstShader(), wrapper);
  EXPECT_EQ(wrapper->GetNext(), second);
  EXPECT_EQ(second->GetPred(), wrapper);
  EXPECT_EQ(wrapper->GetDown(), bitmap);
  EXPECT_EQ(bitmap->GetNext(), nullptr);
  EXPECT_EQ(m->GetData().GetLink(8006), wrapper);
  EXPECT_EQ(wrapper->GetData().GetLink(1001), bitmap);
  EXPECT_EQ(bitmap->GetData().GetFileName(host::BITMAPSHADER_FILENAME).GetString().Utf8(), "/tmp/tex/wall.jpg");

  // A shader cannot go under itself or one of its own shaders.
  wrapper->InsertShader(wrapper);
  bitmap->InsertShader(wrapper);
  EXPECT_EQ(m->GetFirstShader(), wrapper);
  EXPECT_EQ(wrapper->GetDown(), bitmap);
  EXPECT_EQ(bitmap->GetDown(), nullptr);

  // Moving a shader takes it out of its old place.
  wrapper->InsertShader(second, bitmap);
  EXPECT_EQ(wrapper->GetNext(), nullptr);
  EXPECT_EQ(bitmap->GetNext(), second);

  // Freeing the material frees its shaders; links to them go dead.
  const Link toBitmap(bitmap), toSecond(second);
  Material::Free(m);
  EXPECT_EQ(toBitmap.Get(), nullptr);
  EXPECT_EQ(toSecond.Get(), nullptr);
}

TEST_F(HostMaterials, LayersInsertAtEitherEndAndNest) {
  LayerRoot* root = doc_->GetLayerObjectRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetFirst(), nullptr);
  LayerObject* a = Layer("a");
  LayerObject* b = Layer("b");
  LayerObject* c = Layer("c");
  root->InsertFirst(a);
  root->InsertFirst(b);
  // The root's list is now "bac"; inserting c last again changes nothing, and moving b last gives
  // "acb".
  root->InsertLast(c);
  EXPECT_EQ(Layers(root->GetFirst()), "bac");
  root->InsertLast(c);  // already last: stays
  root->InsertLast(b);
  EXPECT_EQ(Layers(root->GetFirst()), "acb");

  LayerObject* child = Layer("x");
  child->InsertUnder(a);
  LayerObject* grandchild = Layer("y");
  grandchild->InsertUnder(child);
  EXPECT_EQ(Layers(root->GetFirst()), "a[x[y]]cb");
  EXPECT_EQ(grandchild->GetUp(), child);
  // a is an ancestor of grandchild, so this would create a cycle and is rejected.
  a->InsertUnder(grandchild);  // under its own layer: nothing happens
  EXPECT_EQ(Layers(root->GetFirst()), "a[x[y]]cb");
  child->Remove();  // takes its own layers along; the caller owns it
  EXPECT_EQ(Layers(root->GetFirst()), "acb");
  EXPECT_EQ(child->GetUp(), nullptr);
  // The removed layer comes back together with its child y.
  root->InsertFirst(child);
  EXPECT_EQ(Layers(root->GetFirst()), "x[y]acb");

  LayerObject* gone = c;
  // c is copied into gone before the free, and freeing it also unlinks it from the root's list.
  LayerObject::Free(gone);
  EXPECT_EQ(Layers(root->GetFirst()), "x[y]ab");
  LayerObject* top = root->GetFirst();
  // Freeing x also frees its child y, which leaves "ab".
  LayerObject::Free(top);
  EXPECT_EQ(Layers(root->GetFirst()), "ab");
}

TEST_F(HostMaterials, LayerSearchLooksAtTheRootsOwnLayersByExactName) {
  LayerRoot* root = doc_->GetLayerObjectRoot();
  LayerObject* walls = Layer("Walls");
  LayerObject* walls2 = Layer("Walls");
  LayerObject* nested = Layer("Roof");
  LayerObject* doors = Layer("Doors");
  root->InsertLast(walls);
  root->InsertLast(walls2);
  root->InsertLast(doors);
  nested->InsertUnder(walls);
  struct Case {
    const char* name;
    LayerObject* want;
  };
  // Only the root's own layers are searched, by exact case and in list order: "Walls" finds the
  // first of the two, and the nested "Roof" is not found.
  const Case cases[] = {{"Walls", walls}, {"Doors", doors}, {"walls", nullptr}, {"Roof", nullptr}, {"", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(root->SearchLayer(c.name), c.want);
  }
}

TEST_F(HostMaterials, ADocumentWithoutALayerRoot) {
  LayerObject* layer = Layer("L");
  doc_->GetLayerObjectRoot()->InsertFirst(layer);
  Object* o = host::Object::Alloc(host::Onull);
  doc_->InsertObject(o);
  o->SetLayerObject(layer);
  // Dropping the root also clears the layer link of an object in this document.
  host::test::RemoveLayerRoot(doc_);
  EXPECT_EQ(doc_->GetLayerObjectRoot(), nullptr);
  EXPECT_EQ(o->GetLayerObject(), nullptr);  // its layer went with the root
  host::test::RemoveLayerRoot(doc_);        // twice is harmless
  host::test::RemoveLayerRoot(nullptr);

  Document* fresh = Document::Alloc();
  EXPECT_NE(fresh->GetLayerObjectRoot(), nullptr);  // other documents keep theirs
  Document::Free(fresh);
}

}  // namespace
