/*
 * Reads and writes binary files in a chosen byte order through a 64 KiB buffer, with test hooks
 * that fail the next open, cut a read short or limit writes. Open and Create both hand their
 * stream to Opened, which resets the position state, applies any pending test failure and sizes
 * the buffer. A file opened for reading fills the buffer from the stream and serves reads from it.
 * A file opened for writing collects bytes in the buffer and flushes them when it overflows, on a
 * seek or on close. In both modes bufferStart_ is the file offset of the buffer's first byte, and
 * ReadValue and WriteValue swap bytes when the chosen order differs from the machine's.
 */
#include "host/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "host/memory.h"
#include "host/testing.h"
#include "internal.h"

namespace host {
namespace {

constexpr Int64 kBufferSize = 64 * 1024;
// Files made by Create: read and write for the owner, read for everyone else (before the umask).
constexpr mode_t kNewFileMode = 0644;

// A test's refusal of the next open, with the error it leaves.
bool g_failNextOpen = false;
FILEERROR g_failNextOpenError = FILEERROR::OPEN;
// Bytes that writes may still put out before they fail (a full disk); -1 for no limit.
Int64 g_writeBudget = -1;
// The byte past which the next file opened for reading reads nothing; -1 for none.
Int64 g_nextReadCut = -1;

// True when the requested order differs from the machine's, such as V_BIG on a little-endian
// machine.
bool NeedsSwap(BYTEORDER order) {
  return (order == BYTEORDER::V_BIG) == (std::endian::native == std::endian::little);
}

template <typename T>
T FromBytes(const unsigned char* bytes, BYTEORDER order) {
  unsigned char tmp[sizeof(T)];
  if (NeedsSwap(order)) {
    for (size_t i = 0; i < sizeof(T); ++i) tmp[i] = bytes[sizeof(T) - 1 - i];
  } else {
    std::memcpy(tmp, bytes, sizeof(T));
  }
  T value;
  std::memcpy(&value, tmp, sizeof(T));
  return value;
}

template <typename T>
void ToBytes(T value, unsigned char* bytes, BYTEORDER order) {
  std::memcpy(bytes, &value, sizeof(T));
  if (NeedsSwap(order)) std::reverse(bytes, bytes + sizeof(T));
}

}  // namespace

File::File() = default;

File::~File() { Close(); }

File* File::Alloc() { return NewObj<File>(); }

void File::Free(File*& file) { DeleteObj(file); }

bool File::Open(const FileName& name, FILEOPEN mode, BYTEORDER order) {
  // Any stream already open is closed first, which flushes pending writes.
  if (stream_ != nullptr) Close();
  std::FILE* stream = nullptr;
  // With an empty name or a pending test failure nothing is opened, and Opened reports the error.
  if (!name.IsEmpty() && !g_failNextOpen) {
    stream = std::fopen(name.Native().c_str(), mode == FILEOPEN::WRITE ? "wb" : "rb");
  }
  return Opened(name, mode, order, stream);
}

bool File::Create(const FileName& name, BYTEORDER order) {
  if (stream_ != nullptr) Close();
  std::FILE* stream = nullptr;
  if (!name.IsEmpty() && !g_failNextOpen) {
    // O_EXCL refuses whatever stands under the name, a link (even a dangling one) included;
    // O_NOFOLLOW keeps links refused should the flags ever change.
    const int fd = ::open(name.Native().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
    if (fd >= 0) {
      stream = ::fdopen(fd, "wb");
      // When fdopen fails, no stream owns the descriptor, so it is closed here.
      if (stream == nullptr) ::close(fd);
    }
  }
  return Opened(name, FILEOPEN::WRITE, order, stream);
}

// The common tail of Open and Create: the stream (nullptr when opening failed) becomes the file's.
bool File::Opened(const FileName& name, FILEOPEN mode, BYTEORDER order, std::FILE* stream) {
  plainRead_ = false;
  name_ = name;
  mode_ = mode;
  order_ = order;
  length_ = 0;
  bufferStart_ = bufferFill_ = bufferPos_ = 0;
  // The test failure is spent by the first open with a non-empty name, and its error replaces
  // FILEERROR::OPEN.
  if (g_failNextOpen && !name.IsEmpty()) {
    g_failNextOpen = false;
    error_ = g_failNextOpenError;
    return false;
  }
  stream_ = stream;
  if (stream_ == nullptr) {
    error_ = FILEERROR::OPEN;
    return false;
  }
  if (mode == FILEOPEN::READ) {
    // The system opens a folder for reading too (its length then reads as the largest offset); a
    // folder is no file to read.
    struct stat kind {};
    // Reads the length by seeking to the end and back. Any failure closes the stream and leaves
    // the file closed.
    if (::fstat(::fileno(stream_), &kind) != 0 || S_ISDIR(kind.st_mode) || fseeko(stream_, 0, SEEK_END) != 0 ||
        (length_ = ftello(stream_)) < 0 || fseeko(stream_, 0, SEEK_SET) != 0) {
      std::fclose(stream_);
      stream_ = nullptr;
      length_ = 0;
      error_ = FILEERROR::OPEN;
      return false;
    }
  }
  buffer_.assign(static_cast<size_t>(kBufferSize), 0);
  readEnd_ = INT64_MAX;
  if (mode == FILEOPEN::READ && g_nextReadCut >= 0) {
    // A cut applies to this one file opened for reading and is then cleared.
    readEnd_ = std::exchange(g_nextReadCut, -1);
  }
  plainRead_ = mode == FILEOPEN::READ && !NeedsSwap(order);
  error_ = FILEERROR::NONE;
  return true;
}

bool File::Close() {
  if (stream_ == nullptr) return true;
  bool ok = true;
  // Buffered bytes are written before closing. A failed flush or fclose makes the result false,
  // and the first error is kept.
  if (mode_ == FILEOPEN::WRITE && !FlushWrite()) ok = false;
  if (std::fclose(stream_) != 0 && ok) {
    Fail(FILEERROR::CLOSE);
    ok = false;
  }
  stream_ = nullptr;
  plainRead_ = false;
  buffer_.clear();
  buffer_.shrink_to_fit();
  bufferStart_ = bufferFill_ = bufferPos_ = 0;
  return ok;
}

bool File::IsOpen() const { return stream_ != nullptr; }

Int64 File::GetLength() const {
  if (stream_ == nullptr) return 0;
  // Bytes still in the buffer count toward the length before they are flushed.
  if (mode_ == FILEOPEN::WRITE) return std::max(length_, bufferStart_ + bufferFill_);
  return length_;
}

Int64 File::GetPosition() const {
  if (stream_ == nullptr) return 0;
  if (mode_ == FILEOPEN::WRITE) return bufferStart_ + bufferFill_;
  return bufferStart_ + bufferPos_;
}

void File::Fail(FILEERROR error) {
  // The first error stays until the caller sets another one.
  if (error_ == FILEERROR::NONE) error_ = error;
}

bool File::Seek(Int64 position, FILESEEK mode) {
  if (stream_ == nullptr) {
    Fail(FILEERROR::SEEK);
    return false;
  }
  const Int64 here = GetPosition();
  Int64 target = position;
  if (mode == FILESEEK::RELATIVE) {
    // Only a positive step can overflow. A negative step that lands before 0 is caught by the
    // range check below.
    if ((position > 0 && here > INT64_MAX - position)) {
      Fail(FILEERROR::SEEK);
      return false;
    }
    target = here + position;
  }
  // Targets past the current length are refused, so seeking never extends a file.
  if (target < 0 || target > GetLength()) {
    Fail(FILEERROR::SEEK);
    return false;
  }
  if (mode_ == FILEOPEN::WRITE) {
    if (!FlushWrite()) return false;
    length_ = std::max(length_, bufferStart_);
    if (fseeko(stream_, target, SEEK_SET) != 0) {
      Fail(FILEERROR::SEEK);
      return false;
    }
    bufferStart_ = target;
    return true;
  }
  // A target inside the buffered range only moves bufferPos_: with bufferStart_ 65536 and
  // bufferFill_ 65536, target 70000 sets bufferPos_ to 4464 without touching the stream.
  if (target >= bufferStart_ && target <= bufferStart_ + bufferFill_) {
    bufferPos_ = target - bufferStart_;
    return true;
  }
  if (fseeko(stream_, target, SEEK_SET) != 0) {
    Fail(FILEERROR::SEEK);
    return false;
  }
  bufferStart_ = target;
  bufferFill_ = bufferPos_ = 0;
  return true;
}

bool File::Fill() {
  bufferStart_ += bufferFill_;
  bufferPos_ = 0;
  // Never reads past readEnd_: with a cut at 100, the first fill reads 100 bytes and the next
  // reads none and returns false.
  const Int64 room = std::min(static_cast<Int64>(buffer_.size()), std::max<Int64>(readEnd_ - bufferStart_, 0));
  bufferFill_ = static_cast<Int64>(std::fread(buffer_.data(), 1, static_cast<size_t>(room), stream_));
  return bufferFill_ > 0;
}

// Copies buffered bytes first, then refills, and returns how many bytes arrived. justTry
// suppresses the error on a short or invalid read.
Int64 File::ReadBytes(void* data, Int64 count, bool justTry) {
  if (stream_ == nullptr || mode_ != FILEOPEN::READ || count < 0 || (data == nullptr && count > 0)) {
    if (!justTry) Fail(FILEERROR::READ);
    return 0;
  }
  auto* out = static_cast<unsigned char*>(data);
  Int64 done = 0;
  while (done < count) {
    const Int64 avail = bufferFill_ - bufferPos_;
    if (avail > 0) {
      const Int64 n = std::min(avail, count - done);
      std::memcpy(out + done, buffer_.data() + bufferPos_, static_cast<size_t>(n));
      bufferPos_ += n;
      done += n;
      continue;
    }
    const Int64 rest = count - done;
    // A request of at least a buffer's size bypasses the emptied buffer, still limited by
    // readEnd_, and a short read ends the loop.
    if (rest >= static_cast<Int64>(buffer_.size())) {
      // Large blocks go straight into the caller's memory.
      bufferStart_ += bufferFill_;
      bufferFill_ = bufferPos_ = 0;
      const Int64 room = std::min(rest, std::max<Int64>(readEnd_ - bufferStart_, 0));
      const auto n = static_cast<Int64>(std::fread(out + done, 1, static_cast<size_t>(room), stream_));
      bufferStart_ += n;
      done += n;
      if (n < rest) break;
      continue;
    }
    if (!Fill()) break;
  }
  if (done < count && !justTry) Fail(FILEERROR::READ);
  return done;
}

bool File::FlushWrite() {
  if (mode_ != FILEOPEN::WRITE || bufferFill_ == 0) return true;
  const auto n = static_cast<Int64>(std::fwrite(buffer_.data(), 1, static_cast<size_t>(bufferFill_), stream_));
  const bool ok = n == bufferFill_ && std::fflush(stream_) == 0;
  // bufferStart_ advances by what was written even on failure, so positions follow the bytes that
  // reached the stream.
  bufferStart_ += n;
  length_ = std::max(length_, bufferStart_);
  bufferFill_ = 0;
  if (!ok) Fail(FILEERROR::WRITE);
  return ok;
}

bool File::WriteBytes(const void* data, Int64 count) {
  if (stream_ == nullptr || mode_ != FILEOPEN::WRITE || count < 0 || (data == nullptr && count > 0)) {
    Fail(FILEERROR::WRITE);
    return false;
  }
  if (count == 0) return true;
  if (g_writeBudget >= 0) {
    // With a budget of 10 and a 16-byte write, 10 bytes go out with the budget lifted for that
    // inner call. The budget then drops to 0, so this write and every later one fails.
    if (count > g_writeBudget) {
      // A short write: what fits goes out, then the write fails.
      const Int64 part = g_writeBudget;
      g_writeBudget = -1;
      if (part > 0) WriteBytes(data, part);
      g_writeBudget = 0;
      Fail(FILEERROR::WRITE);
      return false;
    }
    g_writeBudget -= count;
  }
  const auto* in = static_cast<const unsigned char*>(data);
  const auto capacity = static_cast<Int64>(buffer_.size());
  // Small writes collect in the buffer. One that does not fit flushes first, then either goes
  // straight to the stream when it is at least a buffer long or starts a fresh buffer.
  if (bufferFill_ + count <= capacity) {
    std::memcpy(buffer_.data() + bufferFill_, in, static_cast<size_t>(count));
    bufferFill_ += count;
    return true;
  }
  if (!FlushWrite()) return false;
  if (count >= capacity) {
    const auto n = static_cast<Int64>(std::fwrite(in, 1, static_cast<size_t>(count), stream_));
    bufferStart_ += n;
    length_ = std::max(length_, bufferStart_);
    if (n != count) {
      Fail(FILEERROR::WRITE);
      return false;
    }
    return true;
  }
  std::memcpy(buffer_.data(), in, static_cast<size_t>(count));
  bufferFill_ = count;
  return true;
}

template <typename T>
bool File::ReadValue(T* value) {
  unsigned char bytes[sizeof(T)];
  const bool ok = ReadBytes(bytes, sizeof(T)) == static_cast<Int64>(sizeof(T));
  // On a short read the value becomes T{} rather than keeping its old content.
  if (value != nullptr) *value = ok ? FromBytes<T>(bytes, order_) : T{};
  return ok;
}

template <typename T>
bool File::WriteValue(T value) {
  unsigned char bytes[sizeof(T)];
  ToBytes(value, bytes, order_);
  return WriteBytes(bytes, sizeof(T));
}

// The inline readers in the header fall back to these.
template bool File::ReadValue<Int32>(Int32*);
template bool File::ReadValue<UInt32>(UInt32*);
template bool File::ReadValue<Int64>(Int64*);
template bool File::ReadValue<Float32>(Float32*);
template bool File::ReadValue<Float64>(Float64*);
template bool File::ReadValue<unsigned char>(unsigned char*);

bool File::ReadBool(bool* value) {
  unsigned char byte = 0;
  const bool ok = ReadValue(&byte);
  // Any nonzero byte reads as true.
  if (value != nullptr) *value = byte != 0;
  return ok;
}

bool File::WriteInt32(Int32 value) { return WriteValue(value); }
bool File::WriteUInt32(UInt32 value) { return WriteValue(value); }
bool File::WriteInt64(Int64 value) { return WriteValue(value); }
bool File::WriteFloat32(Float32 value) { return WriteValue(value); }
bool File::WriteFloat64(Float64 value) { return WriteValue(value); }
bool File::WriteUChar(unsigned char value) { return WriteValue(value); }
// Written as a single byte, 1 or 0.
bool File::WriteBool(bool value) { return WriteValue(static_cast<unsigned char>(value ? 1 : 0)); }

namespace internal {
void ResetFiles() {
  g_failNextOpen = false;
  g_writeBudget = -1;
  g_nextReadCut = -1;
}
}  // namespace internal

namespace test {
void FailNextFileOpen(FILEERROR error) {
  g_failNextOpen = true;
  g_failNextOpenError = error;
}

// A negative count lifts the limit.
void FailFileWritesAfter(Int64 bytes) { g_writeBudget = bytes < 0 ? -1 : bytes; }

void CutNextFileReadAt(Int64 bytes) { g_nextReadCut = bytes < 0 ? -1 : bytes; }
}  // namespace test

}  // namespace host
