// The in-house chained hash map over host strings or int32 keys. Nodes sit in singly linked chains
// hanging off a zero-filled bucket array; a new node goes to the tail of its chain, and the array
// grows (4 buckets, then by half) just before an insertion that would put more nodes than buckets
// into the map. Nothing removes single nodes: a map grows until it is cleared or destroyed.
//
// The map owns its nodes (key and value) and its bucket array, all from the host's allocator, and
// frees them when it is cleared, destroyed or moved over; it moves (the source is left empty) but
// never copies implicitly: CopyFrom makes a deep copy with the same buckets and chain order.
// A node stays where it was allocated until the map frees it, growth only relinks it, so other
// tables may keep pointers into nodes.
//
// Iteration walks the buckets from index 0 upwards and each chain from its head; every walk over
// a map relies on this order.
//
// The hash cannot change (the order above follows from it), and names from a scene file can be
// chosen so that any number of them share one hash and so one chain. A map that once walks a
// long chain therefore keeps an index of its nodes by key (and of every chain's last node) beside
// its buckets, from then on until it is cleared: lookups and insertions no longer walk the chains,
// which stay exactly as they were, and so does the order of every walk.
#pragma once
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/memory.h"
#include "host/string.h"

// Hash of a string key over its 8-bit form, each byte taken as signed: h = h * 31 + b, wrapping
// modulo 2^64. The empty string hashes to 0.
std::uint64_t HashString(const host::String& key);

// Hash of an int32 key, taken as its unsigned 32-bit value.
constexpr host::UInt32 HashInt(host::Int32 key) {
  const auto k = static_cast<host::UInt32>(key);
  const host::UInt32 c = k ^ (k >> 12) ^ (k >> 20);
  return c ^ (c >> 4) ^ (c >> 7);
}

template <typename K, typename V>
class velmar_Map;

// One entry: the key (never changed once inserted), the value, and the key's hash cached at
// insertion so that growth relinks the node without touching the key.
template <typename K, typename V>
class velmar_MapNode {
 public:
  velmar_MapNode(const K& k, std::uint64_t h) : key(k), value(), hash_(h) {}
  // A node made with a copy of value in it (for CopyFrom: copied in place, not made empty and then
  // assigned).
  velmar_MapNode(const K& k, std::uint64_t h, const V& v) : key(k), value(v), hash_(h) {}
  velmar_MapNode(const velmar_MapNode&) = delete;
  velmar_MapNode& operator=(const velmar_MapNode&) = delete;

  const K key;
  V value;

  std::uint64_t Hash() const { return hash_; }

 private:
  friend class velmar_Map<K, V>;
  std::uint64_t hash_;
  velmar_MapNode* next_ = nullptr;
};

template <typename K, typename V>
class velmar_Map {
  static_assert(std::is_same_v<K, host::String> || std::is_same_v<K, host::Int32>,
                "a map's key is a host string or an int32");

 public:
  using Node = velmar_MapNode<K, V>;

  velmar_Map() = default;
  ~velmar_Map() { Clear(); }
  velmar_Map(const velmar_Map&) = delete;
  velmar_Map& operator=(const velmar_Map&) = delete;
  velmar_Map(velmar_Map&& other) noexcept
      : count_(std::exchange(other.count_, 0)),
        bucketCount_(std::exchange(other.bucketCount_, 0)),
        usedBuckets_(std::exchange(other.usedBuckets_, 0)),
        buckets_(std::exchange(other.buckets_, nullptr)),
        index_(std::move(other.index_)) {}
  velmar_Map& operator=(velmar_Map&& other) noexcept {
    if (this != &other) {
      Clear();
      count_ = std::exchange(other.count_, 0);
      bucketCount_ = std::exchange(other.bucketCount_, 0);
      usedBuckets_ = std::exchange(other.usedBuckets_, 0);
      buckets_ = std::exchange(other.buckets_, nullptr);
      index_ = std::move(other.index_);
    }
    return *this;
  }

  static std::uint64_t HashKey(const K& key) {
    if constexpr (std::is_same_v<K, host::String>) {
      return HashString(key);
    } else {
      return HashInt(key);
    }
  }

