// The scene-file reader and the container of one file's whole scene data.
#pragma once
#include "host/host.h"
#include "import_c4d_LoaderRecords.h"
#include "import_c4d_ParamBlock.h"
#include "import_c4d_ReadAhead.h"
#include "import_c4d_Settings.h"
#include "velmar_Owned.h"
#include "kelvo_symbols.h"

// Version codes of the scene file.
constexpr host::Int32 SCENE_VERSION_210 = 20010;
constexpr host::Int32 SCENE_VERSION_211 = 20011;
constexpr host::Int32 SCENE_VERSION_212 = 20012;
constexpr host::Int32 SCENE_VERSION_213 = 20013;
constexpr host::Int32 SCENE_VERSION_220 = 20200;
constexpr host::Int32 SCENE_VERSION_250 = 20500;

// Result codes of the reader are string ids (IDS_ERR_VERSIONOLD ... IDS_ERR_HEADER) or host file
// errors; its status texts are IDS_STATUS_READINFO and IDS_STATUS_READSCENE.

// 0 <= index < count, in one comparison (counts are never negative): the reader's test of every
// index a record gives before it is stored.
inline bool InRange(host::Int32 index, host::Int32 count) {
  return static_cast<host::UInt32>(index) < static_cast<host::UInt32>(count);
}

// What one parameter block points into: its parameters and the cells of each of its tables. The
// block keeps raw pointers, as its layout is an interface of its own; these handles hold the memory.
struct cParamMemory {
  velmar_OwnedArray<XmlParam> params;
  velmar_OwnedArray<velmar_OwnedArray<XmlParamValue>> tables;  // one per parameter, from the first table on
};

class cLoader {
 public:
  cLoader(host::File* file, cSettings& settings);
  ~cLoader();
  cLoader(const cLoader&) = delete;
  cLoader& operator=(const cLoader&) = delete;

  // Suffix "KELVO" and the magic "KLVOBIN" in the first bytes of the file (64 are passed).
  static bool IsSceneFile(const host::FileName& name, const unsigned char* firstBytes, host::Int64 byteCount = 64);
  host::Int32 ReadInfo();
  host::Int32 ReadScene();

  host::Int32 ReadHeader();
  host::Int32 ReadCounts(bool log);  // number of counts that failed to read or are impossible
  host::Int32 ReadBody();
  host::Int32 CheckProgress();
  // The same check for a reader that stands at the given position of the file while the file
  // itself has already fetched bytes beyond it.
  host::Int32 CheckProgressAt(host::Int64 at);
  // count -1 reads an int32 byte count first.
  bool ReadText(host::String& text, host::Int32 count);
  // A stored name (its int32 byte count first), cut to a name's reading buffer.
  bool ReadName(host::String& name);
  bool ReadTextField(char* field, host::Int64 fieldSize, host::Int32 count);
  bool ReadReal(double& value);
  bool ReadInt(host::Int32& value);
  // The block's parameters and tables are allocated in memory, which must live as long as the block.
  host::Int32 ReadParamBlock(AcParamBlock& block, cParamMemory& memory);
  // The parts of a parameter name stored as Latin-1 bytes, up to the first zero or size bytes;
  // it builds no strings, for the reader's many names. A name that does not parse leaves parts;
  // one that does is written over parts, so the bytes must not lie inside parts.
  static bool ParseParamName(const char* latin1, host::Int64 size, XmlParamName& parts);

