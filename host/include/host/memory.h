// The host's allocator: zero-filled blocks, an out-of-memory report, failure injection for tests.
#pragma once
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "host/types.h"

namespace host {

// Returns a zero-filled block, or nullptr after reporting out-of-memory.
void* MemAlloc(std::size_t size);
void MemFree(void* block);
void ReportOutOfMemory(std::size_t size);

// For a program's main, before anything else. Under the managed policy (below, in memory.cpp) the
// C library's own heap asks for huge pages too; the C library reads that setting only when a
// process starts, so a program started without it is started once more, in place, with it. Returns
// when nothing needs doing, or when the restart was not possible (the program then runs on).
void StartWithMemoryPolicy(char** argv);

// Objects from the host's allocator; nullptr on failure (the report has been made).
template <typename T, typename... Args>
T* NewObj(Args&&... args) {
  void* block = MemAlloc(sizeof(T));
  if (block == nullptr) return nullptr;
  return new (block) T(std::forward<Args>(args)...);
}
template <typename T>
void DeleteObj(T*& object) {
  if (object != nullptr) {
    object->~T();
    MemFree(object);
    object = nullptr;
  }
}
// Arrays of trivially copyable records, zero-filled.
template <typename T>
T* NewArray(Int64 count) {
  static_assert(std::is_trivially_copyable_v<T>, "zero-filled arrays hold plain records only");
  if (count < 0 || static_cast<std::size_t>(count) > static_cast<std::size_t>(-1) / sizeof(T)) {
    ReportOutOfMemory(0);
    return nullptr;
  }
  return static_cast<T*>(MemAlloc(static_cast<std::size_t>(count) * sizeof(T)));
}
template <typename T>
void DeleteArray(T*& block) {
  MemFree(block);
  block = nullptr;
}


// Arrays of records that need construction (records holding host strings): each element is
// value-initialised; the count is kept in front of the block so DeleteObjArray can destroy them.
template <typename T>
T* NewObjArray(Int64 count) {
  constexpr std::size_t header = alignof(T) > sizeof(Int64) ? alignof(T) : sizeof(Int64);
  if (count < 0 || static_cast<std::size_t>(count) > (static_cast<std::size_t>(-1) - header) / sizeof(T)) {
    ReportOutOfMemory(0);
    return nullptr;
  }
  auto* block = static_cast<unsigned char*>(MemAlloc(header + static_cast<std::size_t>(count) * sizeof(T)));
  if (block == nullptr) return nullptr;
  *reinterpret_cast<Int64*>(block) = count;
  T* items = reinterpret_cast<T*>(block + header);
  for (Int64 i = 0; i < count; ++i) new (items + i) T();
  return items;
}
template <typename T>
void DeleteObjArray(T*& items) {
  if (items == nullptr) return;
  constexpr std::size_t header = alignof(T) > sizeof(Int64) ? alignof(T) : sizeof(Int64);
  unsigned char* block = reinterpret_cast<unsigned char*>(items) - header;
  const Int64 count = *reinterpret_cast<Int64*>(block);
  for (Int64 i = 0; i < count; ++i) items[i].~T();
  MemFree(block);
  items = nullptr;
}

}  // namespace host
