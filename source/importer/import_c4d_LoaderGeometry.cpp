// cLoader: the large sections (points, texture coordinates, normals, polygons) with the fan
// splitting of records of more than four corners. The loops read straight into the record
// arrays; the corners of one source record go into the reader's reused scratch buffer.
//
// The records of these sections are fetched from the file in chunks of whole records and decoded
// from there. A record that the chunk cannot hold whole (the file ends inside it, or it is larger
// than a chunk) is read value by value from its first byte, so a damaged file ends exactly as it
// would without the chunks: the same code, the same line, the same records and the same file state.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <thread>
#include <utility>

#include "import_c4d_FileWords.h"
#include "import_c4d_Loader.h"

namespace {

constexpr host::Int32 kOutOfMemory = static_cast<host::Int32>(host::FILEERROR::OUTOFMEMORY);
constexpr host::Int32 kGrowth = 100000;
constexpr host::Int32 kCheckEvery = 1000;

// A larger array for a growing section: the stored records move into it. The arrays are sized
// from the scan before reading, so this is the rare way and stays out of the per-record code.
template <typename T>
[[gnu::noinline, gnu::cold]] bool Grow(velmar_OwnedArray<T>& items, host::Int32 stored, host::Int32& capacity) {
  if (capacity > std::numeric_limits<host::Int32>::max() - kGrowth) {
    host::ReportOutOfMemory(0);
    return false;
  }
  velmar_OwnedArray<T> grown;
  if (!grown.Allocate(static_cast<host::Int64>(capacity) + kGrowth)) return false;
  if (stored > 0) {
    std::memcpy(static_cast<void*>(grown.get()), items.get(), static_cast<std::size_t>(stored) * sizeof(T));
  }
  items = std::move(grown);
  capacity += kGrowth;
  return true;
}

// The capacity that growing by kGrowth from the source count reaches for this many stored
// records: the source count while nothing is stored (no array), else the first step that holds them.
host::Int64 GrownCapacity(host::Int32 sourceCount, host::Int64 stored) {
  if (stored <= 0) return sourceCount;
  host::Int64 capacity = static_cast<host::Int64>(sourceCount) + kGrowth;
  if (stored > capacity) capacity += (stored - capacity + kGrowth - 1) / kGrowth * kGrowth;
  return capacity;
}

// A real of the file's width, widened as the value-by-value read widens it.
double RealAt(const unsigned char* p, bool wide) {
  if (!wide) return static_cast<double>(std::bit_cast<float>(UInt32At(p)));
  const std::uint64_t v = static_cast<std::uint64_t>(UInt32At(p)) | static_cast<std::uint64_t>(UInt32At(p + 4)) << 32;
  return std::bit_cast<double>(v);
}

constexpr host::Int64 kChunkBytes = cLoader::kRecordChunkBytes;
constexpr host::Int64 kIntBytes = 4;
constexpr host::Int64 kPolygonHeadBytes = 3 * kIntBytes;  // shader, element, corner count

// Whole records ahead of the reader, fetched from the file or taken from the ring of the bytes
// fetched ahead. The file stands at the end of the bytes fetched from it (bytes from the ring leave
// it where it was, and the next fetch from the file goes to its place first); the reader's
// position is Position(). Detach puts the file back at the reader's position, for records read
// value by value, and Attach starts fetching again from where the file then stands. A window
// that goes puts the file back too, so every way out of a section leaves the file where reading
// value by value would.
class cRecordChunk {
 public:
  cRecordChunk(host::File* file, unsigned char (&bytes)[kChunkBytes], bool enabled, cReadAhead* ahead)
      : file_(file),
        bytes_(bytes),
        ahead_(ahead),
        // The decoding here is little-endian, as the scene file; another order keeps every read
        // in the file class.
        enabled_(enabled && file->GetByteOrder() == host::BYTEORDER::V_INTEL &&
                 file->GetError() == host::FILEERROR::NONE) {
    Attach();
  }
  ~cRecordChunk() { Detach(); }
  cRecordChunk(const cRecordChunk&) = delete;
  cRecordChunk& operator=(const cRecordChunk&) = delete;

  host::Int64 Position() const { return start_ + next_; }
  // The next count bytes, fetched when needed; nullptr when the chunk cannot hold them, the file
  // ends before them or the window is detached. Nothing is consumed.
  const unsigned char* Peek(host::Int64 count) { return fill_ - next_ >= count ? bytes_ + next_ : Fetch(count); }
  void Skip(host::Int64 count) { next_ += count; }
  // Bytes fetched and not yet consumed: what a Peek of that many returns without fetching.
  host::Int64 Ready() const { return fill_ - next_; }

