#include "import_c4d_ReadAhead.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>

#include "import_c4d_FileWords.h"

namespace {

// The window of the walks: as the reader's own.
constexpr host::Int64 kWindowBytes = 128 * 1024;

// Records that one source record of m corners stores: itself for 3 or 4, a fan of m - 2
// triangles above, nothing below.
host::Int64 StoredFor(host::Int32 m) { return m < 3 ? 0 : (m <= 4 ? 1 : static_cast<host::Int64>(m) - 2); }

}  // namespace

FanScan ScanFanSection(host::File& file, host::Int64 start, host::Int32 sourceCount, host::Int64 before,
                       host::Int64 cornerBytes, unsigned char* window, host::Int64 windowBytes,
                       const std::atomic<bool>* stop) {
  FanScan scan;
  const host::Int64 end = file.GetLength();
  host::Int64 at = start;  // the next record's first byte
  host::Int32 i = 0;
  while (i < sourceCount) {
    if (stop != nullptr && stop->load(std::memory_order_relaxed)) return FanScan{scan.stored, -1};
    // The window starts at the next record's count.
    const host::Int64 countAt = at + before;
    if (countAt + 4 > end || !file.Seek(countAt)) break;
    const host::Int64 fill = file.ReadBytes(window, std::min(windowBytes, end - countAt), /*justTry=*/true);
    // The records whose counts lie in the window, without a test of the window per value.
    const host::Int64 lastCountAt = countAt + fill - 4;
    bool impossible = false;
    while (i < sourceCount && at + before <= lastCountAt) {
      const host::Int32 m = Int32At(window + (at + before - countAt));
      at += before + 4;
      // m > (end - at) / cornerBytes without the division (at <= end here, and m * cornerBytes fits).
      if (m < 0 || static_cast<host::Int64>(m) * cornerBytes > end - at) {
        impossible = true;
        break;
      }
      at += static_cast<host::Int64>(m) * cornerBytes;
      scan.stored += StoredFor(m);
      ++i;
    }
    if (impossible || fill < 4) break;
  }
  scan.end = i == sourceCount ? at : -1;
  return scan;
}

std::unique_ptr<cReadAhead> cReadAhead::Start(const host::FileName& name, const ReadAheadPlan& plan) {
  if (plan.pieceBytes <= 0 || plan.pieceBytes > ReadAheadPlan::kPieceBytes) return nullptr;
  std::unique_ptr<cReadAhead> ahead(new (std::nothrow) cReadAhead());
  if (ahead == nullptr) return nullptr;
  ahead->pieceBytes_ = plan.pieceBytes;
  ahead->ringBytes_ = plan.pieceBytes * ReadAheadPlan::kRingPieces;
  ahead->ring_.reset(new (std::nothrow) unsigned char[static_cast<std::size_t>(ahead->ringBytes_)]);
  ahead->window_.reset(new (std::nothrow) unsigned char[kWindowBytes]);
  if (ahead->ring_ == nullptr || ahead->window_ == nullptr) return nullptr;
  // Both readings are opened here, on the reader's thread; their threads only read them.
  if (!ahead->fetchFile_.Open(name, host::FILEOPEN::READ, host::BYTEORDER::V_INTEL) ||
      !ahead->scanFile_.Open(name, host::FILEOPEN::READ, host::BYTEORDER::V_INTEL) ||
      !ahead->fetchFile_.Seek(plan.start)) {
    return nullptr;
  }
  ahead->start_ = plan.start;
  ahead->total_ = ahead->fetchFile_.GetLength() - plan.start;
  try {
    ahead->scanner_ = std::thread([a = ahead.get(), plan] { a->Scan(plan); });
    ahead->fetcher_ = std::thread([a = ahead.get()] { a->Fetch(); });
  } catch (const std::system_error&) {
    return nullptr;  // the destructor stops the one that started
  }
  return ahead;
}

