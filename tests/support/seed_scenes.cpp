#include "seed_scenes.h"

#include "scene_writer.h"

namespace testscene {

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
  }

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
