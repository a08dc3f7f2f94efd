#include "import_c4d_Light.h"

#include <cmath>

#include "import_XmlMap.h"
#include "import_XmlValue.h"
#include "import_c4d_Attrib.h"
#include "import_c4d_ElementScale.h"
#include "import_c4d_LightData.h"
#include "import_c4d_Loader.h"
#include "import_c4d_Progress.h"
#include "import_c4d_Settings.h"
#include "kelvo_symbols.h"
#include "velmar_Console.h"

namespace {

constexpr const char* kSeparatorLine = "-------------------------------------------------------\n";

host::DescID ParamId(host::Int32 id) { return host::DescID(host::DescLevel{id, 0, 0}); }

void SetParam(host::Object* light, host::Int32 id, const host::Value& value) {
  light->SetParameter(ParamId(id), value, host::DESCFLAGS_SET::NONE);
}

}  // namespace

cLight::cLight(cLoader* sceneLoader, cAttrib* sceneAttrib, cSettings* importSettings)
    : attrib(sceneAttrib), settings(importSettings), loader(sceneLoader) {
  const double scale = settings != nullptr ? settings->fileScale : 1.0;
  if (!map.Make(scale)) return;
  const host::FileName textureFolder = settings != nullptr ? settings->textureFolder : host::FileName();
  valueConverter.Make(map.get(), scale, textureFolder);
}

// The converter refers to the tables: it goes first.
cLight::~cLight() {
  valueConverter.Reset();
  map.Reset();
}

void cLight::UpdateTables() {
  if (map != nullptr) map->Rescale(settings->fileScale);
  if (valueConverter != nullptr) valueConverter->Update(settings->fileScale, settings->textureFolder);
}

host::Int32 cLight::CreateLights() {
  if (!settings->lights || loader->lightRead < 1) return 0;
  // Without its tables or converter the builder lacks a helper, as a member without its own does.
  if (map == nullptr || valueConverter == nullptr) return IDS_ERR_MEMORY;
  host::StatusSetText(host::GetResString(IDS_STATUS_LIGHTS));
  const host::String groupName = host::GetResString(IDS_NAME_LIGHTS);
  if (groupName.IsEmpty()) return IDS_ERR_MISSINGTEXT;
  host::Object* group = attrib->CreateNull(groupName, settings->importRoot);
  if (group == nullptr) return IDS_ERR_LIGHTSGROUP;
  // A protected group keeps every light of the earlier import as it is.
  if (attrib->HasUpdateTag(group)) return 0;
  // Without its sort tag the group's lights would lose their record order to the Sorter.
  if (const host::Int32 code = attrib->AddSortTag(group, /*value=*/true); code != 0) return code;

  const host::Int32 total = loader->lightRead;
  for (host::Int32 step = 0; step < total; ++step) {
    // From the last record to the first: with every light inserted as the first child, the lights
    // end up in record order.
    const host::Int32 index = total - 1 - step;
    if (index > 0) {
      // The records are long (their parameter block holds a name field of 2 KB) and walked from the
      // last to the first, which the processor does not foresee: the parts of the next one that its
      // light reads (its head, and its parameter block's counts with its number and group after
      // them) are asked for while this one is built. (Written out here: hints in a function of
      // their own would be removed with the call, as they change nothing.)
      const AcLight& next = loader->lights[index - 1];
      __builtin_prefetch(&next.elementIndex);
      __builtin_prefetch(&next.colour);
      __builtin_prefetch(&next.value2);
      __builtin_prefetch(&next.params.c4dCount);
      __builtin_prefetch(&next.instanceGroup);
    }
    const AcLight& record = loader->lights[index];
    if (record.instanceGroup == -1) {
      host::String name = record.name;
      if (record.number >= 0) name = name + settings->nameJoiner + host::String::FromInt(record.number);
      // The part's name replaces the light's; PlaceLight adds the number again.
      if (record.elementIndex >= 0 && record.elementIndex < loader->elementRead) {
        name = loader->elements[record.elementIndex].partName;
      }
      if (const host::Int32 code = CreateLight(group, index, -1, name, /*base=*/false); code != 0) return code;
      if (UserCancelled()) return IDS_CANCELLED;
    }
    ShowProgress(step, total);
  }
  host::StatusClear();
  return 0;
}

bool cLight::BuildsLightsOf(host::Int32 elementIndex) const {
  return settings->lights && elementIndex >= 0 && elementIndex < loader->elementRead &&
         loader->elements[elementIndex].hasLights;
}