  // The node whose key equals key (string keys: the same characters, letter case included), or
  // nullptr.
  Node* Find(const K& key) { return FindHashed(key, HashKey(key)); }
  const Node* Find(const K& key) const { return FindHashed(key, HashKey(key)); }

  // The node of key with inserted false, or a new node at the tail of its chain, its value
  // value-initialised, with inserted true. nullptr when the bucket array cannot be grown (the map
  // is as it was) or the node cannot be allocated (a growth just before stays); the host's
  // out-of-memory report has been made.
  Node* FindOrInsert(const K& key, bool& inserted) {
    inserted = false;
    const std::uint64_t hash = HashKey(key);
    if (Node* found = FindHashed(key, hash)) return found;
    if (static_cast<host::UInt32>(count_) == bucketCount_ && !Grow()) return nullptr;
    Node* node = host::NewObj<Node>(key, hash);
    if (node == nullptr) return nullptr;
    ++count_;
    if (AppendNode(node)) ++usedBuckets_;
    inserted = true;
    return node;
  }

  // FindOrInsert, then the value assigned to the node's (nothing when value is that node's own).
  Node* Set(const K& key, const V& value)
    requires std::is_copy_assignable_v<V>
  {
    bool inserted = false;
    Node* node = FindOrInsert(key, inserted);
    if (node != nullptr && &node->value != &value) node->value = value;
    return node;
  }
  Node* Set(const K& key, V&& value)
    requires std::is_move_assignable_v<V>
  {
    bool inserted = false;
    Node* node = FindOrInsert(key, inserted);
    if (node != nullptr && &node->value != &value) node->value = std::move(value);
    return node;
  }

  // Frees every node, bucket by bucket in chain order, and the bucket array; the map is new again.
  void Clear() {
    index_.reset();
    for (host::UInt32 i = 0; i < bucketCount_; ++i) {
      Node* node = buckets_[i];
      while (node != nullptr) {
        Node* next = node->next_;
        host::DeleteObj(node);
        node = next;
      }
      buckets_[i] = nullptr;
    }
    host::DeleteArray(buckets_);
    count_ = 0;
    bucketCount_ = 0;
    usedBuckets_ = 0;
  }

  // Makes this map an independent copy of other: the same bucket count, the same chains in the
  // same order, each value copied with its own CopyFrom when it has one (maps inside values are
  // copied deep), copied along with its node otherwise. Copying a map onto itself does nothing.
  // false when an allocation failed part way: the map then holds the nodes copied so far, each
  // whole, and its counts agree with them.
  bool CopyFrom(const velmar_Map& other) {
    if (this == &other) return true;
    Clear();
    if (other.bucketCount_ == 0) return true;
    buckets_ = host::NewArray<Node*>(other.bucketCount_);
    if (buckets_ == nullptr) return false;
    bucketCount_ = other.bucketCount_;
    for (host::UInt32 i = 0; i < bucketCount_; ++i) {
      Node** tail = &buckets_[i];
      for (const Node* from = other.buckets_[i]; from != nullptr; from = from->next_) {
        // The hash is a function of the key alone: the cached one is the one a fresh count gives.
        Node* node = CopyNode(*from);
        if (node == nullptr) return false;
        if (tail == &buckets_[i]) ++usedBuckets_;
        *tail = node;
        tail = &node->next_;
        ++count_;
      }
    }
    // Whole: the chains begun count as the source counted them (insertions, not growth).
    usedBuckets_ = other.usedBuckets_;
    return true;
  }

  host::Int32 Count() const { return count_; }
  // Whether the map keeps its index by key (it walked a long chain once); for the tests.
  bool HasKeyIndex() const { return index_ != nullptr; }
  host::UInt32 BucketCount() const { return bucketCount_; }
  // Chains begun by insertions (growth does not recount them); 0 exactly when the map is empty.
  host::Int32 UsedBuckets() const { return usedBuckets_; }
  bool IsEmpty() const { return count_ == 0; }

