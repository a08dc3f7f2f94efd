// The observable result of whole imports, held as digests: for generated buildings of several
// sizes, material counts, file versions and grouping options, for the import seeds and for
// damaged files made from them by the import fuzzer's mutator (some pass the reader, some do
// not), the result code, the console (without its timings), the message boxes and everything of
// the document that an import makes (objects with their placement, every point and polygon,
// tags with their values and texture coordinates, materials with their channels, layers) are
// folded into one 64-bit digest per case and compared against the digests that the import gave
// when they were recorded. Speed work on the reader, the index tables, the grouping and the
// modelling commands must leave every one of them as it was.
//
// After an intended change of the result, KELVO_RECORD_DIGESTS=1 prints the new table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "host/folders.h"
#include "host/host.h"
#include "host/testing.h"
#include "import_c4d_Controller.h"
#include "import_c4d_Settings.h"
#include "import_fixture.h"
#include "options_answer.h"
#include "sample_building.h"
#include "scene_mutator.h"
#include "scene_writer.h"
#include "seed_scenes.h"

namespace {

using kelvo_test::ImportFixture;

// FNV-1a over everything fed in; texts carry their length, so that no two sequences fold alike.
class Digest {
 public:
  void Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
      hash_ ^= p[i];
      hash_ *= 0x100000001B3ULL;
    }
  }
  void Int(int64_t v) { Bytes(&v, sizeof v); }
  void Real(double v) { Bytes(&v, sizeof v); }
  void Vec(const host::Vector& v) {
    Real(v.x);
    Real(v.y);
    Real(v.z);
  }
  void Text(const std::string& text) {
    Int(static_cast<int64_t>(text.size()));
    Bytes(text.data(), text.size());
  }
  uint64_t Value() const { return hash_; }

 private:
  uint64_t hash_ = 0xCBF29CE484222325ULL;
};

// Walks what an import leaves; the case's own folder is written as "<dir>" wherever it appears.
constexpr host::Int32 kHostTempFolder = 9;

class ResultDigest {
 public:
  // Paths that differ between checkouts and runs are written as their placeholders: the case's
  // folder as "<dir>", the plug-in folder as "<plugins>", the host's temporary folder as "<temp>".
  explicit ResultDigest(std::string folder)
      : paths_{{std::move(folder), "<dir>"},
               {KELVO_PLUGIN_DIR, "<plugins>"},
               {host::GetHostFolder(kHostTempFolder).GetString().Utf8(), "<temp>"}} {}

  void Text(const std::string& text) { d_.Text(Normalised(text)); }
  void Int(int64_t v) { d_.Int(v); }
  uint64_t Value() const { return d_.Value(); }

  void Container(const host::Container& c) {
    d_.Int(c.GetCount());
    for (host::Int32 i = 0; i < c.GetCount(); ++i) {
      d_.Int(c.GetIndexId(i));
      Value(*c.GetIndexData(i));
    }
  }

  void Objects(const host::Object* o) {
    for (; o != nullptr; o = o->GetNext()) {
      d_.Int(o->GetType());
      Text(o->GetName().Utf8());
      const host::LayerObject* layer = o->GetLayerObject();
      Text(layer != nullptr ? layer->GetName().Utf8() : std::string("-"));
      d_.Vec(o->GetRelPos());
      d_.Vec(o->GetRelRot());
      d_.Vec(o->GetRelScale());
      d_.Int(static_cast<int64_t>(o->GetEditorMode()));
      d_.Int(static_cast<int64_t>(o->GetRenderMode()));
      d_.Int(o->GetBit(host::BIT_ACTIVE) ? 1 : 0);
      Container(o->GetData());
      if (const host::PolygonObject* poly = host::ToPoly(o)) {
        d_.Int(poly->GetPointCount());
        d_.Int(poly->GetPolygonCount());
        for (host::Int32 i = 0; i < poly->GetPointCount(); ++i) d_.Vec(poly->GetPointR()[i]);
        for (host::Int32 j = 0; j < poly->GetPolygonCount(); ++j) {
          const host::CPolygon& p = poly->GetPolygonR()[j];
          d_.Int(p.a);
          d_.Int(p.b);
          d_.Int(p.c);
          d_.Int(p.d);
        }
      }
      d_.Int(o->GetTagCount());
      for (host::Int32 i = 0; i < o->GetTagCount(); ++i) Tag(*o->GetTagAt(i));
      d_.Int(-1);
      Objects(o->GetDown());
      d_.Int(-2);
    }
  }