  void Detach() {
    if (!attached_) return;
    attached_ = false;
    const host::Int64 at = Position();
    if (file_->GetPosition() != at) file_->Seek(at);
    start_ = at;
    next_ = fill_ = 0;
  }
  void Attach() {
    attached_ = true;
    start_ = file_->GetPosition();
    next_ = fill_ = 0;
  }

 private:
  const unsigned char* Fetch(host::Int64 count) {
    if (!enabled_ || !attached_ || count > kChunkBytes) return nullptr;
    // The bytes not consumed move to the front; the rest of the chunk is filled from the file.
    const host::Int64 kept = fill_ - next_;
    if (kept > 0 && next_ > 0) std::memmove(bytes_, bytes_ + next_, static_cast<std::size_t>(kept));
    start_ += next_;
    next_ = 0;
    fill_ = kept;
    const host::Int64 from = start_ + fill_;
    const host::Int64 wanted = std::min(kChunkBytes - kept, file_->GetLength() - from);
    if (wanted > 0 && ahead_ != nullptr && ahead_->Take(from, bytes_ + fill_, wanted, Position())) {
      fill_ += wanted;
    } else if (wanted > 0) {
      // The file stands where its last fetch left it, before the bytes that the ring gave since.
      if (file_->GetPosition() != from) file_->Seek(from);
      // A short fetch marks nothing: the record is then read value by value, which fails as it should.
      fill_ += file_->ReadBytes(bytes_ + fill_, wanted, /*justTry=*/true);
    }
    return fill_ >= count ? bytes_ : nullptr;
  }

  host::File* file_;
  unsigned char* const bytes_;  // the loader's, kChunkBytes of them
  cReadAhead* const ahead_;     // the bytes fetched ahead, where a helper fetches them
  const bool enabled_;
  bool attached_ = false;
  host::Int64 start_ = 0;  // file position of bytes_[0]
  host::Int64 next_ = 0;   // the reader's next byte in bytes_
  host::Int64 fill_ = 0;   // bytes fetched into bytes_
};

// The (u, v) pairs of a record's corners, each real of the file's width, scaled; the width is
// fixed per instance so that the loop decodes without a test per value.
template <bool kWide>
void DecodeUvCorners(const unsigned char* pair, host::Int32 m, double uScale, double vScale, AcUv* corners) {
  constexpr host::Int64 realBytes = kWide ? 8 : 4;
  for (host::Int32 k = 0; k < m; ++k, pair += 2 * realBytes) {
    corners[k] = {RealAt(pair, kWide) * uScale, RealAt(pair + realBytes, kWide) * vScale};
  }
}

}  // namespace

host::Int64 cLoader::ScanFanRecords(cReadAhead::Section section, host::Int32 sourceCount, host::Int64 before,
                                    host::Int64 cornerBytes) {
  // Walks the section's records by their corner counts alone, through a window of the file, and
  // goes back to where it started; the walk stops where a count is impossible or the file ends,
  // as the read will. Nothing of the file's state changes.
  const host::Int64 start = file->GetPosition();
  if (readAhead_ != nullptr) {
    if (const std::optional<host::Int64> stored = readAhead_->Scanned(section, start)) return *stored;
  }
  const host::FILEERROR error = file->GetError();
  const FanScan scan = ScanFanSection(*file, start, sourceCount, before, cornerBytes, chunkBytes_, kChunkBytes);
  file->Seek(start);
  file->SetError(error);
  return scan.stored;
}

void cLoader::StartReadAhead() {
  readAhead_.reset();
  // Only where the chunks read the file (the ring gives nothing to records read value by value),
  // and where the helpers get a processor of their own.
  if (!bulkReads || file->GetByteOrder() != host::BYTEORDER::V_INTEL || Failed()) return;
  if (std::thread::hardware_concurrency() == 1) return;
  const host::Int64 start = file->GetPosition();
  if (file->GetLength() - start < std::max<host::Int64>(readAheadFrom, 1)) return;
  const host::Int64 realBytes = doubleReals ? 8 : 4;
  ReadAheadPlan plan;
  plan.start = start;
  plan.pointBytes = static_cast<host::Int64>(pointCount) * 3 * realBytes;
  plan.uvwCount = uvwCount;
  plan.uvwPairBytes = 2 * realBytes;
  plan.normalBytes = static_cast<host::Int64>(normalCount) * 3 * realBytes;
  plan.polygonCount = polygonCount;
  plan.pieceBytes = readAheadPieceBytes;
  readAhead_ = cReadAhead::Start(file->GetName(), plan);
}