  // Walks the nodes bucket by bucket from index 0, each chain from its head.
  template <bool Const>
  class Iterator {
   public:
    using NodeRef = std::conditional_t<Const, const Node&, Node&>;
    using iterator_category = std::forward_iterator_tag;
    using value_type = Node;
    using difference_type = std::ptrdiff_t;
    using pointer = std::conditional_t<Const, const Node*, Node*>;
    using reference = NodeRef;

    Iterator() = default;
    NodeRef operator*() const { return *node_; }
    pointer operator->() const { return node_; }
    Iterator& operator++() {
      node_ = node_->next_;
      if (node_ == nullptr) SkipEmpty(index_ + 1);
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.node_ == b.node_; }

   private:
    friend class velmar_Map;
    Iterator(Node* const* buckets, host::UInt32 bucketCount, host::UInt32 from)
        : buckets_(buckets), bucketCount_(bucketCount) {
      SkipEmpty(from);
    }
    void SkipEmpty(host::UInt32 from) {
      for (index_ = from; index_ < bucketCount_; ++index_) {
        node_ = buckets_[index_];
        if (node_ != nullptr) return;
      }
      node_ = nullptr;
    }

    Node* const* buckets_ = nullptr;
    host::UInt32 bucketCount_ = 0;
    host::UInt32 index_ = 0;
    Node* node_ = nullptr;
  };
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;

  iterator begin() { return iterator(buckets_, bucketCount_, 0); }
  iterator end() { return iterator(); }
  const_iterator begin() const { return const_iterator(buckets_, bucketCount_, 0); }
  const_iterator end() const { return const_iterator(); }

 private:
  static constexpr host::UInt32 kFirstBucketCount = 4;
  // A walk over more nodes than this makes the map keep its index by key. Chains of a map whose
  // keys spread over the buckets stay far shorter (the map grows before it holds more nodes than
  // buckets), so ordinary maps never build one.
  static constexpr host::UInt32 kLongChain = 32;

