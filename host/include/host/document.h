// The document model: nodes with data containers; documents, objects and tags.
// Objects and tags are owned by whatever they are inserted into; a removed node belongs to the caller.
#pragma once
#include <memory>
#include <vector>

#include "host/container.h"
#include "host/descid.h"
#include "host/filename.h"
#include "host/scenelists.h"
#include "host/string.h"

namespace host {

class NodeData;
class TagData;
class Document;
class LayerObject;
class Object;

// A list of nodes that it does not own (a selection, for one).
class AtomArray {
 public:
  static AtomArray* Alloc();
  static void Free(AtomArray*& list);
  Int32 GetCount() const { return static_cast<Int32>(nodes_.size()); }
  // The node at index; nullptr outside the list.
  Node* GetIndex(Int32 index) const;
  void Append(Node* node) { nodes_.push_back(node); }
  void Flush() { nodes_.clear(); }

 private:
  AtomArray() = default;
  std::vector<Node*> nodes_;
};

// Object types besides Onull and Opolygon, and the built-in tag types.
constexpr Int32 Olight = 5102;
constexpr Int32 Ocamera = 5103;
constexpr Int32 Oinstance = 5126;
constexpr Int32 Tpoint = 5600;
constexpr Int32 Tpolygon = 5604;
constexpr Int32 Tphong = 5612;
constexpr Int32 Ttexture = 5616;
constexpr Int32 Tuvw = 5671;
constexpr Int32 Ttargetexpression = 5676;

// Camera parameters; a new camera has projection 0 and a focal length and aperture width of 36.
constexpr Int32 CAMERA_PROJECTION = 1001;
constexpr Int32 CAMERA_FOCAL_LENGTH = 500;
constexpr Int32 CAMERA_APERTURE = 1006;
// The target tag's link to the object that its object looks at.
constexpr Int32 TARGETTAG_LINK = 1001;
// An instance object's link to the object that it shows (its source); a new one links nothing.
constexpr Int32 INSTANCEOBJECT_LINK = 1001;

// The settings containers of a document (GetSettingsInstance) and their entries.
constexpr Int32 DOCUMENTSETTINGS_DOCUMENT = 2;
constexpr Int32 DOCUMENT_UNITSCALE = 2117;  // unit-scale custom data (unitscale.h); a new document: 1 cm

// Object bits: BIT_ACTIVE marks an object the user has selected.
constexpr Int32 BIT_ACTIVE = 2;

// Which selected objects GetActiveObjects collects: NONE only the top-most ones (none below
// another collected object), CHILDREN every selected object.
enum class GETACTIVEOBJECTFLAGS : Int32 { NONE = 0, CHILDREN = 1 };

class Node {
 public:
  Node();
  virtual ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  virtual Int32 GetType() const = 0;
  Container* GetDataInstance() { return &data_; }
  const Container& GetData() const { return data_; }
  // The plug-in data object of a plug-in node, nullptr for built-in types.
  NodeData* GetNodeData() const { return nodeData_.get(); }
  std::weak_ptr<void> AliveToken() const { return alive_; }

  // Parameters by description id, kept in the node's data container under the id's first level.
  // Get answers false (and leaves value alone) when the node has no such parameter.
  virtual bool SetParameter(const DescID& id, const Value& value, DESCFLAGS_SET flags = DESCFLAGS_SET::NONE);
  virtual bool GetParameter(const DescID& id, Value& value, DESCFLAGS_GET flags = DESCFLAGS_GET::NONE) const;

 protected:
  void AttachNodeData(std::unique_ptr<NodeData> data);

 private:
  Container data_;
  std::unique_ptr<NodeData> nodeData_;
  std::shared_ptr<int> alive_;
};

class Tag : public Node {
 public:
  // A new tag of the type; for a registered plug-in tag its data object is made and initialised.
  // nullptr when the type is unknown or memory fails.
  static Tag* Alloc(Int32 type);
  static void Free(Tag*& tag);

  Int32 GetType() const override { return type_; }
  Object* GetObject() const { return owner_; }
  // Detaches from its object; the caller owns it afterwards.
  void Remove();

 protected:
  explicit Tag(Int32 type) : type_(type) {}

 private:
  friend class Object;
  Int32 type_;
  Object* owner_ = nullptr;
};

// Visibility of an object in the editor or in renders; UNDEF follows the parent.
enum class MODE : Int32 { ON = 0, OFF = 1, UNDEF = 2 };

class Object : public Node {
 public:
  // A new object of a known type (Onull, Opolygon, Olight, Ocamera, Oinstance); nullptr otherwise or when memory fails.
  static Object* Alloc(Int32 type);
  // Takes the object out of its tree first, then frees it with its children and tags.
  static void Free(Object*& object);

  Int32 GetType() const override { return type_; }
  const String& GetName() const { return name_; }
  void SetName(const String& name) { name_ = name; }

  // Bits (BIT_ACTIVE).
  void SetBit(Int32 mask) { bits_ |= mask; }
  void DelBit(Int32 mask) { bits_ &= ~mask; }
  bool GetBit(Int32 mask) const { return (bits_ & mask) != 0; }

  // Tree.
  Object* GetUp() const { return parent_; }
  Object* GetDown() const { return firstChild_; }
  Object* GetNext() const { return next_; }
  Object* GetPred() const { return prev_; }
  Document* GetDocument() const;
  // Inserting takes the object out of where it was first. Inserting under or beside the object
  // itself or one of its descendants, or beside an object that is in no tree, does nothing.
  void InsertUnder(Object* parent);      // as first child
  void InsertUnderLast(Object* parent);  // as last child
  void InsertAfter(Object* sibling);
  void InsertBefore(Object* sibling);
  void Remove();  // detaches from its parent or document; the caller owns it afterwards