template <typename T>
bool cLoader::Presize(velmar_OwnedArray<T>& items, host::Int32 sourceCount, host::Int64 stored, host::Int32& capacity) {
  if (stored <= 0 || !presizeArrays) return true;
  const host::Int64 size = GrownCapacity(sourceCount, stored);
  if (size > std::numeric_limits<host::Int32>::max()) return true;  // the read reports it as it grows
  if (!items.Allocate(size)) return false;
  capacity = static_cast<host::Int32>(size);
  return true;
}

inline AcUvw* cLoader::StoreUvw(host::Int32 cornerCount) {
  if ((uvws == nullptr || uvwStored >= uvwCapacity) && !Grow(uvws, uvwStored, uvwCapacity)) return nullptr;
  AcUvw& uvw = uvws[uvwStored++];
  uvw.cornerCount = cornerCount;
  return &uvw;
}

inline AcPolygon* cLoader::StorePolygon(host::Int32 shaderIndex, host::Int32 elementIndex, host::Int32 cornerCount) {
  const host::Int32 c = cornerCount;
  // Every per-record counter is bounded by these two totals.
  if (cornerTotal > std::numeric_limits<host::Int32>::max() - c) {
    host::ReportOutOfMemory(0);
    return nullptr;
  }
  if ((polygons == nullptr || polygonStored >= polygonCapacity) && !Grow(polygons, polygonStored, polygonCapacity)) {
    return nullptr;
  }
  cornerTotal += c;
  if (shaderIndex != polygonRun_.shaderIndex || elementIndex != polygonRun_.elementIndex) {
    CountPolygonRun();
    polygonRun_.shaderIndex = shaderIndex;
    polygonRun_.elementIndex = elementIndex;
  }
  polygonRun_.polygons += 1;
  polygonRun_.corners += c;
  AcPolygon& polygon = polygons[polygonStored++];
  polygon.shaderIndex = shaderIndex;
  polygon.elementIndex = elementIndex;
  polygon.cornerCount = c;
  return &polygon;
}

void cLoader::CountPolygonRun() {
  const PolygonRun run = std::exchange(polygonRun_, PolygonRun{});
  if (run.polygons == 0) return;
  const auto add = [&run](auto& group) {
    group.polygonCount += run.polygons;
    group.cornerCount += run.corners;
  };
  AcElement& element = elements[run.elementIndex];
  add(element);
  add(classes[element.classIndex]);
  add(stories[element.storyIndex]);
  add(layers[element.layerIndex]);
  add(shaders[run.shaderIndex]);
}

host::Int32 cLoader::ReadPoints() {
  StartReadAhead();
  if (pointCount > 0 && !points.Allocate(pointCount)) return kOutOfMemory;
  return ReadVectors(points, pointCount, pointRead, scale_, "Point");
}

host::Int32 cLoader::ReadVectors(velmar_OwnedArray<host::Vector>& items, host::Int32 count, host::Int32& read,
                                 double factor, const char* section) {
  const bool wide = doubleReals;
  const host::Int64 realBytes = wide ? 8 : 4;
  const host::Int64 recordBytes = 3 * realBytes;
  cRecordChunk chunk(file, chunkBytes_, bulkReads, readAhead_.get());
  for (host::Int32 i = 0; i < count;) {
    if (read % kCheckEvery == 0) {
      const host::Int32 result = CheckProgressAt(chunk.Position());
      if (result != 0) return SectionEnd(result, section, i);
    }
    if (const unsigned char* p = chunk.Peek(recordBytes)) {
      // A run of the records the chunk holds, up to the next progress check.
      const host::Int64 run = std::min<host::Int64>({chunk.Ready() / recordBytes, count - i,
                                                     kCheckEvery - read % kCheckEvery});
      for (host::Int64 k = 0; k < run; ++k, p += recordBytes) {
        host::Vector& v = items[i + k];
        v.x = RealAt(p, wide) * factor;
        v.y = RealAt(p + realBytes, wide) * factor;
        v.z = RealAt(p + 2 * realBytes, wide) * factor;
      }
      chunk.Skip(run * recordBytes);
      read += static_cast<host::Int32>(run);
      i += static_cast<host::Int32>(run);
      continue;
    }
    chunk.Detach();
    ReadReal3(items[i], factor);
    ++read;
    if (Failed()) return SectionEnd(FileError(), section, i);
    chunk.Attach();
    ++i;
  }
  return 0;
}