cReadAhead::~cReadAhead() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  if (fetcher_.joinable()) fetcher_.join();
  if (scanner_.joinable()) scanner_.join();
}

void cReadAhead::Fetch() {
  host::Int64 at = 0;
  while (at < total_) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Room for the next piece: the ring never overwrites a byte the reader may still ask for.
      changed_.wait(lock, [&] { return stop_ || at + pieceBytes_ - kept_ <= ringBytes_; });
      if (stop_) break;
    }
    const host::Int64 n = std::min(pieceBytes_, total_ - at);
    // Pieces start at multiples of their size, so that none wraps round the ring's end.
    const host::Int64 got = fetchFile_.ReadBytes(ring_.get() + at % ringBytes_, n, /*justTry=*/true);
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      fetched_ = at + std::max<host::Int64>(got, 0);
    }
    changed_.notify_all();
    if (got < n) break;  // the file ended early: what was not fetched is read by the reader itself
    at += n;
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    fetchEnded_ = true;
  }
  changed_.notify_all();
}

bool cReadAhead::Take(host::Int64 at, unsigned char* to, host::Int64 count, host::Int64 keepFrom) {
  const host::Int64 from = at - start_;
  const host::Int64 until = from + count;
  if (from < 0 || count <= 0 || until > total_) return false;
  std::unique_lock<std::mutex> lock(mutex_);
  if (from < kept_) return false;
  const host::Int64 keep = std::min(keepFrom - start_, from);
  if (keep > kept_) {
    kept_ = keep;
    changed_.notify_all();
  }
  if (until - kept_ > ringBytes_) return false;  // more than the ring holds at once
  changed_.wait(lock, [&] { return fetched_ >= until || fetchEnded_; });
  if (fetched_ < until) return false;
  lock.unlock();
  // The bytes stay in place while they are copied: only this reader moves kept_, and the fetch
  // writes only beyond fetched_ and below kept_ plus the ring's size.
  const host::Int64 offset = from % ringBytes_;
  const host::Int64 first = std::min(count, ringBytes_ - offset);
  std::memcpy(to, ring_.get() + offset, static_cast<std::size_t>(first));
  if (first < count) std::memcpy(to + first, ring_.get(), static_cast<std::size_t>(count - first));
  return true;
}

void cReadAhead::Scan(ReadAheadPlan plan) {
  const host::Int64 uvwStart = plan.start + plan.pointBytes;
  const FanScan uvws = ScanFanSection(scanFile_, uvwStart, plan.uvwCount, 0, plan.uvwPairBytes, window_.get(),
                                      kWindowBytes, &stop_);
  Publish(Section::kUvws, stop_ ? -1 : uvwStart, uvws);
  FanScan polygons;
  host::Int64 polygonStart = -1;
  if (uvws.end >= 0) {
    constexpr host::Int64 kShaderAndElementBytes = 8;
    constexpr host::Int64 kIndexBytes = 4;
    polygonStart = uvws.end + plan.normalBytes;
    polygons = ScanFanSection(scanFile_, polygonStart, plan.polygonCount, kShaderAndElementBytes, kIndexBytes,
                              window_.get(), kWindowBytes, &stop_);
    if (stop_) polygonStart = -1;  // cut short: no count of the whole section
  }
  Publish(Section::kPolygons, polygonStart, polygons);
}

void cReadAhead::Publish(Section section, host::Int64 start, const FanScan& scan) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    Walk& walk = walks_[static_cast<int>(section)];
    walk.done = true;
    walk.start = start;
    walk.stored = scan.stored;
  }
  changed_.notify_all();
}

std::optional<host::Int64> cReadAhead::Scanned(Section section, host::Int64 start) {
  std::unique_lock<std::mutex> lock(mutex_);
  const Walk& walk = walks_[static_cast<int>(section)];
  changed_.wait(lock, [&] { return walk.done; });
  if (walk.start < 0 || walk.start != start) return std::nullopt;
  return walk.stored;
}
