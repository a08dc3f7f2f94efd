#include "host/container.h"

#include "host/document.h"

namespace host {

Link::Link(Node* node) : node_(node) {
  if (node != nullptr) alive_ = node->AliveToken();
}

Node* Link::Get() const {
  if (node_ == nullptr || alive_.expired()) return nullptr;
  return node_;
}

Value::Value(const Container& v) : data_(std::make_unique<Container>(v)) {}

Value::Value(const CustomData& v) : data_(v.Clone()) {}

Value::Value(const Value& other) { *this = other; }

Value& Value::operator=(const Value& other) {
  if (this == &other) return *this;
  // Containers and custom data are copied deeply; the rest copies as it is.
  if (const auto* c = std::get_if<std::unique_ptr<Container>>(&other.data_)) {
    data_ = *c ? std::make_unique<Container>(**c) : std::unique_ptr<Container>();
  } else if (const auto* d = std::get_if<std::unique_ptr<CustomData>>(&other.data_)) {
    data_ = *d ? (*d)->Clone() : std::unique_ptr<CustomData>();
  } else {
    std::visit(
        [this](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_copy_constructible_v<T>) data_ = v;
        },
        other.data_);
  }
  return *this;
}

Value::~Value() = default;

DA Value::GetType() const {
  switch (data_.index()) {
    case 1: return DA::INT32;
    case 2: return DA::INT64;
    case 3: return DA::FLOAT;
    case 4: return DA::VECTOR;
    case 5: return DA::STRING;
    case 6: return DA::FILENAME;
    case 7: return DA::CONTAINER;
    case 8: return DA::LINK;
    case 9: return DA::CUSTOM;
    default: return DA::NIL;
  }
}

Int32 Value::GetInt32(Int32 def) const {
  if (const auto* v = std::get_if<Int32>(&data_)) return *v;
  return def;
}

Int64 Value::GetInt64(Int64 def) const {
  if (const auto* v = std::get_if<Int64>(&data_)) return *v;
  return def;
}

double Value::GetFloat(double def) const {
  if (const auto* v = std::get_if<double>(&data_)) return *v;
  return def;
}

Vector Value::GetVector(Vector def) const {
  if (const auto* v = std::get_if<Vector>(&data_)) return *v;
  return def;
}

String Value::GetString(const String& def) const {
  if (const auto* v = std::get_if<String>(&data_)) return *v;
  return def;
}

FileName Value::GetFileName(const FileName& def) const {
  if (const auto* v = std::get_if<FileName>(&data_)) return *v;
  return def;
}

const Container* Value::GetContainer() const {
  if (const auto* v = std::get_if<std::unique_ptr<Container>>(&data_)) return v->get();
  return nullptr;
}

Container* Value::GetContainer() {
  if (auto* v = std::get_if<std::unique_ptr<Container>>(&data_)) return v->get();
  return nullptr;
}

Node* Value::GetLink() const {
  if (const auto* v = std::get_if<Link>(&data_)) return v->Get();
  return nullptr;
}

const CustomData* Value::GetCustom() const {
  if (const auto* v = std::get_if<std::unique_ptr<CustomData>>(&data_)) return v->get();
  return nullptr;
}

CustomData* Value::GetCustom() {
  if (auto* v = std::get_if<std::unique_ptr<CustomData>>(&data_)) return v->get();
  return nullptr;
}

Container::Container(const Container& other) : id_(other.id_) {
  entries_.reserve(other.entries_.size());
  for (const auto& e : other.entries_) entries_.push_back(std::make_unique<Entry>(*e));
}

Container& Container::operator=(const Container& other) {
  if (this == &other) return *this;
  Container copy(other);  // other may live inside this container
  *this = std::move(copy);
  return *this;
}

Container::~Container() = default;

const Value* Container::GetData(Int32 id) const {
  for (const auto& e : entries_)
    if (e->id == id) return &e->value;
  return nullptr;
}

Value* Container::GetDataPointer(Int32 id) {
  for (auto& e : entries_)
    if (e->id == id) return &e->value;
  return nullptr;
}

Int32 Container::GetInt32(Int32 id, Int32 def) const {
  const Value* v = GetData(id);
  return v != nullptr ? v->GetInt32(def) : def;
}

bool Container::GetBool(Int32 id, bool def) const {
  const Value* v = GetData(id);
  return v != nullptr ? v->GetBool(def) : def;
}

Int64 Container::GetInt64(Int32 id, Int64 def) const {
  const Value* v = GetData(id);
  return v != nullptr ? v->GetInt64(def) : def;
}

double Container::GetFloat(Int32 id, double def) const {
  const Value* v = GetData(id);
  return v != nullptr ? v->GetFloat(def) : def;
}

Vector Container::GetVector(Int32 id, Vector def) const {
  const Value* v = GetData(id);
  return v != nullptr ? v->GetVector(def) : def;
}

String Container::GetString(Int32 id, const String& def) const {
  const Value* v = GetData(id);
  return v != nullptr ? v->GetString(def) : def;
}

FileName Container::GetFileName(Int32 id, const FileName& def) const {
  const Value* v = GetData(id);
  return v != nullptr ? v->GetFileName(def) : def;
}

Node* Container::GetLink(Int32 id) const {
  const Value* v = GetData(id);
  return v != nullptr ? v->GetLink() : nullptr;
}

Container Container::GetContainer(Int32 id) const {
  const Container* c = GetContainerInstance(id);
  return c != nullptr ? *c : Container();
}

Container* Container::GetContainerInstance(Int32 id) {
  Value* v = GetDataPointer(id);
  return v != nullptr ? v->GetContainer() : nullptr;
}

const Container* Container::GetContainerInstance(Int32 id) const {
  const Value* v = GetData(id);
  return v != nullptr ? v->GetContainer() : nullptr;
}

void Container::SetData(Int32 id, const Value& value) {
  if (Value* v = GetDataPointer(id)) {
    *v = Value(value);  // a copy first: value may live inside the entry it replaces
    return;
  }
  InsData(id, value);
}

Value* Container::InsData(Int32 id, const Value& value) {
  entries_.push_back(std::make_unique<Entry>(Entry{id, value}));
  return &entries_.back()->value;
}

Value* Container::InsDataAfter(Int32 id, const Value& value, const Value* after) {
  if (after != nullptr) {
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (&entries_[i]->value == after) {
        auto entry = std::make_unique<Entry>(Entry{id, value});
        Value* result = &entry->value;
        entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(i + 1), std::move(entry));
        return result;
      }
    }
  }
  return InsData(id, value);
}

bool Container::RemoveData(Int32 id) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if ((*it)->id == id) {
      entries_.erase(it);
      return true;
    }
  }
  return false;
}

Int32 Container::GetIndexId(Int32 index) const {
  if (index < 0 || index >= GetCount()) return -1;
  return entries_[static_cast<size_t>(index)]->id;
}

Value* Container::GetIndexData(Int32 index) {
  if (index < 0 || index >= GetCount()) return nullptr;
  return &entries_[static_cast<size_t>(index)]->value;
}

const Value* Container::GetIndexData(Int32 index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return &entries_[static_cast<size_t>(index)]->value;
}

}  // namespace host