host::Int32 cLoader::ReadUvws() {
  uvwCapacity = uvwCount;
  const host::Int64 pairBytes = doubleReals ? 16 : 8;
  // The array is sized once for the records the section stores, so that it never grows while
  // reading; the capacity it reports is the one that growing in steps would have reached.
  if (!Presize(uvws, uvwCount, ScanFanRecords(cReadAhead::Section::kUvws, uvwCount, 0, pairBytes), uvwCapacity)) {
    return kOutOfMemory;
  }
  const host::Int32 result = ReadUvwRecords(pairBytes);
  uvwCapacity = static_cast<host::Int32>(std::min<host::Int64>(
      GrownCapacity(uvwCount, uvwStored), uvws != nullptr ? uvws.size() : uvwCount));
  if (uvwStored == 0) uvws.Reset();  // nothing stored, no array
  return result;
}

host::Int32 cLoader::ReadUvwRecords(host::Int64 pairBytes) {
  const double uScale = textureScale_;
  const double vScale = -textureScale_;
  const bool wide = doubleReals;
  const host::Int64 realBytes = pairBytes / 2;
  cRecordChunk chunk(file, chunkBytes_, bulkReads, readAhead_.get());
  for (host::Int32 i = 0; i < uvwCount; ++i) {
    if (uvwStored % kCheckEvery == 0) {
      const host::Int32 result = CheckProgressAt(chunk.Position());
      if (result != 0) return SectionEnd(result, "Uvw", i);
    }
    host::Int32 m = 0;
    const unsigned char* p = chunk.Peek(kIntBytes);
    if (p != nullptr) m = Int32At(p);
    if (p != nullptr && m >= 0 && m <= kChunkBytes / pairBytes &&
        (p = chunk.Peek(kIntBytes + static_cast<host::Int64>(m) * pairBytes)) != nullptr) {
      chunk.Skip(kIntBytes);
      if (m == 0) continue;
      const unsigned char* pair = p + kIntBytes;
      chunk.Skip(static_cast<host::Int64>(m) * pairBytes);  // p stays valid until the next Peek
      if (m == 3 || m == 4) {
        // The common record goes from the chunk straight into its slot.
        AcUvw* record = StoreUvw(m);
        if (record == nullptr) return kOutOfMemory;
        if (wide) {
          DecodeUvCorners<true>(pair, m, uScale, vScale, record->corners);
        } else {
          DecodeUvCorners<false>(pair, m, uScale, vScale, record->corners);
        }
        if (m == 3) record->corners[3] = {};
        continue;
      }
      const host::Int64 uvBytes = static_cast<host::Int64>(m) * 2 * static_cast<host::Int64>(sizeof(double));
      if (!GrowScratch(uvBytes)) return kOutOfMemory;
      auto* uv = reinterpret_cast<double*>(scratch_.get());
      for (host::Int32 k = 0; k < m; ++k, pair += pairBytes) {
        uv[2 * k] = RealAt(pair, wide) * uScale;
        uv[2 * k + 1] = RealAt(pair + realBytes, wide) * vScale;
      }
    } else {
      chunk.Detach();
      const host::Int32 result = ReadUvwValues(i, pairBytes, m);
      if (result != 0) return result;
      chunk.Attach();
      if (m == 0) continue;
    }
    // Each record is written whole in its slot: a triangle's unused fourth corner is zero.
    const auto* uv = reinterpret_cast<const double*>(scratch_.get());
    if (m == 3 || m == 4) {
      AcUvw* record = StoreUvw(m);
      if (record == nullptr) return kOutOfMemory;
      for (host::Int32 k = 0; k < m; ++k) record->corners[k] = {uv[2 * k], uv[2 * k + 1]};
      if (m == 3) record->corners[3] = {};
    } else if (m > 4) {
      for (host::Int32 k = 2; k < m; ++k) {
        AcUvw* record = StoreUvw(3);
        if (record == nullptr) return kOutOfMemory;
        record->corners[0] = {uv[0], uv[1]};
        record->corners[1] = {uv[2 * (k - 1)], uv[2 * (k - 1) + 1]};
        record->corners[2] = {uv[2 * k], uv[2 * k + 1]};
        record->corners[3] = {};
      }
    }
  }
  return 0;
}