  cSettings& settings;
  host::File* file;  // not owned, but closed by the destructor
  host::Int64 position = 0;
  host::Int64 fileSize = 0;
  host::Int32 extraValue = 0;
  host::Int32 shaderRead = 0;
  host::Int32 textureRead = 0;
  host::Int32 internalRead = 0;
  host::Int32 shaderC4DRead = 0;
  host::Int32 classRead = 0;
  host::Int32 storyRead = 0;
  host::Int32 layerRead = 0;
  host::Int32 elementRead = 0;
  host::Int32 pointRead = 0;
  host::Int32 uvwStored = 0;
  host::Int32 normalRead = 0;
  host::Int32 polygonStored = 0;
  host::Int32 fanTriangles = 0;
  host::Int32 lightRead = 0;
  host::Int32 cameraRead = 0;
  host::Int32 cameraSetRead = 0;
  host::Int32 cornerTotal = 0;
  host::Int32 uvwCapacity = 0;
  host::Int32 polygonCapacity = 0;
  host::Vector boxMin;
  host::Vector boxMax;
  host::Vector centre;
  velmar_OwnedArray<AcShader> shaders;
  velmar_OwnedArray<AcShaderInternal> shaderInternals;
  velmar_OwnedArray<AcShaderC4D> shaderC4Ds;
  velmar_OwnedArray<AcParamBlock> paramBlocks;
  velmar_OwnedArray<AcClass> classes;
  velmar_OwnedArray<AcStory> stories;
  velmar_OwnedArray<AcLayer> layers;
  velmar_OwnedArray<AcElement> elements;
  velmar_OwnedArray<AcUvw> uvws;
  velmar_OwnedArray<AcLight> lights;
  velmar_OwnedArray<AcCamera> cameras;
  velmar_OwnedArray<host::String> cameraSets;
  velmar_OwnedArray<host::Vector> points;
  velmar_OwnedArray<host::Vector> normals;
  velmar_OwnedArray<AcPolygon> polygons;
  velmar_OwnedArray<AcTexture> textures;
  velmar_OwnedArray<velmar_OwnedArray<unsigned char>> textureData;  // one image per texture read
  unsigned char magic[8]{};
  unsigned char headerBlock[256]{};
  host::Int32 version = 0;
  host::String versionText;
  host::String headerText1;
  host::String headerText2;
  bool doubleReals = false;
  bool headerFlag2 = false;
  bool utf8Strings = false;
  host::Int32 unitCode = 0;
  double unitFactor = 1.0;
  bool headerFlag4 = false;
  host::Int32 headerNumber = 0;
  host::Int32 shaderCount = 0;
  host::Int32 textureCount = 0;
  host::Int32 internalCount = 0;
  host::Int32 shaderC4DCount = 0;
  host::Int32 classCount = 0;
  host::Int32 storyCount = 0;
  host::Int32 layerCount = 0;
  host::Int32 elementCount = 0;
  host::Int32 pointCount = 0;
  host::Int32 uvwCount = 0;
  host::Int32 normalCount = 0;
  host::Int32 polygonCount = 0;
  host::Int32 lightCount = 0;
  host::Int32 cameraSetCount = 0;
  host::Int32 cameraCount = 0;
  host::Int32 materialMode = MaterialMode::kNone;
  // Points, normals, texture coordinates and polygons are fetched in chunks of whole records
  // where the file holds them; off, every value is read on its own (the tests read both ways).
  bool bulkReads = true;
  // The arrays of the fanned sections are sized once from a scan of the section before it is read;
  // off, they grow as they fill, as they do anyway where the scan's size does not fit (the tests
  // read both ways).
  bool presizeArrays = true;
  // Files with at least this many bytes from the first point on have their large sections
  // fetched, and their fanned sections' counts walked, ahead of the reader on threads of their
  // own (see import_c4d_ReadAhead.h); below it starting the threads costs more than they save.
  // The tests set it to 0 to read small files that way.
  static constexpr host::Int64 kReadAheadFromBytes = host::Int64{8} << 20;
  host::Int64 readAheadFrom = kReadAheadFromBytes;
  host::Int64 readAheadPieceBytes = ReadAheadPlan::kPieceBytes;
  // The bytes of one chunk: more than the host file's buffer, so that a fetch reads straight
  // into the chunk instead of copying out of that buffer.
  static constexpr host::Int64 kRecordChunkBytes = 128 * 1024;

 private:
  // Body sections, each returning 0 or a result code.
  host::Int32 ReadBox();
  host::Int32 ReadShaders();
  host::Int32 ReadTextures();
  host::Int32 ReadShaderInternals();
  host::Int32 ReadShaderC4Ds();
  host::Int32 ReadClasses();
  host::Int32 ReadStories();
  host::Int32 ReadLayers();
  host::Int32 ReadElements();
  host::Int32 ReadPoints();
  host::Int32 ReadUvws();
  host::Int32 ReadNormals();
  host::Int32 ReadPolygons();
  host::Int32 ReadLights();
  host::Int32 ReadCameraSets();
  host::Int32 ReadCameras();
  host::Int32 ReadParamTable(XmlParam& param, velmar_OwnedArray<XmlParamValue>& cellMemory, host::Int32 rows,
                             host::Int32 cols);