  void Materials(host::Document* doc) {
    for (host::Material* m = doc->GetFirstMaterial(); m != nullptr; m = m->GetNext()) {
      d_.Int(m->GetType());
      Text(m->GetName().Utf8());
      Container(*m->GetDataInstance());
      for (host::Int32 id = 0; id < host::CHANNEL_COUNT; ++id) {
        const host::MaterialChannel* channel = m->GetChannel(id);
        d_.Int(channel != nullptr ? id : -1);
        if (channel != nullptr) Container(channel->GetData());
      }
    }
  }

  void Layers(const host::LayerObject* l) {
    for (; l != nullptr; l = l->GetNext()) {
      Text(l->GetName().Utf8());
      Layers(l->GetDown());
      d_.Int(-3);
    }
  }

 private:
  std::string Normalised(std::string text) const {
    for (const auto& [path, placeholder] : paths_) {
      if (path.empty()) continue;
      for (size_t at = text.find(path); at != std::string::npos; at = text.find(path, at + placeholder.size())) {
        text.replace(at, path.size(), placeholder);
      }
    }
    return text;
  }

  void Tag(const host::Tag& tag) {
    d_.Int(tag.GetType());
    Container(tag.GetData());
    if (const auto* uvw = dynamic_cast<const host::UVWTag*>(&tag)) {
      d_.Int(uvw->GetDataCount());
      for (host::Int32 i = 0; i < uvw->GetDataCount(); ++i) {
        const host::UVWStruct& e = uvw->GetDataAddressR()[i];
        d_.Vec(e.a);
        d_.Vec(e.b);
        d_.Vec(e.c);
        d_.Vec(e.d);
      }
    }
    if (const auto* texture = dynamic_cast<const host::TextureTag*>(&tag)) {
      const host::Material* m = texture->GetMaterial();
      Text(m != nullptr ? m->GetName().Utf8() : std::string("-"));
      d_.Vec(texture->GetPos());
      d_.Vec(texture->GetScale());
      d_.Vec(texture->GetRot());
    }
  }

  void Value(const host::Value& v) {
    d_.Int(static_cast<int64_t>(v.GetType()));
    switch (v.GetType()) {
      case host::DA::NIL: break;
      case host::DA::INT32: d_.Int(v.GetInt32()); break;
      case host::DA::INT64: d_.Int(v.GetInt64()); break;
      case host::DA::FLOAT: d_.Real(v.GetFloat()); break;
      case host::DA::VECTOR: d_.Vec(v.GetVector()); break;
      case host::DA::STRING: Text(v.GetString().Utf8()); break;
      case host::DA::FILENAME: Text(v.GetFileName().GetString().Utf8()); break;
      case host::DA::CONTAINER: Container(*v.GetContainer()); break;
      case host::DA::LINK: {
        const host::Node* node = v.GetLink();
        const auto* object = dynamic_cast<const host::Object*>(node);
        Text(object != nullptr ? object->GetName().Utf8() : std::string(node != nullptr ? "node" : "-"));
        break;
      }
      case host::DA::CUSTOM: d_.Int(v.GetCustom() != nullptr ? v.GetCustom()->GetType() : 0); break;
    }
  }

  std::vector<std::pair<std::string, std::string>> paths_;
  Digest d_;
};

bool IsTiming(const std::string& line) {
  return line.find(" Time:") != std::string::npos && line.find(" seconds") != std::string::npos;
}

