// Owned memory over the host's allocator. velmar_Owned<T> holds one object, velmar_OwnedArray<T>
// an array of records with its count. Both start empty, move (the source is left empty) but never
// copy, and free what they hold exactly once: when they are destroyed, reset, assigned over or
// given a new block. Memory comes zero-filled from the host; records that need construction (those
// holding host strings or other handles) are value-initialised on top of it and destroyed before
// the block is freed. A failed allocation has made the host's out-of-memory report and leaves the
// handle empty, so the caller only maps false to its own result code.
//
// Records whose layout is an interface of its own (the parameter blocks) keep raw pointers; the
// memory they point into is held by handles of their owner.
#pragma once
#include <cstddef>
#include <type_traits>
#include <utility>

#include "host/memory.h"

template <typename T>
class velmar_Owned {
 public:
  velmar_Owned() = default;
  ~velmar_Owned() { Reset(); }
  velmar_Owned(const velmar_Owned&) = delete;
  velmar_Owned& operator=(const velmar_Owned&) = delete;
  velmar_Owned(velmar_Owned&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  velmar_Owned& operator=(velmar_Owned&& other) noexcept {
    if (this != &other) {
      Reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }

  // Frees what the handle held, then builds a new object from args; false when that fails.
  template <typename... Args>
  bool Make(Args&&... args) {
    Reset();
    object_ = host::NewObj<T>(std::forward<Args>(args)...);
    return object_ != nullptr;
  }
  void Reset() { host::DeleteObj(object_); }

  T* get() const { return object_; }
  T& operator*() const { return *object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  friend bool operator==(const velmar_Owned& owned, std::nullptr_t) { return owned.object_ == nullptr; }

 private:
  T* object_ = nullptr;
};

template <typename T>
class velmar_OwnedArray {
 public:
  velmar_OwnedArray() = default;
  ~velmar_OwnedArray() { Reset(); }
  velmar_OwnedArray(const velmar_OwnedArray&) = delete;
  velmar_OwnedArray& operator=(const velmar_OwnedArray&) = delete;
  velmar_OwnedArray(velmar_OwnedArray&& other) noexcept
      : items_(std::exchange(other.items_, nullptr)), count_(std::exchange(other.count_, 0)) {}
  velmar_OwnedArray& operator=(velmar_OwnedArray&& other) noexcept {
    if (this != &other) {
      Reset();
      items_ = std::exchange(other.items_, nullptr);
      count_ = std::exchange(other.count_, 0);
    }
    return *this;
  }

  // Frees what the handle held (first, so the old and the new block are never both held), then
  // takes count zero-filled records. A count of 0 still takes a block, as the host's allocator
  // gives one for every request: a held block always means "allocated". A negative count or a
  // failed allocation reports out-of-memory and returns false.
  bool Allocate(host::Int64 count) {
    Reset();
    if constexpr (Plain()) {
      items_ = host::NewArray<T>(count);
    } else {
      items_ = host::NewObjArray<T>(count);
    }
    if (items_ == nullptr) return false;
    count_ = count;
    return true;
  }
  void Reset() {
    if constexpr (Plain()) {
      host::DeleteArray(items_);
    } else {
      host::DeleteObjArray(items_);
    }
    count_ = 0;
  }

  T* get() const { return items_; }
  host::Int64 size() const { return count_; }
  T& operator[](std::ptrdiff_t i) const { return items_[i]; }
  explicit operator bool() const { return items_ != nullptr; }
  friend bool operator==(const velmar_OwnedArray& owned, std::nullptr_t) { return owned.items_ == nullptr; }

 private:
  // Plain records come from the host's zero-filled arrays as they are; the others are built there.
  static constexpr bool Plain() { return std::is_trivially_copyable_v<T>; }

  T* items_ = nullptr;
  host::Int64 count_ = 0;
};