  // The index's form of a key: the bytes of a string key (the node's key is never changed and the
  // node never moves, so they stay where they are), an int32 key itself.
  using IndexKey = std::conditional_t<std::is_same_v<K, host::String>, std::string_view, host::Int32>;
  static IndexKey IndexKeyOf(const K& key) {
    if constexpr (std::is_same_v<K, host::String>) {
      return std::string_view(key.Utf8());
    } else {
      return key;
    }
  }
  // Spreads int32 keys over the index's buckets whatever their pattern (the standard hash of an
  // integer is the integer itself).
  struct IndexHash {
    std::size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>{}(bytes); }
    std::size_t operator()(host::Int32 key) const {
      std::uint64_t x = static_cast<host::UInt32>(key) + 0x9E3779B97F4A7C15ULL;
      x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
      x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
      return static_cast<std::size_t>(x ^ (x >> 31));
    }
  };
  struct KeyIndex {
    std::unordered_map<IndexKey, Node*, IndexHash> byKey;
    std::vector<Node*> tails;  // every bucket's last node, nullptr for an empty bucket
  };

  Node* FindHashed(const K& key, std::uint64_t hash) const {
    if (bucketCount_ == 0) return nullptr;
    if (index_ != nullptr) {
      const auto found = index_->byKey.find(IndexKeyOf(key));
      return found != index_->byKey.end() ? found->second : nullptr;
    }
    host::UInt32 walked = 0;
    Node* match = nullptr;
    for (Node* node = buckets_[hash % bucketCount_]; node != nullptr; node = node->next_) {
      // Exact keys only: strings match by their bytes, so "Knots" and "KNOTS" are two keys.
      if (node->hash_ == hash && node->key == key) {
        match = node;
        break;
      }
      ++walked;
    }
    if (walked > kLongChain) BuildIndex();
    return match;
  }

  // The index of every node by key and of every chain's last node.
  void BuildIndex() const {
    auto index = std::make_unique<KeyIndex>();
    index->byKey.reserve(static_cast<std::size_t>(count_));
    index->tails.assign(bucketCount_, nullptr);
    for (host::UInt32 i = 0; i < bucketCount_; ++i) {
      for (Node* node = buckets_[i]; node != nullptr; node = node->next_) {
        index->byKey.emplace(IndexKeyOf(node->key), node);
        index->tails[i] = node;
      }
    }
    index_ = std::move(index);
  }

  // Puts node at the tail of its chain (through the index when the map keeps one); true when it
  // began the chain.
  bool AppendNode(Node* node) {
    if (index_ == nullptr) return Append(buckets_, bucketCount_, node);
    const host::UInt32 bucket = static_cast<host::UInt32>(node->hash_ % bucketCount_);
    Node*& tail = index_->tails[bucket];
    const bool began = tail == nullptr;
    (began ? buckets_[bucket] : tail->next_) = node;
    tail = node;
    index_->byKey.emplace(IndexKeyOf(node->key), node);
    return began;
  }

  // Puts node at the tail of its chain; true when it began the chain.
  static bool Append(Node** buckets, host::UInt32 bucketCount, Node* node) {
    Node** link = &buckets[node->hash_ % bucketCount];
    const bool began = *link == nullptr;
    while (*link != nullptr) link = &(*link)->next_;
    *link = node;
    return began;
  }

  // A bucket array of 4, or half as large again (in uint32, the remainder dropped), with every
  // node relinked in the order of the old buckets and their chains. false when the array cannot
  // be had; the map is then as it was.
  bool Grow() {
    // Beyond this the int32 node count could not follow; no allocator gets there, but the counts
    // stay sound if one did.
    if (bucketCount_ > static_cast<host::UInt32>(std::numeric_limits<host::Int32>::max()) / 3) {
      host::ReportOutOfMemory(0);
      return false;
    }
    const host::UInt32 grown = bucketCount_ == 0 ? kFirstBucketCount : bucketCount_ * 3 / 2;
    std::vector<Node*> tails(index_ != nullptr ? grown : 0);  // had first: the map stays as it was without it
    Node** buckets = host::NewArray<Node*>(grown);
    if (buckets == nullptr) return false;
    // Each node goes to the head of its new chain, and every chain is turned round afterwards: the
    // chains are those that appending at the tails gives, without walking a chain per node.
    for (host::UInt32 i = 0; i < bucketCount_; ++i) {
      Node* node = buckets_[i];
      while (node != nullptr) {
        Node* next = node->next_;
        Node*& head = buckets[node->hash_ % grown];
        node->next_ = head;
        head = node;
        node = next;
      }
      buckets_[i] = nullptr;
    }
    for (host::UInt32 i = 0; i < grown; ++i) {
      Node* reversed = nullptr;
      Node* node = buckets[i];
      if (!tails.empty()) tails[i] = node;  // the head now, the tail once turned round
      while (node != nullptr) {
        Node* next = node->next_;
        node->next_ = reversed;
        reversed = node;
        node = next;
      }
      buckets[i] = reversed;
    }
    if (index_ != nullptr) index_->tails = std::move(tails);
    host::DeleteArray(buckets_);
    buckets_ = buckets;
    bucketCount_ = grown;
    return true;
  }

  // A new node with a copy of from's key, hash and value; nullptr (and nothing left allocated) when
  // the node or its value's deep copy cannot be allocated. A value without a deep copy of its own
  // is copied into the node as it is made.
  static Node* CopyNode(const Node& from) {
    if constexpr (requires(V& to, const V& v) { to.CopyFrom(v); }) {
      Node* node = host::NewObj<Node>(from.key, from.hash_);
      if (node != nullptr && !CopyValue(node->value, from.value)) host::DeleteObj(node);
      return node;
    } else {
      return host::NewObj<Node>(from.key, from.hash_, from.value);
    }
  }

  // A value's own deep copy (a map, or a record holding maps); false when it failed.
  static bool CopyValue(V& to, const V& from) {
    if constexpr (requires { { to.CopyFrom(from) } -> std::same_as<bool>; }) {
      return to.CopyFrom(from);
    } else {
      to.CopyFrom(from);
      return true;
    }
  }

  host::Int32 count_ = 0;
  host::UInt32 bucketCount_ = 0;
  host::Int32 usedBuckets_ = 0;
  Node** buckets_ = nullptr;
  // Built by a lookup that walked a long chain (lookups are const): see the top of this file.
  mutable std::unique_ptr<KeyIndex> index_;
};
