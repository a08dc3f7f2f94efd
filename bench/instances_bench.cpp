// Instances benchmark: a building of many placed library parts (default 100,000 placements of 50
// kinds, each a small box of six quads in its own frame, turned, stretched and every third one
// mirrored), read, its instance groups made with every part chosen as instances, and the instances
// pass run: one hidden source per kind and one placed instance object per placement.
//
//   instances_bench [--parts N] [--kinds N]
//
// Printed, in seconds: "read" (ReadInfo + ReadScene), "groups" (the usage list, the instance groups
// and the index tables) and "instances" (the pass); then the objects made and the peak resident
// memory (VmHWM) above the resident memory before the file was read.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "bench_util.h"
#include "host/host.h"
#include "host/testing.h"
#include "host/testing_scene.h"
#include "import_c4d_Attrib.h"
#include "import_c4d_Hierarchy.h"
#include "import_c4d_Ids.h"
#include "import_c4d_Light.h"
#include "import_c4d_Loader.h"
#include "import_c4d_Memory.h"
#include "import_c4d_Polygon.h"
#include "import_c4d_Settings.h"
#include "scene_writer.h"

namespace {

using benchutil::Clock;
using benchutil::IntArg;
using benchutil::Seconds;
using benchutil::StatusKb;

constexpr double kPi = 3.14159265358979323846;
constexpr double kSpacing = 3.0;

// A box of six quads from (-0.5, 0, -0.5) to (0.5, 1, 0.5), placed as the element says.
void AddPart(testscene::SceneDesc& s, int32_t element) {
  const testscene::Element& e = s.elements[static_cast<size_t>(element)];
  const double a = e.angle * kPi / 180.0, c = std::cos(a), n = std::sin(a);
  const auto placed = [&](double x, double y, double z) {
    x *= (e.mirrored ? -1.0 : 1.0) * e.sizeX / e.baseSizeX;
    y *= e.sizeY / e.baseSizeY;
    z *= e.sizeZ / e.baseSizeZ;
    return testscene::Vec3{e.position.x + x * c - z * n, e.position.y + y, e.position.z + x * n + z * c};
  };
  const auto base = static_cast<int32_t>(s.points.size());
  constexpr double kCorners[4][2] = {{-0.5, -0.5}, {0.5, -0.5}, {0.5, 0.5}, {-0.5, 0.5}};
  for (double y : {0.0, 1.0}) {
    for (const auto& corner : kCorners) s.points.push_back(placed(corner[0], y, corner[1]));
  }
  const int32_t faces[6][4] = {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1}, {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0}};
  for (const auto& f : faces) {
    s.polygons.push_back({element % 2, element, {base + f[0], base + f[1], base + f[2], base + f[3]}});
    s.uvws.push_back({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  }
}

testscene::SceneDesc Building(int parts, int kinds) {
  testscene::SceneDesc s = testscene::EmptyScene();
  s.materialMode = MaterialMode::kPlain;
  s.shaders = {{"Oak", 1, 0, {0.6, 0.4, 0.2}}, {"Steel", 2, 0, {0.7, 0.7, 0.7}}};
  s.internals = {{}, {}};
  s.classes = {{4, "Furniture"}};
  s.stories = {{0, "Ground", 0.0, 3.0}};
  s.layers = {{"Interior"}};
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(parts))));
  for (int i = 0; i < parts; ++i) {
    testscene::Element e;
    e.name = std::string("Part ").append(std::to_string(i));
    e.isLibraryPart = true;
    e.partName = std::string("Kind ").append(std::to_string(i % kinds));
    e.position = {(i % side) * kSpacing, 0, (i / side) * kSpacing};
    e.angle = 15.0 * (i % 24);
    e.sizeX = 1.0 + 0.1 * (i % 5);
    e.mirrored = i % 3 == 0;
    s.elements.push_back(e);
    AddPart(s, i);
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  host::StartWithMemoryPolicy(argv);
  const int parts = IntArg(argc, argv, "--parts", 100000);
  const int kinds = IntArg(argc, argv, "--kinds", 50);
  if (parts <= 0 || kinds <= 0) {
    std::fprintf(stderr, "instances_bench: --parts and --kinds must be positive\n");
    return 2;
  }
  const std::string path = std::string("/tmp/instances_bench_").append(std::to_string(getpid())).append(".KELVO");
  {
    const testscene::SceneDesc desc = Building(parts, kinds);
    if (!testscene::SaveScene(path, desc)) {
      std::fprintf(stderr, "instances_bench: cannot write the scene file\n");
      return 1;
    }
  }
  std::printf("Building: %d placed parts of %d kinds\n", parts, kinds);

  host::test::Reset();
  host::test::SetRecording(false);  // a real host keeps no records for tests
  host::test::SetConsoleEcho(nullptr);
  host::test::SetStatusEcho(nullptr);
  if (!host::InitResources(host::FileName(KELVO_SOURCE_DIR "/res"))) {
    std::fprintf(stderr, "instances_bench: cannot load the plug-in's resources\n");
    return 1;
  }
  for (host::Int32 id : {ID_KELVO_TAG, ID_NEWNULL_TAG, ID_SORT_TAG, ID_UPDATE_TAG}) {
    host::test::RegisterPlainTag(id, "tag");
  }
  const long residentBefore = StatusKb("VmRSS");
  { std::ofstream("/proc/self/clear_refs") << "5"; }

  cSettings settings;
  settings.sceneFile = host::FileName(path.c_str());
  host::File* file = host::File::Alloc();
  struct FileFree {
    void operator()(host::File* f) const { host::File::Free(f); }
  };
  const std::unique_ptr<host::File, FileFree> fileOwner(file);
  if (file == nullptr || !file->Open(settings.sceneFile, host::FILEOPEN::READ, host::BYTEORDER::V_INTEL)) return 1;
  cLoader loader(file, settings);
  auto start = Clock::now();
  host::Int32 code = loader.ReadInfo();
  if (code == 0) code = loader.ReadScene();
  const double readSeconds = Seconds(start);
  std::remove(path.c_str());
  if (code != 0) {
    std::fprintf(stderr, "instances_bench: the reader refused the file with %d\n", code);
    return 1;
  }

  host::Document* doc = host::Document::Alloc();
  host::InsertDocument(doc);
  host::Object* root = host::Object::Alloc(host::Onull);
  root->SetName("building");
  root->MakeTag(ID_KELVO_TAG);
  doc->InsertObject(root);
  settings.document = doc;
  settings.importRoot = root;
  settings.nameJoiner = " :: ";
  settings.instances = true;

  cAttrib attrib(&loader, &settings);
  cMemory memory(loader, settings, &attrib);
  cLight light(&loader, &attrib, &settings);
  cPolygonStats stats;
  start = Clock::now();
  // Every part chosen as instances, as the dialog's "all" of the instance column does.
  code = memory.BuildLibraryObjects();
  for (host::Int32 u = 0; code == 0 && u < memory.usageCount; ++u) memory.usages[u].asInstances = true;
  memory.groupCount = memory.usageCount;
  if (code == 0) code = memory.BuildInstanceGroups();
  if (code == 0) code = memory.BuildElementPolygons();
  if (code == 0) code = memory.BuildShaderPolygons();
  const double groupSeconds = Seconds(start);

  cHierarchy hierarchy(&loader, &settings, &attrib, &memory, &stats, &light);
  settings.instancePass = true;
  settings.splitByMaterial = false;
  settings.materialPlacement = MaterialPlacement::kOnPolygonObjects;
  start = Clock::now();
  if (code == 0) code = hierarchy.CreateInstances();
  const double passSeconds = Seconds(start);
  const long peakKb = StatusKb("VmHWM") - residentBefore;
  if (code != 0) {
    std::fprintf(stderr, "instances_bench: the build ended with %d\n", code);
    return 1;
  }
  long instances = 0;
  for (host::Object* group = root->GetDown(); group != nullptr; group = group->GetNext()) {
    for (host::Object* part = group->GetDown(); part != nullptr; part = part->GetNext()) {
      for (host::Object* o = part->GetDown(); o != nullptr; o = o->GetNext()) instances += o->GetType() == host::Oinstance;
    }
  }
  std::printf("read       %8.3f s\n", readSeconds);
  std::printf("groups     %8.3f s  (%d kinds)\n", groupSeconds, static_cast<int>(memory.usageCount));
  std::printf("instances  %8.3f s  (%ld instance objects, %d source polygons built)\n", passSeconds, instances,
              stats.totalPolygons);
  std::printf("total      %8.3f s\n", readSeconds + groupSeconds + passSeconds);
  std::printf("peak resident memory above the start: %.1f MB\n", static_cast<double>(peakKb) / 1024.0);
  return 0;
}