host::Int32 cLoader::ReadUvwValues(host::Int32 record, host::Int64 pairBytes, host::Int32& m) {
  if (!ReadInt(m)) return SectionEnd(FileError(), "Uvw", record);
  if (m < 0 || m > BytesLeft() / pairBytes) {
    Damaged(host::FILEERROR::WRONG_VALUE, "corner count %d does not fit the file", static_cast<int>(m));
    return SectionEnd(FileError(), "Uvw", record);
  }
  if (m == 0) return 0;
  if (!GrowScratch(static_cast<host::Int64>(m) * 2 * static_cast<host::Int64>(sizeof(double)))) return kOutOfMemory;
  auto* uv = reinterpret_cast<double*>(scratch_.get());
  for (host::Int32 k = 0; k < m; ++k) {
    ReadReal(uv[2 * k]);
    ReadReal(uv[2 * k + 1]);
    uv[2 * k] *= textureScale_;
    uv[2 * k + 1] *= -textureScale_;
  }
  if (Failed()) return SectionEnd(FileError(), "Uvw", record);
  return 0;
}

host::Int32 cLoader::ReadNormals() {
  if (normalCount > 0 && !normals.Allocate(normalCount)) return kOutOfMemory;
  return ReadVectors(normals, normalCount, normalRead, 1.0, "Normal");
}

host::Int32 cLoader::ReadPolygons() {
  polygonCapacity = polygonCount;
  constexpr host::Int64 kIndexBytes = 4;
  constexpr host::Int64 kShaderAndElementBytes = 8;
  if (!Presize(polygons, polygonCount,
               ScanFanRecords(cReadAhead::Section::kPolygons, polygonCount, kShaderAndElementBytes, kIndexBytes),
               polygonCapacity)) {
    return kOutOfMemory;
  }
  const host::Int32 result = ReadPolygonRecords();
  CountPolygonRun();  // on every way out of the section, so that the counts hold every stored polygon
  polygonCapacity = static_cast<host::Int32>(std::min<host::Int64>(
      GrownCapacity(polygonCount, polygonStored), polygons != nullptr ? polygons.size() : polygonCount));
  if (polygonStored == 0) polygons.Reset();
  return result;
}