host::Int32 cLight::CreateElementLights(host::Object* parent, host::Int32 elementIndex, bool base,
                                        const host::String& objectName) {
  if (!BuildsLightsOf(elementIndex)) return 0;
  if (map == nullptr || valueConverter == nullptr) return IDS_ERR_MEMORY;
  const host::String name = objectName + settings->nameJoiner + host::GetResString(IDS_NAME_LIGHT);
  // The element's lights from the last to the first, from the index: a walk over every light of the
  // file for each element with lights cost elements times lights.
  if (IndexElementLights()) {
    for (host::Int32 k = elementLightStart_[elementIndex]; k < elementLightStart_[elementIndex + 1]; ++k) {
      if (const host::Int32 code = CreateLight(parent, elementLights_[k], elementIndex, name, base); code != 0) {
        return code;
      }
    }
    return 0;
  }
  for (host::Int32 index = loader->lightRead - 1; index >= 0; --index) {
    if (loader->lights[index].elementIndex != elementIndex) continue;
    if (const host::Int32 code = CreateLight(parent, index, elementIndex, name, base); code != 0) return code;
  }
  return 0;
}

bool cLight::IndexElementLights() {
  const host::Int32 elements = loader->elementRead;
  const host::Int32 lights = loader->lightRead;
  if (elementLightStart_ != nullptr && indexedLights_ == loader->lights.get() && indexedLightCount_ == lights &&
      indexedElementCount_ == elements) {
    return true;
  }
  elementLightStart_.Reset();
  elementLights_.Reset();
  velmar_OwnedArray<host::Int32> next;
  if (!elementLightStart_.Allocate(static_cast<host::Int64>(elements) + 1) || !next.Allocate(elements) ||
      (lights > 0 && !elementLights_.Allocate(lights))) {
    elementLightStart_.Reset();
    elementLights_.Reset();
    return false;
  }
  const auto elementOf = [&](host::Int32 index) {
    const host::Int32 e = loader->lights[index].elementIndex;
    return e >= 0 && e < elements ? e : -1;
  };
  for (host::Int32 index = 0; index < lights; ++index) {
    if (const host::Int32 e = elementOf(index); e >= 0) elementLightStart_[e + 1] += 1;
  }
  for (host::Int32 e = 0; e < elements; ++e) {
    elementLightStart_[e + 1] += elementLightStart_[e];
    next[e] = elementLightStart_[e];
  }
  for (host::Int32 index = lights - 1; index >= 0; --index) {
    if (const host::Int32 e = elementOf(index); e >= 0) elementLights_[next[e]++] = index;
  }
  indexedLights_ = loader->lights.get();
  indexedLightCount_ = lights;
  indexedElementCount_ = elements;
  return true;
}

host::String cLight::FullName(host::Int32 index, const host::String& name) const {
  const AcLight& record = loader->lights[index];
  if (record.elementIndex >= 0 && record.number >= 0) {
    return name + settings->nameJoiner + host::String::FromInt(record.number);
  }
  return name;
}

host::Int32 cLight::CreateLight(host::Object* parent, host::Int32 index, host::Int32 elementIndex,
                                const host::String& name, bool base) {
  if (attrib->HasUpdateTag(parent)) return 0;
  // A light of its name that the user protected stands for this one: a second light of the name
  // is not built beside it. Outside an update there is none, and the name is not spelled out.
  if (settings->importMode == ImportMode::kUpdate &&
      attrib->TakeProtectedObject(host::Olight, FullName(index, name), parent) != nullptr) {
    return 0;
  }
  ConsolePrint("%s", kSeparatorLine);
  ConsolePrintString(host::String("Create Light: ") + name + "  Isbase: " + host::String::FromInt(base ? 1 : 0) +
                     "  Element index " + host::String::FromInt(index));

  const AcLight& record = loader->lights[index];
  if (record.params.c4dCount != 0) {
    host::Object* mappedLight = nullptr;
    {
      cLightData data(valueConverter.get(), attrib, &record.params, index);
      // Where the folder the options named could not be made, writing a texture (the light's
      // photometric file just now, or an earlier one) moved the folder: the light names the
      // files where they were written.
      valueConverter->Update(valueConverter->Scale(), settings->textureFolder);
      data.Build();
      mappedLight = data.TakeLightObject();
    }
    // A light the processing could not allocate (it said so on the console) is built plain.
    if (mappedLight != nullptr) return PlaceLight(mappedLight, index, /*mapped=*/true, parent, elementIndex, name, base);
  }
  host::Object* light = host::Object::Alloc(host::Olight);
  if (light == nullptr) return IDS_ERR_LIGHTOBJECT;
  return PlaceLight(light, index, /*mapped=*/false, parent, elementIndex, name, base);
}