struct OptionCase {
  const char* name;
  std::function<void(cSettings&)> set;
};

// The grouping and object options that change which objects are built and how.
const std::vector<OptionCase>& OptionCases() {
  static const std::vector<OptionCase> cases = {
      {"defaults", [](cSettings&) {}},
      {"material groups, story and class inside, materials on objects",
       [](cSettings& s) {
         s.groupByStory = true;
         s.groupByClass = true;
         s.materialPlacement = MaterialPlacement::kOnPolygonObjects;
       }},
      {"material groups with elements inside", [](cSettings& s) { s.groupByElement = true; }},
      {"material groups without layers", [](cSettings& s) { s.groupByLayer = false; }},
      {"no material groups: one object per material", [](cSettings& s) { s.groupByMaterial = false; }},
      {"no material groups: story, class, layer, element",
       [](cSettings& s) {
         s.groupByMaterial = false;
         s.groupByStory = true;
         s.groupByClass = true;
         s.groupByElement = true;
       }},
      {"no material groups, single objects by story",
       [](cSettings& s) {
         s.groupByMaterial = false;
         s.groupByStory = true;
         s.groupByLayer = false;
         s.singleObject = true;
       }},
      {"no material groups or layers: everything in one",
       [](cSettings& s) {
         s.groupByMaterial = false;
         s.groupByLayer = false;
       }},
      {"no materials", [](cSettings& s) { s.importMaterials = false; }},
  };
  return cases;
}

struct Recorded {
  std::string name;
  uint64_t digest;
};

// Recorded from the import as it was before the speed work.
const std::vector<Recorded>& RecordedDigests() {
  static const std::vector<Recorded> table = {
#include "import_digest_table.inc"
  };
  return table;
}

class ImportDigest : public ImportFixture {
 protected:
  void TearDown() override {
    std::error_code ec;
    for (const std::string& folder : folders_) std::filesystem::remove_all(folder, ec);
    ImportFixture::TearDown();
  }

  // Imports the bytes as "<fresh folder>/building.KELVO" with the options and digests the result.
  uint64_t ImportDigestOf(const std::vector<uint8_t>& bytes, const std::function<void(cSettings&)>& options) {
    const std::string folder = ::testing::TempDir() + "kelvo_digest_" + std::to_string(::getpid()) + "_" +
                               std::to_string(folders_.size());
    folders_.push_back(folder);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    const std::string path = folder + "/building.KELVO";
    EXPECT_TRUE(testscene::SaveBytes(path, bytes));

    // Each import starts over as the fixture starts a test: the host reset, the plug-in started
    // again, and the material files in a folder of the test's own, not the user's, where another
    // run writes the same names.
    SetUp();
    host::Document* shown = ShownDocument("Untitled 1", folder);

    cController controller;
    EXPECT_NE(controller.settings, nullptr);
    if (controller.settings == nullptr) return 0;
    options(*controller.settings);
    kelvo_test::AnswerOptionsDialog(*controller.settings);  // the user confirms these options
    const host::Int32 code = controller.Run(shown, true, host::FileName(host::String(path)));
    controller.Release();

    ResultDigest digest(folder);
    digest.Int(code);
    for (const std::string& line : host::test::ConsoleLines()) {
      if (!IsTiming(line)) digest.Text(line);
    }
    for (const std::string& text : BoxTexts()) digest.Text(text);
    host::Document* doc = host::GetActiveDocument();
    if (doc != nullptr) {
      digest.Text(doc->GetDocumentName().Utf8());
      digest.Objects(doc->GetFirstObject());
      digest.Materials(doc);
      if (const host::LayerRoot* layers = doc->GetLayerObjectRoot()) digest.Layers(layers->GetFirst());
    }
    return digest.Value();
  }