  // Raw text bytes of one stored string: count bytes consumed, a pointer to them returned
  // (valid until the next text read); nullptr after a failed or impossible read.
  const char* ReadTextBytes(host::Int32& count);
  // The scratch buffer holds at least this many bytes; asked for every record, so the usual
  // answer (it already does) costs no call.
  bool GrowScratch(host::Int64 bytes) { return bytes <= scratch_.size() || EnlargeScratch(bytes); }
  bool EnlargeScratch(host::Int64 bytes);
  // The records that the Uvw or Polygon section at the file position stores, from its corner
  // counts (each after before bytes, its corners cornerBytes each); the position stays. The walk
  // made ahead of the reader answers instead where it began at the same position.
  host::Int64 ScanFanRecords(cReadAhead::Section section, host::Int32 sourceCount, host::Int64 before,
                             host::Int64 cornerBytes);
  // Starts the helpers of the large sections where the file allows them (at the first point).
  void StartReadAhead();
  // Allocates the array once for stored records at the capacity that growing would reach.
  template <typename T>
  bool Presize(velmar_OwnedArray<T>& items, host::Int32 sourceCount, host::Int64 stored, host::Int32& capacity);
  host::Int32 ReadUvwRecords(host::Int64 pairBytes);
  host::Int32 ReadPolygonRecords();
  // The points or normals, each three reals times factor; read counts the records read.
  host::Int32 ReadVectors(velmar_OwnedArray<host::Vector>& items, host::Int32 count, host::Int32& read, double factor,
                          const char* section);
  // One source record value by value: its corner count m and its corners (pairs for a Uvw record)
  // in the scratch buffer. 0 when it was read (m 0 has no corners), else the section's result.
  host::Int32 ReadUvwValues(host::Int32 record, host::Int64 pairBytes, host::Int32& m);
  host::Int32 ReadPolygonValues(host::Int32 record, AcPolygon& polygon, host::Int32& m);
  // The slot of the next stored record, with the given fields set (the array grows when full);
  // the caller writes the rest in place. nullptr when memory runs out. Defined inline beside the
  // section loops, their only callers, which call them once per stored record.
  AcUvw* StoreUvw(host::Int32 cornerCount);
  AcPolygon* StorePolygon(host::Int32 shaderIndex, host::Int32 elementIndex, host::Int32 cornerCount);
  // Adds the pending run of stored polygons to the counts of its element, class, story, layer and shader.
  void CountPolygonRun();
  host::Int32 CountBlockSize() const;
  host::Int64 BytesLeft() const;
  bool ReadReal3(host::Vector& v, double factor);

  // Marks the file as damaged: sets its error and keeps the reason for the refusal line.
  bool Damaged(host::FILEERROR error, const char* format, ...) __attribute__((format(printf, 3, 4)));
  bool Failed() const { return file->GetError() != host::FILEERROR::NONE; }
  host::Int32 FileError() const { return static_cast<host::Int32>(file->GetError()); }
  // Ends a section: a damaged file gets the one console line that names the section and the
  // record where it was refused. Returns code.
  host::Int32 SectionEnd(host::Int32 code, const char* section, host::Int64 record);

  host::Int64 bodyStart_ = 0;  // first byte after the header, once a header was read
  velmar_OwnedArray<char> scratch_;  // reused text and corner buffer, grown as needed
  // Stored polygons of one element and shader in a row (consecutive records mostly share both):
  // their counts reach the five groups once per run instead of once per polygon.
  struct PolygonRun {
    host::Int32 shaderIndex = -1;
    host::Int32 elementIndex = -1;
    host::Int32 polygons = 0;
    host::Int32 corners = 0;
  };
  PolygonRun polygonRun_;
  double scale_ = 1.0;
  double textureScale_ = 1.0;
  char reason_[192]{};
  char textBuffer_[1025]{};  // strings of up to 1024 bytes
  velmar_OwnedArray<cParamMemory> blockMemory_;  // what paramBlocks[k] points into
  velmar_OwnedArray<cParamMemory> lightMemory_;  // what lights[i].params points into
  // The record chunk of a large section, and the window of the corner-count walk before it (never
  // both at once). Part of the loader, so that it costs no allocation of its own and no stack.
  unsigned char chunkBytes_[kRecordChunkBytes];
  // The helpers of the large sections, from the first point to the end of the polygons.
  std::unique_ptr<cReadAhead> readAhead_;
};
