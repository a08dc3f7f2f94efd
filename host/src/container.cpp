#include "host/container.h"

#include <type_traits>
#include <variant>

#include "host/document.h"

namespace host {

namespace {

// A deep copy of a value's contents: containers and custom data are copied with what they hold,
// the rest as it is. Each kind is copied straight into place: values are copied for every
// parameter that a scene sets, and a dispatch through std::visit with a converting assignment
// after it cost as much as the copy itself. The cases follow the order of the value's variant.
template <typename Data>
Data CopyOf(const Data& from) {
  static_assert(std::variant_size_v<Data> == 10, "every kind of value has its case below");
  static_assert(std::is_same_v<std::variant_alternative_t<7, Data>, std::unique_ptr<Container>> &&
                    std::is_same_v<std::variant_alternative_t<9, Data>, std::unique_ptr<CustomData>>,
                "the kinds copied deeply are where the cases expect them");
  switch (from.index()) {
    case 1: return Data(std::in_place_index<1>, *std::get_if<1>(&from));
    case 2: return Data(std::in_place_index<2>, *std::get_if<2>(&from));
    case 3: return Data(std::in_place_index<3>, *std::get_if<3>(&from));
    case 4: return Data(std::in_place_index<4>, *std::get_if<4>(&from));
    case 5: return Data(std::in_place_index<5>, *std::get_if<5>(&from));
    case 6: return Data(std::in_place_index<6>, *std::get_if<6>(&from));
    case 7: {
      const auto& c = *std::get_if<7>(&from);
      return Data(std::in_place_index<7>, c ? std::make_unique<Container>(*c) : nullptr);
    }
    case 8: return Data(std::in_place_index<8>, *std::get_if<8>(&from));
    case 9: {
      const auto& d = *std::get_if<9>(&from);
      return Data(std::in_place_index<9>, d ? d->Clone() : nullptr);
    }
    default: return Data();
  }
}

// Ids compared per step of a lookup (see FindIndex): the smallest block that GCC 12 turns into
// vector compares.
constexpr std::size_t kIdBlock = 32;
// Room for the ids of a small container, taken at its first entry: the many containers of a few
// entries (settings, tags, menus) then grow their id array once instead of at every doubling.
constexpr std::size_t kFirstIdRoom = 8;
}  // namespace

Link::Link(Node* node) : node_(node) {
  if (node != nullptr) alive_ = node->AliveToken();
}

Node* Link::Get() const {
  if (node_ == nullptr || alive_.expired()) return nullptr;
  return node_;
}

Value::Value(const Container& v) : data_(std::make_unique<Container>(v)) {}

Value::Value(const CustomData& v) : data_(v.Clone()) {}

Value::Value(const Value& other) : data_(CopyOf(other.data_)) {}

Value& Value::operator=(const Value& other) {
  if (this == &other) return *this;
  data_ = CopyOf(other.data_);  // the copy is whole before the old contents go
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

Container::Container(const Container& other) : id_(other.id_), ids_(other.ids_) {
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

std::ptrdiff_t Container::FindIndex(Int32 id) const {
  // Whole blocks are only asked whether they hold the id, without a branch per entry, which
  // compilers turn into a few vector compares; the entry itself is then found in the block that
  // holds it (or in the last, partial block).
  const Int32* ids = ids_.data();
  const std::size_t count = ids_.size();
  std::size_t i = 0;
  for (; i + kIdBlock <= count; i += kIdBlock) {
    UInt32 holds = 0;
    for (std::size_t k = 0; k < kIdBlock; ++k) holds |= ids[i + k] == id ? 1u : 0u;
    if (holds != 0) break;
  }
  for (; i < count; ++i) {
    if (ids[i] == id) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

Value* Container::Place(std::size_t index, Int32 id, std::unique_ptr<Entry> entry) {
  Value* result = &entry->value;
  const auto at = static_cast<std::ptrdiff_t>(index);
  if (ids_.capacity() == 0) ids_.reserve(kFirstIdRoom);
  ids_.insert(ids_.begin() + at, id);
  try {
    entries_.insert(entries_.begin() + at, std::move(entry));
  } catch (...) {
    ids_.erase(ids_.begin() + at);  // the two stay alike when there is no room for the entry
    throw;
  }
  return result;
}

const Value* Container::GetData(Int32 id) const {
  const std::ptrdiff_t at = FindIndex(id);
  return at >= 0 ? &entries_[static_cast<std::size_t>(at)]->value : nullptr;
}

Value* Container::GetDataPointer(Int32 id) {
  const std::ptrdiff_t at = FindIndex(id);
  return at >= 0 ? &entries_[static_cast<std::size_t>(at)]->value : nullptr;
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

// Entries are made in place (not as a temporary moved into the new block): one copy of the value.
Value* Container::InsData(Int32 id, const Value& value) {
  return Place(entries_.size(), id, std::unique_ptr<Entry>(new Entry{value}));
}

Value* Container::InsDataAfter(Int32 id, const Value& value, const Value* after) {
  if (after != nullptr) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (&entries_[i]->value == after) return Place(i + 1, id, std::unique_ptr<Entry>(new Entry{value}));
    }
  }
  return InsData(id, value);
}

bool Container::RemoveData(Int32 id) {
  const std::ptrdiff_t at = FindIndex(id);
  if (at < 0) return false;
  entries_.erase(entries_.begin() + at);
  ids_.erase(ids_.begin() + at);
  return true;
}

Int32 Container::GetIndexId(Int32 index) const {
  if (index < 0 || index >= GetCount()) return -1;
  return ids_[static_cast<size_t>(index)];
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