host::Int32 cLoader::ReadPolygonRecords() {
  cRecordChunk chunk(file, chunkBytes_, bulkReads, readAhead_.get());
  for (host::Int32 i = 0; i < polygonCount; ++i) {
    if (polygonStored % kCheckEvery == 0) {
      const host::Int32 result = CheckProgressAt(chunk.Position());
      if (result != 0) return SectionEnd(result, "Polygon", i);
    }
    AcPolygon record{};
    host::Int32 m = 0;
    host::Int32 few[4];  // the corners of a record of up to four, from the chunk
    const host::Int32* corner = nullptr;
    const unsigned char* p = chunk.Peek(kPolygonHeadBytes);
    if (p != nullptr) m = Int32At(p + 2 * kIntBytes);
    if (p != nullptr && m >= 0 && m <= kChunkBytes / kIntBytes &&
        (p = chunk.Peek(kPolygonHeadBytes + static_cast<host::Int64>(m) * kIntBytes)) != nullptr) {
      record.shaderIndex = Int32At(p);
      record.elementIndex = Int32At(p + kIntBytes);
      chunk.Skip(kPolygonHeadBytes);
      if (m == 0) continue;
      if ((m == 3 || m == 4) && InRange(record.shaderIndex, shaderRead) && InRange(record.elementIndex, elementRead)) {
        // The common record, with every index in range, goes from the chunk straight into its slot;
        // any other takes the checks below, which name what is wrong.
        const unsigned char* index = p + kPolygonHeadBytes;
        const host::Int32 a = Int32At(index);
        const host::Int32 b = Int32At(index + kIntBytes);
        const host::Int32 c = Int32At(index + 2 * kIntBytes);
        const host::Int32 d = m == 4 ? Int32At(index + 3 * kIntBytes) : 0;
        if (InRange(a, pointRead) && InRange(b, pointRead) && InRange(c, pointRead) && InRange(d, pointRead)) {
          AcPolygon* stored = StorePolygon(record.shaderIndex, record.elementIndex, m);
          if (stored == nullptr) return kOutOfMemory;
          stored->pointIndex[0] = a;
          stored->pointIndex[1] = b;
          stored->pointIndex[2] = c;
          stored->pointIndex[3] = d;
          chunk.Skip(static_cast<host::Int64>(m) * kIntBytes);
          continue;
        }
      }
      const host::Int64 cornerBytes = static_cast<host::Int64>(m) * static_cast<host::Int64>(sizeof(host::Int32));
      if (!GrowScratch(cornerBytes)) return kOutOfMemory;
      host::Int32* decoded = m <= 4 ? few : reinterpret_cast<host::Int32*>(scratch_.get());
      const unsigned char* index = p + kPolygonHeadBytes;
      for (host::Int32 k = 0; k < m; ++k, index += kIntBytes) decoded[k] = Int32At(index);
      corner = decoded;
      chunk.Skip(static_cast<host::Int64>(m) * kIntBytes);
    } else {
      chunk.Detach();
      const host::Int32 result = ReadPolygonValues(i, record, m);
      if (result != 0) return result;
      chunk.Attach();
      if (m == 0) continue;
      corner = reinterpret_cast<const host::Int32*>(scratch_.get());
    }
    // Records of one or two corners are dropped unused; only stored records must point inside.
    if (m < 3) continue;
    if (record.shaderIndex < 0 || record.shaderIndex >= shaderRead) {
      Damaged(host::FILEERROR::WRONG_VALUE, "shader index %d out of range (%d shaders)",
              static_cast<int>(record.shaderIndex), static_cast<int>(shaderRead));
      return SectionEnd(FileError(), "Polygon", i);
    }
    if (record.elementIndex < 0 || record.elementIndex >= elementRead) {
      Damaged(host::FILEERROR::WRONG_VALUE, "element index %d out of range (%d elements)",
              static_cast<int>(record.elementIndex), static_cast<int>(elementRead));
      return SectionEnd(FileError(), "Polygon", i);
    }
    for (host::Int32 k = 0; k < m; ++k) {
      if (corner[k] < 0 || corner[k] >= pointRead) {
        Damaged(host::FILEERROR::WRONG_VALUE, "point index %d of corner %d out of range (%d points)",
                static_cast<int>(corner[k]), static_cast<int>(k), static_cast<int>(pointRead));
        return SectionEnd(FileError(), "Polygon", i);
      }
    }
    // Each record is written whole in its slot: a triangle's unused fourth index is zero.
    if (m <= 4) {
      AcPolygon* stored = StorePolygon(record.shaderIndex, record.elementIndex, m);
      if (stored == nullptr) return kOutOfMemory;
      for (host::Int32 k = 0; k < m; ++k) stored->pointIndex[k] = corner[k];
      if (m == 3) stored->pointIndex[3] = 0;
    } else {
      for (host::Int32 k = 2; k < m; ++k) {
        AcPolygon* stored = StorePolygon(record.shaderIndex, record.elementIndex, 3);
        if (stored == nullptr) return kOutOfMemory;
        stored->pointIndex[0] = corner[0];
        stored->pointIndex[1] = corner[k - 1];
        stored->pointIndex[2] = corner[k];
        stored->pointIndex[3] = 0;
        ++fanTriangles;
      }
    }
  }
  return 0;
}

host::Int32 cLoader::ReadPolygonValues(host::Int32 record, AcPolygon& polygon, host::Int32& m) {
  ReadInt(polygon.shaderIndex);
  ReadInt(polygon.elementIndex);
  ReadInt(m);
  if (Failed()) return SectionEnd(FileError(), "Polygon", record);
  if (m < 0 || m > BytesLeft() / kIntBytes) {
    Damaged(host::FILEERROR::WRONG_VALUE, "corner count %d does not fit the file", static_cast<int>(m));
    return SectionEnd(FileError(), "Polygon", record);
  }
  if (m == 0) return 0;
  if (!GrowScratch(static_cast<host::Int64>(m) * static_cast<host::Int64>(sizeof(host::Int32)))) return kOutOfMemory;
  auto* corner = reinterpret_cast<host::Int32*>(scratch_.get());
  for (host::Int32 k = 0; k < m; ++k) ReadInt(corner[k]);
  if (Failed()) return SectionEnd(FileError(), "Polygon", record);
  return 0;
}