  // Tags, in order.
  Tag* GetFirstTag() const;
  Tag* GetTag(Int32 type, Int32 nr = 0) const;
  Int32 GetTagCount() const { return static_cast<Int32>(tags_.size()); }
  Tag* GetTagAt(Int32 index) const;
  void InsertTag(Tag* tag, Tag* pred = nullptr);  // after pred, or first when nullptr
  Tag* MakeTag(Int32 type, Tag* pred = nullptr);  // Alloc and insert; nullptr on failure
  void KillTag(Int32 type, Int32 nr = 0);
  // Gives the object a phong tag with these settings (tags.h; a new one goes after the last tag),
  // or removes it when on is false. False when the tag cannot be made.
  bool SetPhong(bool on, bool angleLimit, double angle);

  // Placement relative to the parent: position, rotation (heading, pitch, bank in radians), scale.
  const Vector& GetRelPos() const { return relPos_; }
  void SetRelPos(const Vector& v) { relPos_ = v; }
  const Vector& GetRelRot() const { return relRot_; }
  void SetRelRot(const Vector& v) { relRot_ = v; }
  const Vector& GetRelScale() const { return relScale_; }
  void SetRelScale(const Vector& v) { relScale_ = v; }
  MODE GetEditorMode() const { return editorMode_; }
  void SetEditorMode(MODE mode) { editorMode_ = mode; }
  MODE GetRenderMode() const { return renderMode_; }
  void SetRenderMode(MODE mode) { renderMode_ = mode; }
  // The layer the object is on (layer.h); nullptr when none or when the layer is gone.
  LayerObject* GetLayerObject() const;
  void SetLayerObject(LayerObject* layer);

 protected:
  explicit Object(Int32 type) : type_(type) {}

 private:
  friend class Document;
  friend class Tag;
  void Unlink();

  Int32 type_;
  Int32 bits_ = 0;
  String name_;
  Object* parent_ = nullptr;
  Object* firstChild_ = nullptr;
  Object* next_ = nullptr;
  Object* prev_ = nullptr;
  Document* document_ = nullptr;  // set on top-level objects
  std::vector<Tag*> tags_;        // owned
  Vector relPos_;
  Vector relRot_;
  Vector relScale_{1.0, 1.0, 1.0};
  MODE editorMode_ = MODE::UNDEF;
  MODE renderMode_ = MODE::UNDEF;
  Link layer_;

  bool IsInTree() const { return parent_ != nullptr || document_ != nullptr; }
  bool IsSelfOrAncestorOf(const Object* other) const;
  void LinkAfter(Object* pred);  // pred is in a tree; this is not
};

class Document : public Node {
 public:
  static Document* Alloc();
  // Frees the document with its objects; a document the host keeps is dropped from its list first.
  static void Free(Document*& doc);

  Int32 GetType() const override { return 110059; }
  Object* GetFirstObject() const { return firstObject_; }
  // After pred when given, else as the first child of parent when given, else as the first top-level object.
  void InsertObject(Object* object, Object* parent = nullptr, Object* pred = nullptr);

  const String& GetDocumentName() const { return name_; }
  void SetDocumentName(const String& name) { name_ = name; }
  const FileName& GetDocumentPath() const { return path_; }
  void SetDocumentPath(const FileName& path) { path_ = path; }

  // The document's materials (material.h): a new one goes to the head of the list unless pred is given.
  void InsertMaterial(Material* material, Material* pred = nullptr) { materials_.Insert(material, pred); }
  Material* GetFirstMaterial() const { return materials_.GetFirst(); }
  Material* SearchMaterial(const String& name) const { return materials_.Search(name); }
  // Appends the selected objects (BIT_ACTIVE) to list in tree order: an object before its
  // children, children in order, top-level objects in order.
  void GetActiveObjects(AtomArray& list, GETACTIVEOBJECTFLAGS flags) const;
  // Selects only object (nullptr: nothing).
  void SetActiveObject(Object* object);

  // The settings container of the kind (DOCUMENTSETTINGS_...), nullptr for a kind the host does not know.
  Container* GetSettingsInstance(Int32 kind);

  // The root of the document's layers (layer.h); nullptr when the document has none.
  LayerRoot* GetLayerObjectRoot() { return layers_.IsPresent() ? &layers_ : nullptr; }

 private:
  Document() = default;
  friend class Object;
  Object* firstObject_ = nullptr;
  String name_;
  FileName path_;
  MaterialList materials_{this};  // freed with the document, after its objects
  LayerRoot layers_;
  Container documentSettings_;
};

// The documents the host keeps open (it owns them) and the active one.
void InsertDocument(Document* doc);  // keeps it and makes it active
Document* GetActiveDocument();
void SetActiveDocument(Document* doc);  // ignored unless the host keeps doc
bool IsDocumentOpen(const Document* doc);
std::vector<Document*> GetDocuments();  // in the order they were inserted
// Closes and frees a kept document; when it was the active one, the document active before it (or
// none) becomes active. False when not kept.
bool KillDocument(Document* doc);
// Closes every kept document (the host program does this before it unloads the plug-ins).
void CloseAllDocuments();

}  // namespace host
