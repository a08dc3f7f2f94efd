// The host file: buffered, with byte order, typed reads and writes and a sticky error value.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "host/filename.h"
#include "host/types.h"

namespace host {

class File {
 public:
  File();
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  static File* Alloc();          // from the host's allocator; nullptr on failure
  static void Free(File*& file);  // closes and frees

  // Opens for reading or writing (writing truncates). On failure the error is OPEN.
  bool Open(const FileName& name, FILEOPEN mode = FILEOPEN::READ, BYTEORDER order = BYTEORDER::V_INTEL);
  // Opens a new file for writing (read and write for the owner, read for others). Fails with
  // OPEN when anything already stands under the name: an existing file is never truncated and a
  // link is never followed.
  bool Create(const FileName& name, BYTEORDER order = BYTEORDER::V_INTEL);
  bool Close();  // flushes a written file; CLOSE or WRITE error when that fails
  bool IsOpen() const;

  Int64 GetLength() const;
  Int64 GetPosition() const;
  bool Seek(Int64 position, FILESEEK mode = FILESEEK::START);  // beyond the end or negative: SEEK error

  // Raw bytes; returns the number actually read. A short read sets READ unless justTry.
  Int64 ReadBytes(void* data, Int64 count, bool justTry = false);
  bool WriteBytes(const void* data, Int64 count);

  // Typed reads in the file's byte order. A failed read sets READ and leaves the value 0.
  // Inline so that reading millions of small fields stays a copy out of the buffer.
  bool ReadInt32(Int32* value) { return ReadFast(value); }
  bool ReadUInt32(UInt32* value) { return ReadFast(value); }
  bool ReadInt64(Int64* value) { return ReadFast(value); }
  bool ReadFloat32(Float32* value) { return ReadFast(value); }
  bool ReadFloat64(Float64* value) { return ReadFast(value); }
  bool ReadUChar(unsigned char* value) { return ReadFast(value); }
  bool ReadBool(bool* value);  // one byte, non-zero is true

  bool WriteInt32(Int32 value);
  bool WriteUInt32(UInt32 value);
  bool WriteInt64(Int64 value);
  bool WriteFloat32(Float32 value);
  bool WriteFloat64(Float64 value);
  bool WriteUChar(unsigned char value);
  bool WriteBool(bool value);

  // The first failure sets the error value; it stays until set again (NONE clears it).
  FILEERROR GetError() const { return error_; }
  void SetError(FILEERROR error) { error_ = error; }

  const FileName& GetName() const { return name_; }
  // The byte order the typed reads and writes decode and encode.
  BYTEORDER GetByteOrder() const { return order_; }

 private:
  template <typename T>
  bool ReadFast(T* value) {
    if (plainRead_ && value != nullptr && bufferFill_ - bufferPos_ >= static_cast<Int64>(sizeof(T))) {
      std::memcpy(value, buffer_.data() + bufferPos_, sizeof(T));
      bufferPos_ += static_cast<Int64>(sizeof(T));
      return true;
    }
    return ReadValue(value);
  }
  template <typename T>
  bool ReadValue(T* value);
  template <typename T>
  bool WriteValue(T value);
  bool Opened(const FileName& name, FILEOPEN mode, BYTEORDER order, std::FILE* stream);
  void Fail(FILEERROR error);
  bool Fill();
  bool FlushWrite();

  std::FILE* stream_ = nullptr;
  FileName name_;
  FILEOPEN mode_ = FILEOPEN::READ;
  BYTEORDER order_ = BYTEORDER::V_INTEL;
  FILEERROR error_ = FILEERROR::NONE;
  bool plainRead_ = false;  // open for reading in the machine's own byte order
  Int64 length_ = 0;
  Int64 readEnd_ = INT64_MAX;  // no byte past it is read (a test's file cut short)
  Int64 bufferStart_ = 0;  // file position of buffer_[0]
  Int64 bufferFill_ = 0;   // valid bytes in buffer_
  Int64 bufferPos_ = 0;    // next byte in buffer_
  std::vector<unsigned char> buffer_;
};

}  // namespace host
