// The JSON picture of the open documents that the host program writes with --json. The README's
// section on the host program describes the schema.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "host/host.h"
#include "host/layer.h"
#include "host/light.h"
#include "host/material.h"
#include "host/polygon.h"
#include "host/tags.h"
#include "host/testing.h"
#include "host/view.h"
#include "standin.h"

namespace standin {
namespace {

using Json = nlohmann::ordered_json;

// JSON has no NaN or infinity, so non-finite values become the strings "nan", "-inf" or "inf"
// instead; for example -1.0/0.0 gives "-inf", while a finite 2.5 stays the number 2.5.
Json Number(double v) {
  if (std::isfinite(v)) return v;
  return std::isnan(v) ? "nan" : (v < 0 ? "-inf" : "inf");
}

Json VectorJson(const host::Vector& v) { return Json::array({Number(v.x), Number(v.y), Number(v.z)}); }

// UNDEF and any value outside the three listed cases fall through to "default".
const char* ModeName(host::MODE mode) {
  switch (mode) {
    case host::MODE::ON: return "on";
    case host::MODE::OFF: return "off";
    case host::MODE::UNDEF: break;
  }
  return "default";
}

// What a link points at: its name when it has one, else its type.
Json LinkJson(const host::Node* node) {
  // A null link becomes JSON null. A node of none of the four named kinds becomes an object
  // holding its type, so a reader can tell it from a name string.
  if (node == nullptr) return nullptr;
  if (const auto* o = dynamic_cast<const host::Object*>(node)) return o->GetName().Utf8();
  if (const auto* m = dynamic_cast<const host::Material*>(node)) return m->GetName().Utf8();
  if (const auto* l = dynamic_cast<const host::LayerObject*>(node)) return l->GetName().Utf8();
  if (const auto* d = dynamic_cast<const host::Document*>(node)) return d->GetDocumentName().Utf8();
  return Json{{"type", node->GetType()}};
}

// Declared ahead because GradientJson and ValueJson call it while it calls ValueJson, so the three
// recurse into one another.
Json ContainerJson(const host::Container& c);

// A gradient: its knots in order, its parameters, and its alpha gradient when one was made.
Json GradientJson(const host::Gradient& gradient) {
  // Knots are read by index from 0 to GetKnotCount()-1, so the array keeps the gradient's own
  // order.
  Json knots = Json::array();
  for (host::Int32 i = 0; i < gradient.GetKnotCount(); ++i) {
    const host::GradientKnot k = gradient.GetKnot(i);
    knots.push_back(Json{{"colour", VectorJson(k.col)},
                         {"intensity", Number(k.brightness)},
                         {"position", Number(k.pos)},
                         {"bias", Number(k.bias)},
                         {"index", k.index},
                         {"interpolation", k.interpolation}});
  }
  Json out{{"custom", gradient.GetType()}, {"knots", std::move(knots)}, {"values", ContainerJson(gradient.GetParameters())}};
  // The alpha gradient is pictured by the same function; the recursion ends at the first gradient
  // whose PeekAlphaGradient answers null.
  if (const host::Gradient* alpha = gradient.PeekAlphaGradient()) out["alpha"] = GradientJson(*alpha);
  return out;
}

// Maps each value kind to its JSON form. A custom value that is a gradient gets its full picture;
// other custom data gets only its type id, or 0 when the custom pointer is null. Kinds outside the
// switch become null.
Json ValueJson(const host::Value& v) {
  switch (v.GetType()) {
    case host::DA::NIL: return nullptr;
    case host::DA::INT32: return v.GetInt32();
    case host::DA::INT64: return v.GetInt64();
    case host::DA::FLOAT: return Number(v.GetFloat());
    case host::DA::VECTOR: return VectorJson(v.GetVector());
    case host::DA::STRING: return v.GetString().Utf8();
    case host::DA::FILENAME: return v.GetFileName().GetString().Utf8();
    case host::DA::CONTAINER: return ContainerJson(*v.GetContainer());
    case host::DA::LINK: return LinkJson(v.GetLink());
    case host::DA::CUSTOM:
      if (const host::Gradient* gradient = host::GetGradient(v)) return GradientJson(*gradient);
      return Json{{"custom", v.GetCustom() != nullptr ? v.GetCustom()->GetType() : 0}};
  }
  return nullptr;
}

// Keys are the entry ids as text, in the container's order.
Json ContainerJson(const host::Container& c) {
  Json out = Json::object();
  // Ids become string keys, so id 1000 is written as "1000". If an id occurs twice, the later
  // index overwrites the earlier one, because JSON object keys are unique.
  for (host::Int32 i = 0; i < c.GetCount(); ++i) out[std::to_string(c.GetIndexId(i))] = ValueJson(*c.GetIndexData(i));
  return out;
}

// The type is always written first and the full container last. UVW and texture fields come from
// dynamic casts, Phong and target fields from the type id, so one tag can gain several groups.
Json TagJson(const host::Tag& tag) {
  Json out{{"type", tag.GetType()}};
  if (const auto* uvw = dynamic_cast<const host::UVWTag*>(&tag)) out["uvwCount"] = uvw->GetDataCount();
  if (const auto* texture = dynamic_cast<const host::TextureTag*>(&tag)) {
    out["material"] = LinkJson(texture->GetMaterial());
    out["projection"] = texture->GetData().GetInt32(host::TEXTURETAG_PROJECTION);
    out["offset"] = VectorJson(texture->GetPos());
    out["extents"] = VectorJson(texture->GetScale());
    out["rotation"] = VectorJson(texture->GetRot());
  }
  if (tag.GetType() == host::Tphong) out["phongAngle"] = Number(tag.GetData().GetFloat(host::PHONGTAG_ANGLE));
  if (tag.GetType() == host::Ttargetexpression) out["target"] = LinkJson(tag.GetData().GetLink(host::TARGETTAG_LINK));
  out["values"] = ContainerJson(tag.GetData());
  return out;
}

Json ObjectJson(const host::Object& object) {
  Json out{{"type", object.GetType()}, {"name", object.GetName().Utf8()}};
  out["layer"] = LinkJson(object.GetLayerObject());
  out["position"] = VectorJson(object.GetRelPos());
  out["rotation"] = VectorJson(object.GetRelRot());
  out["scale"] = VectorJson(object.GetRelScale());
  out["editor"] = ModeName(object.GetEditorMode());
  out["render"] = ModeName(object.GetRenderMode());
  // "selected" is present only when the object is active; readers must treat a missing key as
  // false.
  if (object.GetBit(host::BIT_ACTIVE)) out["selected"] = true;
  // Point and polygon counts appear only when ToPoly answers a polygon object.
  if (const host::PolygonObject* poly = host::ToPoly(&object)) {
    out["points"] = poly->GetPointCount();
    out["polygons"] = poly->GetPolygonCount();
  }
  if (object.GetType() == host::Ocamera) {
    const host::Container& data = object.GetData();
    out["projection"] = data.GetInt32(host::CAMERA_PROJECTION);
    out["focalLength"] = Number(data.GetFloat(host::CAMERA_FOCAL_LENGTH));
    out["aperture"] = Number(data.GetFloat(host::CAMERA_APERTURE));
  }
  if (object.GetType() == host::Olight) {
    // The light's type (null when it holds no int32), every parameter set on it (gradients with
    // their knots), and what its Target tag aims it at (null when it has none).
    const host::Value* type = object.GetData().GetData(host::LIGHT_TYPE);
    // Null when LIGHT_TYPE is missing or holds another kind than int32.
    out["lightType"] = type != nullptr && type->GetType() == host::DA::INT32 ? Json(type->GetInt32()) : Json(nullptr);
    out["parameters"] = ContainerJson(object.GetData());
    const host::Tag* target = object.GetTag(host::Ttargetexpression);
    out["target"] = target != nullptr ? LinkJson(target->GetData().GetLink(host::TARGETTAG_LINK)) : Json(nullptr);
  }
  if (object.GetType() == host::Oinstance) {
    // The object that the instance shows (null when it links none, or the link is gone).
    out["source"] = LinkJson(object.GetData().GetLink(host::INSTANCEOBJECT_LINK));
  }
  Json tags = Json::array();
  // Tags are written in tag index order.
  for (host::Int32 i = 0; i < object.GetTagCount(); ++i) tags.push_back(TagJson(*object.GetTagAt(i)));
  out["tags"] = std::move(tags);
  Json children = Json::array();
  // Children are walked down then along siblings and each one recurses through ObjectJson, so the
  // JSON nesting mirrors the object tree.
  for (const host::Object* child = object.GetDown(); child != nullptr; child = child->GetNext()) {
    children.push_back(ObjectJson(*child));
  }
  out["children"] = std::move(children);
  return out;
}

// The colour comes from the colour channel only when that channel exists. Every channel id from 0
// to CHANNEL_COUNT-1 is then tried: channels with an empty container are left out of "channels",
// and only non-empty texture names go into "textures".
Json MaterialJson(host::Material& material) {
  Json out{{"type", material.GetType()}, {"name", material.GetName().Utf8()}};
  if (const host::MaterialChannel* colour = material.GetChannel(host::CHANNEL_COLOR)) {
    out["colour"] = VectorJson(colour->GetData().GetVector(host::CHANNEL_COLOR_VALUE));
  }
  Json textures = Json::array();
  Json channels = Json::array();
  for (host::Int32 id = 0; id < host::CHANNEL_COUNT; ++id) {
    const host::MaterialChannel* channel = material.GetChannel(id);
    if (channel == nullptr) continue;
    if (channel->GetData().GetCount() > 0) channels.push_back(Json{{"channel", id}, {"values", ContainerJson(channel->GetData())}});
    const host::String name = channel->GetData().GetString(host::CHANNEL_TEXTURE_NAME);
    if (!name.IsEmpty()) textures.push_back(Json{{"channel", id}, {"file", name.Utf8()}});
  }
  out["textures"] = std::move(textures);
  out["channels"] = std::move(channels);
  return out;
}

// Recurses like ObjectJson, so layer nesting is kept.
Json LayerJson(const host::LayerObject& layer) {
  Json children = Json::array();
  for (const host::LayerObject* child = layer.GetDown(); child != nullptr; child = child->GetNext()) {
    children.push_back(LayerJson(*child));
  }
  return Json{{"name", layer.GetName().Utf8()}, {"children", std::move(children)}};
}

Json UndoJson(const host::Document* doc) {
  Json out = Json::array();
  for (const host::test::UndoRecord& r : host::test::UndoEntries(doc)) {
    // The undo type is written as its integer value.
    out.push_back(Json{{"group", r.group}, {"type", static_cast<int>(r.type)}, {"nodeType", r.nodeType}, {"name", r.name}});
  }
  return out;
}

Json DocumentJson(host::Document& doc) {
  Json out{{"name", doc.GetDocumentName().Utf8()},
           {"folder", doc.GetDocumentPath().GetString().Utf8()},
           {"active", &doc == host::GetActiveDocument()}};
  // Every document the host keeps is shown, so it has a view.
  if (const host::View* view = host::GetActiveView(&doc)) out["sceneCamera"] = LinkJson(view->GetSceneCamera());
  Json objects = Json::array();
  // Only top-level objects are walked here; ObjectJson descends into their children.
  for (const host::Object* o = doc.GetFirstObject(); o != nullptr; o = o->GetNext()) objects.push_back(ObjectJson(*o));
  out["objects"] = std::move(objects);
  Json materials = Json::array();
  for (host::Material* m = doc.GetFirstMaterial(); m != nullptr; m = m->GetNext()) materials.push_back(MaterialJson(*m));
  out["materials"] = std::move(materials);
  Json layers = Json::array();
  if (const host::LayerRoot* root = doc.GetLayerObjectRoot()) {
    for (const host::LayerObject* l = root->GetFirst(); l != nullptr; l = l->GetNext()) layers.push_back(LayerJson(*l));
  }
  out["layers"] = std::move(layers);
  out["undo"] = UndoJson(&doc);
  return out;
}

}  // namespace

bool WriteDocumentsJson(const std::string& path, std::string& error) {
  Json documents = Json::array();
  // Documents appear in the order GetDocuments answers them.
  for (host::Document* doc : host::GetDocuments()) documents.push_back(DocumentJson(*doc));
  const Json root{{"documents", std::move(documents)}};
  std::string text;
  try {
    // Indent of one space. The replace handler substitutes invalid UTF-8 in names instead of
    // throwing, and any other exception from dump is turned into error.
    text = root.dump(1, ' ', false, Json::error_handler_t::replace);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  // The path "-" writes to standard output with a trailing newline and a flush, so the text is not
  // left buffered behind later output.
  if (path == "-") {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return true;
  }
  // The file is truncated, so any earlier content is gone even if the new write fails.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text << '\n';
  out.close();
  // The stream is checked after close, so a failure to open, write or flush all land here; error
  // is touched only on failure.
  if (!out) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace standin
