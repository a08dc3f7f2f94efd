// The large sections' bytes fetched ahead of the reader, and the corner counts of the fanned
// sections walked ahead, each on a thread of its own with a reading of the same file of its own.
//
// The reader decodes the points, texture coordinates, normals and polygons on the calling thread.
// In a large file, copying the file's bytes into its chunks took about as long as decoding them,
// and the walk of each fanned section's counts before it is read (so that its array is sized once)
// read those two sections twice. Here two more readings of the file do both beside the reader:
// one walks the counts of the texture coordinates where they start when the points before them
// are whole, then of the polygons where they start when the texture coordinates and normals
// before them are whole; the other fetches the bytes from the first point on into a ring, in
// order, as far ahead of the reader as the ring holds.
//
// The reader takes of them only what agrees with where it stands: a walk made from another start
// than the reader's, and bytes that the ring has let go of or never fetched, are left, and the
// file is read as it was before. So the records, console lines, codes, polls and file state are
// the same whether the helpers ran, fell behind or failed; nothing of the host but the two file
// readings is used on their threads.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "host/host.h"

// The walk of a fanned section's corner counts (texture coordinates or polygons) from start:
// the records that the reader stores for its sourceCount records, each count after before bytes
// and followed by its corners of cornerBytes each; end is where the walk ended after the last
// record, or -1 where a count was impossible or the file ended first (as the read will stop
// there). It reads the file through window (at least 4 bytes) and leaves the file's position
// and error wherever the walk left them. A stop flag that is set ends the walk early (end -1).
struct FanScan {
  host::Int64 stored = 0;
  host::Int64 end = -1;
};
FanScan ScanFanSection(host::File& file, host::Int64 start, host::Int32 sourceCount, host::Int64 before,
                       host::Int64 cornerBytes, unsigned char* window, host::Int64 windowBytes,
                       const std::atomic<bool>* stop = nullptr);

// Where the large sections lie when each before them is whole, from the counts of the file.
struct ReadAheadPlan {
  host::Int64 start = 0;        // the first point's first byte
  host::Int64 pointBytes = 0;   // the points section's bytes
  host::Int32 uvwCount = 0;     // texture-coordinate records
  host::Int64 uvwPairBytes = 0; // one corner's (u, v)
  host::Int64 normalBytes = 0;  // the normals section's bytes
  host::Int32 polygonCount = 0; // polygon records
  // The ring is fetched a piece at a time and holds kRingPieces of them: pieces large enough that
  // the fetch costs few waits and wake-ups, small against the ring, so that the fetch stays well
  // ahead of the reader. The ring must hold two of the reader's chunks at least (the tests use
  // small pieces to come round the ring often).
  static constexpr host::Int64 kPieceBytes = host::Int64{1} << 20;
  static constexpr host::Int64 kRingPieces = 8;
  host::Int64 pieceBytes = kPieceBytes;
};

class cReadAhead {
 public:
  enum class Section { kUvws = 0, kPolygons = 1 };

  // Opens the file twice more and starts both helpers; nullptr where the file does not open
  // again or the system gives no thread (the reader then reads alone).
  static std::unique_ptr<cReadAhead> Start(const host::FileName& name, const ReadAheadPlan& plan);
  ~cReadAhead();  // stops both helpers and waits for them
  cReadAhead(const cReadAhead&) = delete;
  cReadAhead& operator=(const cReadAhead&) = delete;

  // Copies count bytes from the file's position at into to, waiting for the fetch where it has not
  // come so far; false where the ring cannot give them (let go, never fetched, or the fetch ended
  // before them), and the caller reads the file. The caller asks for nothing before keepFrom
  // again: the ring's room up to it goes back to the fetch.
  bool Take(host::Int64 at, unsigned char* to, host::Int64 count, host::Int64 keepFrom);
  // The records that the section's walk counted, waiting for it; none where the walk began
  // elsewhere than start or did not reach the section.
  std::optional<host::Int64> Scanned(Section section, host::Int64 start);

 private:
  cReadAhead() = default;
  void Fetch();
  void Scan(ReadAheadPlan plan);
  void Publish(Section section, host::Int64 start, const FanScan& scan);

  struct Walk {
    bool done = false;
    host::Int64 start = -1;   // where it began; -1 where it did not reach the section
    host::Int64 stored = 0;   // the records the reader stores for the section
  };

  host::Int64 start_ = 0;  // file position of the stream's first byte
  host::Int64 total_ = 0;  // bytes of the stream: up to the end of the file
  host::Int64 pieceBytes_ = 0;
  host::Int64 ringBytes_ = 0;
  host::File fetchFile_;
  host::File scanFile_;
  std::unique_ptr<unsigned char[]> ring_;
  std::unique_ptr<unsigned char[]> window_;
  std::mutex mutex_;
  std::condition_variable changed_;
  // Guarded by mutex_; stream offsets count from start_.
  host::Int64 fetched_ = 0;   // bytes in the ring so far
  host::Int64 kept_ = 0;      // the first byte the reader may still ask for
  bool fetchEnded_ = false;   // no more bytes come (the end, a short read, or a stop)
  std::atomic<bool> stop_{false};  // set (under mutex_) when the reader is done with the helpers
  Walk walks_[2];
  std::thread fetcher_;
  std::thread scanner_;
};
