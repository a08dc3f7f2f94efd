// cLight: the lights of the scene file, under their group null or inside the object of their
// library-part element. It owns the mapping tables and the value
// converter of the import, one of each for all lights, built when it is constructed: with the
// scale and texture folder that the settings hold at that moment, which is before the options
// dialog (so 1.0 and "tex").
#pragma once
#include "host/host.h"
#include "velmar_Owned.h"

class cAttrib;
class cLoader;
class cSettings;
class cXmlMap;
class cXmlValue;

class cLight {
 public:
  // Builds the mapping tables (which print their banner) and the converter; when either cannot be
  // allocated it stays empty and CreateLights answers IDS_ERR_MEMORY. Entries that the tables fail
  // to file are left out after their console line; the import goes on without them.
  cLight(cLoader* sceneLoader, cAttrib* sceneAttrib, cSettings* importSettings);
  ~cLight();
  cLight(const cLight&) = delete;
  cLight& operator=(const cLight&) = delete;

  // Hands the tables and the converter the settings' final scale and texture folder; the driver
  // calls it once those are known (after the scene service is prepared), before any light is built.
  void UpdateTables();
  // The lights of no instance group; 0 or a result code (IDS_ERR_MEMORY without tables or converter).
  host::Int32 CreateLights();
  // Whether the element has lights that the import builds: it has lights and the lights option
  // is on (the option decides on the lights of library parts too, whether built as copies, as
  // instances' sources or as single objects).
  bool BuildsLightsOf(host::Int32 elementIndex) const;
  // The lights of one library-part element inside the object built for it; 0 or a result code.
  host::Int32 CreateElementLights(host::Object* parent, host::Int32 elementIndex, bool base,
                                  const host::String& objectName);

  // Steps of the two above. index is the light record's; elementIndex is -1 for a light built
  // under the lights group. Each answers 0 or a result code.
  host::Int32 CreateLight(host::Object* parent, host::Int32 index, host::Int32 elementIndex, const host::String& name,
                          bool base);
  // Names, places, aims, inserts and layers a light; a light that ends in a failure before it is
  // inserted is freed here (light is then nullptr).
  host::Int32 PlaceLight(host::Object*& light, host::Int32 index, bool mapped, host::Object* parent,
                         host::Int32 elementIndex, const host::String& name, bool base);
  // The name a light gets: name, and the record's number after it for a light of an element.
  host::String FullName(host::Int32 index, const host::String& name) const;
  // Takes point from the world into element elementIndex's own frame and puts object there.
  void PlaceInElement(host::Object* object, host::Int32 elementIndex, bool base, const host::Vector& point) const;
  host::Int32 AssignLightLayer(host::Object* object, host::Int32 index);
  void SetBasicParams(host::Object* light, host::Int32 index) const;

  cAttrib* attrib;
  cSettings* settings;
  cLoader* loader;
  velmar_Owned<cXmlMap> map;
  velmar_Owned<cXmlValue> valueConverter;

 private:
  // The lights of each element, made once for the loader's records; false when it cannot be
  // allocated (the lights are then found by a walk over all of them).
  bool IndexElementLights();

  velmar_OwnedArray<host::Int32> elementLightStart_;  // per element, its first entry; one more for the end
  velmar_OwnedArray<host::Int32> elementLights_;      // light indices by element, each from the last to the first
  const void* indexedLights_ = nullptr;                // the records the index was made for
  host::Int32 indexedLightCount_ = 0;
  host::Int32 indexedElementCount_ = 0;
};
