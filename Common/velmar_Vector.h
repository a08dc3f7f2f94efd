// The in-house growable vector: count, capacity and an array of pointers to separately
// allocated cells. The first growth gives 2 slots, each later one doubles. The vector frees its
// cells (releasing what they hold) and its array when it is destroyed or assigned over; it moves
// (the source is left empty) but never copies. A vector of pointers frees the cells that hold
// them, not what they point to: that stays with the pointers' owner.
#pragma once
#include <new>
#include <utility>

#include "host/memory.h"

template <typename T>
struct velmar_Vector {
  host::Int32 count = 0;
  host::Int32 capacity = 0;
  T** items = nullptr;

  velmar_Vector() = default;
  ~velmar_Vector() { FreeAll(); }
  velmar_Vector(const velmar_Vector&) = delete;
  velmar_Vector& operator=(const velmar_Vector&) = delete;
  velmar_Vector(velmar_Vector&& other) noexcept
      : count(std::exchange(other.count, 0)),
        capacity(std::exchange(other.capacity, 0)),
        items(std::exchange(other.items, nullptr)) {}
  velmar_Vector& operator=(velmar_Vector&& other) noexcept {
    if (this != &other) {
      FreeAll();
      count = std::exchange(other.count, 0);
      capacity = std::exchange(other.capacity, 0);
      items = std::exchange(other.items, nullptr);
    }
    return *this;
  }

  // Appends a copy of value in a new cell; false after an allocation failure (the
  // host's out-of-memory report has been made and the items so far are kept).
  bool Add(const T& value) {
    if (count == capacity) {
      const host::Int32 grown = items == nullptr ? 2 : capacity * 2;
      T** array = host::NewArray<T*>(grown);
      if (array == nullptr) return false;
      for (host::Int32 i = 0; i < count; ++i) {
        array[i] = items[i];
        items[i] = nullptr;
      }
      host::DeleteArray(items);
      items = array;
      capacity = grown;
    }
    T* cell = host::NewObj<T>(value);
    if (cell == nullptr) return false;
    items[count++] = cell;
    return true;
  }

  T& operator[](host::Int32 i) const { return *items[i]; }

  // Frees every cell (releasing what it holds) and the item array; the vector is empty after it.
  void FreeAll() {
    for (host::Int32 i = 0; i < count; ++i) host::DeleteObj(items[i]);
    host::DeleteArray(items);
    count = 0;
    capacity = 0;
  }
};