  // Compares every case's digest with the recorded one, or prints the table when asked to.
  void Check(const std::vector<Recorded>& actual) {
    if (std::getenv("KELVO_RECORD_DIGESTS") != nullptr) {
      for (const Recorded& r : actual) {
        std::printf("{\"%s\", 0x%016llxULL},\n", r.name.c_str(), static_cast<unsigned long long>(r.digest));
      }
      return;
    }
    for (const Recorded& r : actual) {
      bool found = false;
      for (const Recorded& expected : RecordedDigests()) {
        if (expected.name != r.name) continue;
        found = true;
        EXPECT_EQ(r.digest, expected.digest) << r.name << " gives another result than before";
      }
      EXPECT_TRUE(found) << r.name << " has no recorded digest";
    }
  }

 private:
  std::vector<std::string> folders_;
};

std::vector<uint8_t> BuildingBytes(const testscene::BuildingOptions& options) {
  return testscene::WriteScene(testscene::SampleBuilding(options));
}

TEST_F(ImportDigest, GeneratedBuildingsImportAsBeforeUnderEveryGrouping) {
  struct BuildingCase {
    const char* name;
    testscene::BuildingOptions options;
  };
  const auto building = [](int storeys, int bays, int detail, int materials) {
    testscene::BuildingOptions o;
    o.storeys = storeys;
    o.bays = bays;
    o.detail = detail;
    o.materials = materials;
    return o;
  };
  std::vector<BuildingCase> buildings = {
      {"small", building(2, 2, 1, 0)},
      {"three materials", building(2, 2, 1, 3)},
      {"forty materials", building(2, 3, 1, 40)},
  };
  std::vector<Recorded> actual;
  for (const BuildingCase& b : buildings) {
    const std::vector<uint8_t> bytes = BuildingBytes(b.options);
    for (const OptionCase& option : OptionCases()) {
      const std::string name = std::string(b.name) + " / " + option.name;
      SCOPED_TRACE(name);
      actual.push_back({name, ImportDigestOf(bytes, option.set)});
    }
  }
  Check(actual);
}

TEST_F(ImportDigest, BuildingsOfOtherSizesAndVersionsImportAsBefore) {
  struct BuildingCase {
    const char* name;
    int storeys, bays, detail;
    int32_t version;
    bool doubleReals, utf8;
  };
  const BuildingCase cases[] = {
      {"larger, finer", 3, 4, 2, testscene::kV250, true, true},
      {"version 2.13", 2, 2, 1, testscene::kV213, true, true},
      {"version 2.20", 2, 2, 1, testscene::kV220, true, true},
      {"version 2.10, float reals, 8-bit strings", 2, 2, 1, testscene::kV210, false, false},
  };
  std::vector<Recorded> actual;
  for (const BuildingCase& c : cases) {
    SCOPED_TRACE(c.name);
    testscene::BuildingOptions o;
    o.storeys = c.storeys;
    o.bays = c.bays;
    o.detail = c.detail;
    o.version = c.version;
    o.doubleReals = c.doubleReals;
    o.utf8Strings = c.utf8;
    actual.push_back({c.name, ImportDigestOf(BuildingBytes(o), [](cSettings&) {})});
  }
  Check(actual);
}

TEST_F(ImportDigest, SeedsAndDamagedFilesImportAsBefore) {
  constexpr int kMutantsPerSeed = 30;
  std::vector<Recorded> actual;
  for (const auto& [name, bytes] : testscene::SeedScenes()) {
    if (name.rfind("import_", 0) != 0) continue;
    SCOPED_TRACE(name);
    for (const OptionCase& option : OptionCases()) {
      actual.push_back({name + " / " + option.name, ImportDigestOf(bytes, option.set)});
    }
    std::minstd_rand rng(static_cast<std::minstd_rand::result_type>(name.size() * 7919 + 17));
    for (int k = 0; k < kMutantsPerSeed; ++k) {
      std::vector<uint8_t> mutant = bytes;
      if (!scenefuzz::MutateScene(mutant, bytes.size() * 2 + 4096, rng)) continue;
      actual.push_back({name + " mutant " + std::to_string(k), ImportDigestOf(mutant, [](cSettings&) {})});
    }
  }
  Check(actual);
}

}  // namespace
