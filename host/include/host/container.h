// Typed data values and ordered containers (duplicate ids allowed, as menus need them).
#pragma once
#include <cstddef>
#include <memory>
#include <variant>
#include <vector>

#include "host/filename.h"
#include "host/string.h"
#include "host/types.h"

namespace host {

class Container;
class Node;

// A weak link to a host node (object, tag, document): it reads as nullptr once the node is gone.
class Link {
 public:
  Link() = default;
  explicit Link(Node* node);
  Node* Get() const;
  friend bool operator==(const Link& a, const Link& b) { return a.Get() == b.Get(); }

 private:
  Node* node_ = nullptr;
  std::weak_ptr<void> alive_;
};

// Custom data (static texts, gradients, ...) carried by a value; copied deeply with the value.
class CustomData {
 public:
  virtual ~CustomData() = default;
  virtual Int32 GetType() const = 0;
  virtual std::unique_ptr<CustomData> Clone() const = 0;
};

enum class DA : Int32 { NIL = 0, INT32 = 15, INT64 = 16, FLOAT = 19, VECTOR = 23, STRING = 130, FILENAME = 131, CONTAINER = 1, LINK = 133, CUSTOM = 1000 };

class Value {
 public:
  Value() = default;
  Value(Int32 v) : data_(v) {}                   // NOLINT
  Value(bool v) : data_(static_cast<Int32>(v)) {}  // booleans are kept as integers, as the host does  NOLINT
  Value(Int64 v) : data_(v) {}                   // NOLINT
  Value(double v) : data_(v) {}                  // NOLINT
  Value(const Vector& v) : data_(v) {}           // NOLINT
  Value(const String& v) : data_(v) {}           // NOLINT
  Value(const char* v) : data_(String(v)) {}     // NOLINT
  Value(const FileName& v) : data_(v) {}         // NOLINT
  Value(const Container& v);                     // NOLINT
  Value(const Link& v) : data_(v) {}             // NOLINT
  Value(const CustomData& v);                    // NOLINT
  Value(const Value& other);
  Value& operator=(const Value& other);
  Value(Value&&) noexcept = default;
  Value& operator=(Value&&) noexcept = default;
  ~Value();

  DA GetType() const;
  // Typed reads; a value of another type gives the default (integers and booleans convert to each other).
  Int32 GetInt32(Int32 def = 0) const;
  bool GetBool(bool def = false) const { return GetInt32(def ? 1 : 0) != 0; }
  Int64 GetInt64(Int64 def = 0) const;
  double GetFloat(double def = 0.0) const;
  Vector GetVector(Vector def = {}) const;
  String GetString(const String& def = String()) const;
  FileName GetFileName(const FileName& def = FileName()) const;
  const Container* GetContainer() const;  // nullptr unless a container
  Container* GetContainer();
  Node* GetLink() const;                 // nullptr unless a live link
  const CustomData* GetCustom() const;   // nullptr unless custom data
  CustomData* GetCustom();

 private:
  std::variant<std::monostate, Int32, Int64, double, Vector, String, FileName, std::unique_ptr<Container>, Link,
               std::unique_ptr<CustomData>>
      data_;
};

class Container {
 public:
  // An entry's value; its id is kept in ids_, position by position.
  struct Entry {
    Value value;
  };

  explicit Container(Int32 id = 0) : id_(id) {}
  Container(const Container& other);
  Container& operator=(const Container& other);
  Container(Container&&) noexcept = default;
  Container& operator=(Container&&) noexcept = default;
  ~Container();

  Int32 GetId() const { return id_; }
  void SetId(Int32 id) { id_ = id; }

  // Typed gets of the first entry with the id; a missing id gives the default.
  Int32 GetInt32(Int32 id, Int32 def = 0) const;
  bool GetBool(Int32 id, bool def = false) const;
  Int64 GetInt64(Int32 id, Int64 def = 0) const;
  double GetFloat(Int32 id, double def = 0.0) const;
  Vector GetVector(Int32 id, Vector def = {}) const;
  String GetString(Int32 id, const String& def = String()) const;
  FileName GetFileName(Int32 id, const FileName& def = FileName()) const;
  Node* GetLink(Int32 id) const;
  const Value* GetData(Int32 id) const;  // nullptr when missing
  Value* GetDataPointer(Int32 id);
  // A copy of the sub-container (empty when missing) and a pointer to it for writing (nullptr when missing).
  Container GetContainer(Int32 id) const;
  Container* GetContainerInstance(Int32 id);
  const Container* GetContainerInstance(Int32 id) const;

  // Set replaces the first entry with the id or appends one.
  void SetData(Int32 id, const Value& value);
  void SetInt32(Int32 id, Int32 v) { SetData(id, Value(v)); }
  void SetBool(Int32 id, bool v) { SetData(id, Value(v)); }
  void SetInt64(Int32 id, Int64 v) { SetData(id, Value(v)); }
  void SetFloat(Int32 id, double v) { SetData(id, Value(v)); }
  void SetVector(Int32 id, const Vector& v) { SetData(id, Value(v)); }
  void SetString(Int32 id, const String& v) { SetData(id, Value(v)); }
  void SetFileName(Int32 id, const FileName& v) { SetData(id, Value(v)); }
  void SetContainer(Int32 id, const Container& v) { SetData(id, Value(v)); }
  void SetLink(Int32 id, Node* node) { SetData(id, Value(Link(node))); }

  // Ins appends even when the id exists; InsDataAfter puts the entry right after the given one
  // (a pointer to an entry's value of this container), or appends when after is nullptr or not found.
  Value* InsData(Int32 id, const Value& value);
  Value* InsDataAfter(Int32 id, const Value& value, const Value* after);
  bool RemoveData(Int32 id);  // the first entry with the id

  void FlushAll() {
    entries_.clear();
    ids_.clear();
  }

  // Iteration in order.
  Int32 GetCount() const { return static_cast<Int32>(entries_.size()); }
  Int32 GetIndexId(Int32 index) const;
  Value* GetIndexData(Int32 index);
  const Value* GetIndexData(Int32 index) const;

 private:
  // The position of the first entry with the id, or -1.
  std::ptrdiff_t FindIndex(Int32 id) const;
  // The entry (whose value is a copy made beforehand) put at position index with its id.
  Value* Place(std::size_t index, Int32 id, std::unique_ptr<Entry> entry);

  Int32 id_ = 0;
  std::vector<std::unique_ptr<Entry>> entries_;  // entries keep their address while others are inserted
  // The entries' ids, position by position: every lookup by id scans this contiguous copy instead of
  // following a pointer per entry (a light's parameters are set one by one into a container that
  // grows to about a hundred entries).
  std::vector<Int32> ids_;
};

}  // namespace host