host::Int32 cLight::PlaceLight(host::Object*& light, host::Int32 index, bool mapped, host::Object* parent,
                               host::Int32 elementIndex, const host::String& name, bool base) {
  const AcLight& record = loader->lights[index];
  // Until the light is inserted nothing else owns it: every early return frees it.
  auto fail = [&light](host::Int32 code) {
    host::Object::Free(light);
    return code;
  };

  host::Int32 type = record.hostType;
  if (mapped) {
    host::Value photometric;
    light->GetParameter(ParamId(host::LIGHT_PHOTOMETRIC_USE), photometric, host::DESCFLAGS_GET::NONE);
    const host::Int32 usePhotometric = photometric.GetType() == host::DA::INT32 ? photometric.GetInt32() : 0;
    host::Value typeValue;
    light->GetParameter(ParamId(host::LIGHT_TYPE), typeValue, host::DESCFLAGS_GET::NONE);
    if (typeValue.GetType() != host::DA::INT32) return fail(IDS_ERR_LIGHTTYPE);
    type = typeValue.GetInt32();
    if (usePhotometric != 0) {
      type = host::LIGHT_TYPE_PHOTOMETRIC;
      SetParam(light, host::LIGHT_TYPE, host::Value(type));
    }
  }

  host::Vector position = record.position;
  if (elementIndex < 0 && settings->moveToOrigin) {
    position.x -= loader->centre.x;
    position.y -= loader->centre.y;
    position.z -= loader->centre.z;
  }
  const host::Vector targetPosition = record.target;

  const host::String fullName = FullName(index, name);

  host::Object* targetNull = nullptr;
  if (type != host::LIGHT_TYPE_OMNI) {
    const double at[3] = {targetPosition.x, targetPosition.y, targetPosition.z};
    targetNull = attrib->CreateNullAt(fullName + settings->nameJoiner + host::GetResString(IDS_NAME_TARGET), parent, at);
    if (targetNull == nullptr) return fail(IDS_ERR_TARGETNULL);
    if (elementIndex >= 0) PlaceInElement(targetNull, elementIndex, base, targetPosition);
    if (const host::Int32 code = AssignLightLayer(targetNull, index); code != 0) return fail(code);
  }

  light->SetName(fullName);
  light->SetRelPos(position);
  if (elementIndex >= 0) PlaceInElement(light, elementIndex, base, position);
  if (!mapped) SetBasicParams(light, index);

  settings->document->InsertObject(light, parent, nullptr);
  host::EventAdd();
  host::Object* inserted = light;
  light = nullptr;  // the document owns it now

  if (const host::Int32 code = AssignLightLayer(inserted, index); code != 0) return code;
  if (type == host::LIGHT_TYPE_OMNI) return 0;
  host::Tag* tag = inserted->MakeTag(host::Ttargetexpression, nullptr);
  if (tag == nullptr) return IDS_ERR_TARGETTAG;
  tag->GetDataInstance()->SetLink(host::TARGETTAG_LINK, targetNull);
  return 0;
}

void cLight::PlaceInElement(host::Object* object, host::Int32 elementIndex, bool base, const host::Vector& point) const {
  if (elementIndex < 0 || elementIndex >= loader->elementRead) return;
  const AcElement& element = loader->elements[elementIndex];
  const double dx = point.x - element.position.x;
  const double dy = point.y - element.position.y;
  const double dz = point.z - element.position.z;
  const double c = std::cos(-element.angle);
  const double s = std::sin(-element.angle);
  const host::Vector f = ElementSpaceScale(element, /*mirror=*/base);
  object->SetRelPos(host::Vector{(c * dx - s * dz) * f.x, dy * f.y, (s * dx + c * dz) * f.z});
}

host::Int32 cLight::AssignLightLayer(host::Object* object, host::Int32 index) {
  const AcLight& record = loader->lights[index];
  if (!settings->groupByLayer || record.elementIndex < 0 || record.elementIndex >= loader->elementRead) return 0;
  const host::Int32 layerIndex = loader->elements[record.elementIndex].layerIndex;
  if (layerIndex < 0 || layerIndex >= loader->layerRead) return 0;
  const host::String& layerName = loader->layers[layerIndex].name;
  if (layerName.IsEmpty()) return 0;
  return attrib->AssignLayer(object, layerName);
}

void cLight::SetBasicParams(host::Object* light, host::Int32 index) const {
  const AcLight& record = loader->lights[index];
  SetParam(light, host::LIGHT_TYPE, host::Value(record.hostType));
  SetParam(light, host::LIGHT_COLOUR, host::Value(host::Vector{record.colour[0], record.colour[1], record.colour[2]}));
  SetParam(light, host::LIGHT_BRIGHTNESS, host::Value(record.brightness));
  SetParam(light, host::LIGHT_SHADOW_TYPE, host::Value(record.shadowType));
  if (record.hostType != host::LIGHT_TYPE_OMNI) {
    SetParam(light, host::LIGHT_USE_INNER, host::Value(host::Int32{1}));
    SetParam(light, host::LIGHT_INNER_ANGLE, host::Value(record.angle1));
    SetParam(light, host::LIGHT_ASPECT, host::Value(record.length1));
    SetParam(light, host::LIGHT_OUTER_ANGLE, host::Value(record.angle2));
    SetParam(light, host::LIGHT_USE_FALLOFF, host::Value(host::Int32{1}));
    SetParam(light, host::LIGHT_FALLOFF, host::Value(record.value2));
  } else {
    SetParam(light, host::LIGHT_USE_FALLOFF, host::Value(host::Int32{1}));
  }
  SetParam(light, host::LIGHT_INNER_DISTANCE, host::Value(record.length2));
  SetParam(light, host::LIGHT_OUTER_DISTANCE, host::Value(record.length3));
}
