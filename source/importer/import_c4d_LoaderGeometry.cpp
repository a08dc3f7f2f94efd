// cLoader: the large sections (points, texture coordinates, normals, polygons) with the fan
// splitting of records of more than four corners. The loops read straight into the record
// arrays; the corners of one source record go into the reader's reused scratch buffer.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>

#include "import_c4d_Loader.h"

namespace {

constexpr host::Int32 kOutOfMemory = static_cast<host::Int32>(host::FILEERROR::OUTOFMEMORY);
constexpr host::Int32 kGrowth = 100000;
constexpr host::Int32 kCheckEvery = 1000;

// A larger array for a growing section: the stored records move into it.
template <typename T>
bool Grow(velmar_OwnedArray<T>& items, host::Int32 stored, host::Int32& capacity) {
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

// Little-endian int32 from four bytes of the file.
host::Int32 Int32At(const unsigned char* p) {
  const std::uint32_t v = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                          static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  return static_cast<host::Int32>(v);
}

// Records that one source record of m corners stores: itself for 3 or 4, a fan of m - 2
// triangles above, nothing below.
host::Int64 StoredFor(host::Int32 m) { return m < 3 ? 0 : (m <= 4 ? 1 : static_cast<host::Int64>(m) - 2); }

}  // namespace

host::Int64 cLoader::ScanFanRecords(host::Int32 sourceCount, host::Int64 before, host::Int64 cornerBytes) {
  // Walks the section's records by their corner counts alone, through a window of the file, and
  // goes back to where it started; the walk stops where a count is impossible or the file ends,
  // as the read will. Nothing of the file's state changes.
  const host::Int64 start = file->GetPosition();
  const host::FILEERROR error = file->GetError();
  const host::Int64 end = file->GetLength();
  constexpr host::Int64 kWindow = 1 << 16;
  unsigned char window[kWindow];
  host::Int64 windowStart = start, windowFill = 0;
  const auto int32At = [&](host::Int64 at, host::Int32& value) {
    if (at < windowStart || at + 4 > windowStart + windowFill) {
      if (at + 4 > end || !file->Seek(at)) return false;
      windowStart = at;
      windowFill = file->ReadBytes(window, std::min(kWindow, end - at), /*justTry=*/true);
      if (windowFill < 4) return false;
    }
    value = Int32At(window + (at - windowStart));
    return true;
  };
  host::Int64 stored = 0;
  host::Int64 at = start;
  for (host::Int32 i = 0; i < sourceCount; ++i) {
    host::Int32 m = 0;
    if (!int32At(at + before, m)) break;
    at += before + 4;
    if (m < 0 || m > (end - at) / cornerBytes) break;
    at += static_cast<host::Int64>(m) * cornerBytes;
    stored += StoredFor(m);
  }
  file->Seek(start);
  file->SetError(error);
  return stored;
}

template <typename T>
bool cLoader::Presize(velmar_OwnedArray<T>& items, host::Int32 sourceCount, host::Int64 stored, host::Int32& capacity) {
  if (stored <= 0) return true;
  const host::Int64 size = GrownCapacity(sourceCount, stored);
  if (size > std::numeric_limits<host::Int32>::max()) return true;  // the read reports it as it grows
  if (!items.Allocate(size)) return false;
  capacity = static_cast<host::Int32>(size);
  return true;
}

bool cLoader::StoreUvw(const AcUvw& uvw) {
  if ((uvws == nullptr || uvwStored >= uvwCapacity) && !Grow(uvws, uvwStored, uvwCapacity)) return false;
  uvws[uvwStored++] = uvw;
  return true;
}

bool cLoader::StorePolygon(const AcPolygon& polygon) {
  const host::Int32 c = polygon.cornerCount;
  // Every per-record counter is bounded by these two totals.
  if (cornerTotal > std::numeric_limits<host::Int32>::max() - c) {
    host::ReportOutOfMemory(0);
    return false;
  }
  if ((polygons == nullptr || polygonStored >= polygonCapacity) && !Grow(polygons, polygonStored, polygonCapacity)) {
    return false;
  }
  cornerTotal += c;
  AcElement& element = elements[polygon.elementIndex];
  element.polygonCount += 1;
  element.cornerCount += c;
  AcClass& cls = classes[element.classIndex];
  cls.polygonCount += 1;
  cls.cornerCount += c;
  AcStory& story = stories[element.storyIndex];
  story.polygonCount += 1;
  story.cornerCount += c;
  AcLayer& layer = layers[element.layerIndex];
  layer.polygonCount += 1;
  layer.cornerCount += c;
  AcShader& shader = shaders[polygon.shaderIndex];
  shader.polygonCount += 1;
  shader.cornerCount += c;
  polygons[polygonStored++] = polygon;
  return true;
}

host::Int32 cLoader::ReadPoints() {
  if (pointCount > 0 && !points.Allocate(pointCount)) return kOutOfMemory;
  for (host::Int32 i = 0; i < pointCount; ++i) {
    if (pointRead % kCheckEvery == 0) {
      const host::Int32 result = CheckProgress();
      if (result != 0) return SectionEnd(result, "Point", i);
    }
    ReadReal3(points[i], scale_);
    ++pointRead;
    if (Failed()) return SectionEnd(FileError(), "Point", i);
  }
  return 0;
}

host::Int32 cLoader::ReadUvws() {
  uvwCapacity = uvwCount;
  const host::Int64 pairBytes = doubleReals ? 16 : 8;
  // The array is sized once for the records the section stores, so that it never grows while
  // reading; the capacity it reports is the one that growing in steps would have reached.
  if (!Presize(uvws, uvwCount, ScanFanRecords(uvwCount, 0, pairBytes), uvwCapacity)) return kOutOfMemory;
  const host::Int32 result = ReadUvwRecords(pairBytes);
  uvwCapacity = static_cast<host::Int32>(std::min<host::Int64>(
      GrownCapacity(uvwCount, uvwStored), uvws != nullptr ? uvws.size() : uvwCount));
  if (uvwStored == 0) uvws.Reset();  // nothing stored, no array
  return result;
}

host::Int32 cLoader::ReadUvwRecords(host::Int64 pairBytes) {
  const double uScale = textureScale_;
  const double vScale = -textureScale_;
  for (host::Int32 i = 0; i < uvwCount; ++i) {
    if (uvwStored % kCheckEvery == 0) {
      const host::Int32 result = CheckProgress();
      if (result != 0) return SectionEnd(result, "Uvw", i);
    }
    host::Int32 m = 0;
    if (!ReadInt(m)) return SectionEnd(FileError(), "Uvw", i);
    if (m < 0 || m > BytesLeft() / pairBytes) {
      Damaged(host::FILEERROR::WRONG_VALUE, "corner count %d does not fit the file", static_cast<int>(m));
      return SectionEnd(FileError(), "Uvw", i);
    }
    if (m == 0) continue;
    if (!GrowScratch(static_cast<host::Int64>(m) * 2 * static_cast<host::Int64>(sizeof(double)))) return kOutOfMemory;
    auto* uv = reinterpret_cast<double*>(scratch_.get());
    for (host::Int32 k = 0; k < m; ++k) {
      ReadReal(uv[2 * k]);
      ReadReal(uv[2 * k + 1]);
      uv[2 * k] *= uScale;
      uv[2 * k + 1] *= vScale;
    }
    if (Failed()) return SectionEnd(FileError(), "Uvw", i);
    AcUvw record{};
    if (m == 3 || m == 4) {
      record.cornerCount = m;
      for (host::Int32 k = 0; k < m; ++k) record.corners[k] = {uv[2 * k], uv[2 * k + 1], 0.0};
      if (!StoreUvw(record)) return kOutOfMemory;
    } else if (m > 4) {
      record.cornerCount = 3;
      record.corners[0] = {uv[0], uv[1], 0.0};
      for (host::Int32 k = 2; k < m; ++k) {
        record.corners[1] = {uv[2 * (k - 1)], uv[2 * (k - 1) + 1], 0.0};
        record.corners[2] = {uv[2 * k], uv[2 * k + 1], 0.0};
        if (!StoreUvw(record)) return kOutOfMemory;
      }
    }
  }
  return 0;
}

host::Int32 cLoader::ReadNormals() {
  if (normalCount > 0 && !normals.Allocate(normalCount)) return kOutOfMemory;
  for (host::Int32 i = 0; i < normalCount; ++i) {
    if (normalRead % kCheckEvery == 0) {
      const host::Int32 result = CheckProgress();
      if (result != 0) return SectionEnd(result, "Normal", i);
    }
    ReadReal3(normals[i], 1.0);
    ++normalRead;
    if (Failed()) return SectionEnd(FileError(), "Normal", i);
  }
  return 0;
}

host::Int32 cLoader::ReadPolygons() {
  polygonCapacity = polygonCount;
  constexpr host::Int64 kIndexBytes = 4;
  constexpr host::Int64 kShaderAndElementBytes = 8;
  if (!Presize(polygons, polygonCount, ScanFanRecords(polygonCount, kShaderAndElementBytes, kIndexBytes),
               polygonCapacity)) {
    return kOutOfMemory;
  }
  const host::Int32 result = ReadPolygonRecords();
  polygonCapacity = static_cast<host::Int32>(std::min<host::Int64>(
      GrownCapacity(polygonCount, polygonStored), polygons != nullptr ? polygons.size() : polygonCount));
  if (polygonStored == 0) polygons.Reset();
  return result;
}

host::Int32 cLoader::ReadPolygonRecords() {
  for (host::Int32 i = 0; i < polygonCount; ++i) {
    if (polygonStored % kCheckEvery == 0) {
      const host::Int32 result = CheckProgress();
      if (result != 0) return SectionEnd(result, "Polygon", i);
    }
    AcPolygon record{};
    host::Int32 m = 0;
    ReadInt(record.shaderIndex);
    ReadInt(record.elementIndex);
    ReadInt(m);
    if (Failed()) return SectionEnd(FileError(), "Polygon", i);
    if (m < 0 || m > BytesLeft() / 4) {
      Damaged(host::FILEERROR::WRONG_VALUE, "corner count %d does not fit the file", static_cast<int>(m));
      return SectionEnd(FileError(), "Polygon", i);
    }
    if (m == 0) continue;
    if (!GrowScratch(static_cast<host::Int64>(m) * static_cast<host::Int64>(sizeof(host::Int32)))) return kOutOfMemory;
    auto* corner = reinterpret_cast<host::Int32*>(scratch_.get());
    for (host::Int32 k = 0; k < m; ++k) ReadInt(corner[k]);
    if (Failed()) return SectionEnd(FileError(), "Polygon", i);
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
    if (m <= 4) {
      record.cornerCount = m;
      for (host::Int32 k = 0; k < m; ++k) record.pointIndex[k] = corner[k];
      if (!StorePolygon(record)) return kOutOfMemory;
    } else {
      record.cornerCount = 3;
      record.pointIndex[0] = corner[0];
      for (host::Int32 k = 2; k < m; ++k) {
        record.pointIndex[1] = corner[k - 1];
        record.pointIndex[2] = corner[k];
        if (!StorePolygon(record)) return kOutOfMemory;
        ++fanTriangles;
      }
    }
  }
  return 0;
}
