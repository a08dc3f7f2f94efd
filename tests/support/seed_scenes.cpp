#include "seed_scenes.h"

#include "sample_building.h"
#include "scene_writer.h"

namespace testscene {

namespace {

// The small scene grown so that a whole import has work in every stage: a third material
// with an embedded TIFF image and one without any texture, three layers, stories and four
// classes, elements in several groupings (two copies of one library part among them, one
// carrying a light), polygons of every material including a fan, and cameras in both sets.
SceneDesc ImportScene(int32_t version, bool doubleReals) {
  SceneDesc s = SmallScene(version, doubleReals);
  const bool modern = IsModern(version);

  s.shaders.push_back({"Oak", 5, 1, {0.65, 0.48, 0.3}});
  s.shaders.push_back({"Plaster", 6, 0, {0.9, 0.9, 0.88}});
  s.textures.push_back({"oak.tif", "C:\\Users\\Architect\\Textures\\oak.tif", TinyTiff(2, 1, 166, 122, 76)});
  ShaderInternal oak;
  oak.hasTexture = true;
  oak.textureName = "C:\\Users\\Architect\\Textures\\oak.tif";
  oak.textureSizeX = 0.8;
  oak.textureSizeY = 0.8;
  oak.textureAsAlpha = true;
  oak.mirrorY = true;
  oak.hasSurface = true;
  oak.surface1 = 0.5;
  oak.surface9 = 1.5;
  oak.surface10 = 0.75;
  ShaderInternal plaster;  // no texture, no surface
  s.internals.push_back(oak);
  s.internals.push_back(plaster);
  if (modern) {
    ParamBlock oakBlock;
    oakBlock.params = {Param::Real("C4D_VER_MAIN", 2), Param::Real("C4D_VER_SUB", 50),
                       Param::Real("C4D_CHSIZE_HORSIZE", 0.8), Param::Real("C4D_CHSIZE_VERSIZE", 0.8),
                       Param::Real("C4D_CHSIZE_ANGLE", 90), Param::Real("C4D_CHSIZE_KEEPPROP", 1),
                       Param::Text("C4D_SHIMAGE_FILE", "oak.tif")};
    ParamBlock plasterBlock;
    plasterBlock.params = {Param::Real("C4D_CHGRA_STATE", 1),
                           Param::RealTable("C4D_CHGRA_KNOTS", 2, 4, {0, 0.2, 0.2, 0.25, 1, 0.9, 0.9, 0.95})};
    s.shaderC4Ds.push_back(oakBlock);
    s.shaderC4Ds.push_back(plasterBlock);
  }

  s.classes.push_back({44, "Columns"});
  s.stories.push_back({2, "Roof", 6.0, 1.0});
  s.layers.push_back({"Fa\xC3\xA7" "ade"});

  Element column;
  column.layerIndex = 2;
  column.classIndex = 3;
  column.storyIndex = 2;
  column.name = "Column 1";
  Element lampCopy = s.elements[1];  // a second copy of the same library part
  lampCopy.name = "Lamp 2";
  lampCopy.position = {3, 2.5, 1};
  lampCopy.mirrored = false;
  s.elements.push_back(column);
  s.elements.push_back(lampCopy);

  const int32_t base = static_cast<int32_t>(s.points.size());
  s.points.insert(s.points.end(), {{0, 0, 0}, {1, 0, 0}, {1, 3, 0}, {0, 3, 0}, {0.5, 3.5, 0}, {3, 2.5, 1}});
  s.polygons.push_back({2, 2, {base, base + 1, base + 2, base + 3}});
  s.polygons.push_back({3, 2, {base, base + 1, base + 2, base + 4, base + 3}});  // a fan of three
  s.polygons.push_back({1, 3, {4, 5, base + 5}});
  s.uvws.push_back({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  s.uvws.push_back({{0, 0}, {1, 0}, {1, 1}, {0.5, 1.2}, {0, 1}});
  s.uvws.push_back({{0, 0}, {1, 0}, {0, 1}});

  Light second = s.lights[0];
  second.elementIndex = modern ? 3 : -1;  // the second lamp
  second.name = "Spot 2";
  second.kind = 7;
  s.lights.push_back(second);

  Camera side = s.cameras[0];
  side.name = "Side";
  side.cameraSet = modern ? 1 : -1;
  side.position = {-10, 1.6, 2};
  s.cameras.push_back(side);
  return s;
}

// Texture paths that must never pick where an image is written; the shaders name the ones whose
// file name is safe by their embedded paths, two of them with the same file name.
SceneDesc AwkwardTextures() {
  SceneDesc s = ImportScene(kV250, false);
  const std::vector<uint8_t> image = TinyTiff(1, 0, 200, 100, 50);
  const char* const paths[] = {"..\\..\\escape.tif", "C:/textures/CON.tif", "textures/", "", "/tmp/absolute.tif",
                               "C:\\a\\b\\..", "same.tif", "D:\\other\\same.tif"};
  s.textures.clear();
  for (const char* path : paths) s.textures.push_back({"awkward", path, image});
  const char* const names[] = {"..\\..\\escape.tif", "same.tif", "/tmp/absolute.tif", "D:\\other\\same.tif"};
  for (size_t i = 0; i < s.internals.size(); ++i) {
    s.internals[i].hasTexture = true;
    s.internals[i].textureName = names[i % 4];
  }
  return s;
}

// Names the grouping joins into object names: repeated, empty, separators inside, long ones.
SceneDesc AwkwardNames() {
  SceneDesc s = ImportScene(kV250, false);
  s.layers = {{"Same"}, {"Same"}, {""}};
  s.stories = {{0, "A :: B", 0, 3}, {1, std::string(200, 'x'), 3, 3}, {2, "", 6, 1}};
  s.classes = {{4, "::"}, {7, "Lamps"}, {5, ""}, {44, "Walls"}};
  s.shaders[0].name = "";
  s.shaders[1].name = s.shaders[2].name;
  return s;
}

// Polygons the optimise pass and the polygon objects have to cope with: every corner on one
// point, a triangle given as a quad, repeated polygons and a wide fan.
SceneDesc DegeneratePolygons() {
  SceneDesc s = ImportScene(kV220, true);
  s.polygons.push_back({0, 0, {0, 0, 0, 0}});
  s.polygons.push_back({0, 0, {0, 1, 2, 2}});
  s.polygons.push_back({0, 0, {0, 1, 2, 3}});
  s.polygons.push_back({1, 0, {0, 1, 2, 3, 4, 5, 6, 7}});
  s.uvws.push_back({{0, 0}, {0, 0}, {0, 0}, {0, 0}});
  s.uvws.push_back({{0, 0}, {1, 0}, {1, 1}, {1, 1}});
  s.uvws.push_back({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  s.uvws.push_back({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 1}});
  return s;
}

}  // namespace

std::vector<std::pair<std::string, std::vector<uint8_t>>> SeedScenes() {
  std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds;
  auto add = [&](std::string name, std::vector<uint8_t> bytes) {
    seeds.emplace_back(std::move(name) + ".KELVO", std::move(bytes));
  };

  for (int32_t version : kAcceptedVersions) {
    for (bool wide : {true, false}) {
      const std::string name = "small_" + std::to_string(version) + (wide ? "_f64" : "_f32");
      add(name, WriteScene(SmallScene(version, wide)));
      add("empty_" + std::to_string(version) + (wide ? "_f64" : "_f32"), WriteScene(EmptyScene(version, wide)));
    }
    SceneDesc latin = SmallScene(version, false);
    latin.header.utf8Strings = false;
    latin.layers[0].name = "Fa\xC3\xA7" "ade";
    add("latin1_" + std::to_string(version), WriteScene(latin));
    add("import_full_" + std::to_string(version), WriteScene(ImportScene(version, version == kV250)));
  }
  SceneDesc internalMaterials = ImportScene(kV250, false);
  internalMaterials.materialMode = 2;
  add("import_internal_materials", WriteScene(internalMaterials));
  SceneDesc fewerInternals = ImportScene(kV213, false);
  fewerInternals.internals.resize(1);
  add("import_fewer_internals", WriteScene(fewerInternals));
  add("import_awkward_textures", WriteScene(AwkwardTextures()));
  add("import_awkward_names", WriteScene(AwkwardNames()));
  add("import_degenerate_polygons", WriteScene(DegeneratePolygons()));

  for (int32_t code : {kV200, kV205, 20002, 30000}) add("refused_" + std::to_string(code), WriteScene(EmptyScene(code)));

  const SceneDesc small = SmallScene(kV250);
  const Layout layout = WriteSceneWithLayout(small).layout;
  add("count_negative", WriteScene(small, Damage().Count(Section::Polygon, -1)));
  add("count_huge", WriteScene(small, Damage().Count(Section::Point, 0x7FFFFFFF)));
  add("string_huge", WriteScene(small, Damage().Set(Section::Shader, 0, Field::StringLength, 0x7FFFFFF0)));
  add("texture_huge", WriteScene(small, Damage().Set(Section::Texture, 0, Field::TextureSize, -16)));
  add("corners_negative", WriteScene(small, Damage().Set(Section::Polygon, 2, Field::CornerCount, -6)));
  add("point_index_out", WriteScene(small, Damage().Set(Section::Polygon, 0, Field::PointIndex, 1000, 2)));
  add("table_huge", WriteScene(small, Damage().Set(Section::ShaderC4D, 1, Field::TableRows, 0x40000000)));
  add("param_count_huge", WriteScene(small, Damage().Set(Section::Light, 0, Field::ParamCount, 0x10000000)));
  add("camera_set_out", WriteScene(small, Damage().Set(Section::Camera, 0, Field::CameraSetIndex, 5)));
  Damage cut;
  cut.bodyCutAt = layout.sectionStart[static_cast<size_t>(Section::Element)] + 7;
  add("body_cut_element", WriteScene(small, cut));
  Damage truncated;
  truncated.truncateAt = layout.headerEnd - 3;
  add("truncated_header", WriteScene(small, truncated));
  Damage shortFile;
  shortFile.truncateAt = 40;
  add("shorter_than_counts", WriteScene(small, shortFile));
  return seeds;
}

}  // namespace testscene
