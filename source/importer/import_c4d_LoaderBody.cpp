// cLoader: the body of the scene file, section by section (the geometry sections are in
// import_c4d_LoaderGeometry.cpp). Every index that the file gives is checked where it is read,
// so later stages can follow it without a test of their own. A light's element and a camera's
// camera set are "none" when negative; the records hold -1 for every such value.
#include <algorithm>
#include <numeric>

#include "import_c4d_Loader.h"
#include "velmar_Console.h"

namespace {

constexpr double kDegree = 0.017453292519943295;
constexpr host::Int32 kOutOfMemory = static_cast<host::Int32>(host::FILEERROR::OUTOFMEMORY);
constexpr host::Int32 kNoIndex = -1;  // an index that names no record

// Calls Reset on each handle in turn through a fold expression.
template <typename... Handles>
void ResetAll(Handles&... handles) {
  (handles.Reset(), ...);
}

// File kind 0 gives host type 4, kind 2 gives 1, and every other kind gives 0.
host::Int32 HostLightType(host::Int32 kind) {
  if (kind == 0) return 4;
  if (kind == 2) return 1;
  return 0;
}

}  // namespace

// Sections run in file order and the first nonzero result ends the read; later sections check
// their indices against the counts the earlier ones read, so the order cannot change.
host::Int32 cLoader::ReadBody() {
  // A second read starts from nothing, so no counter can outgrow the arrays of the first.
  ResetAll(shaders, shaderInternals, shaderC4Ds, paramBlocks, blockMemory_, classes, stories, layers, elements, uvws,
           lights, lightMemory_, cameras, cameraSets, points, normals, polygons, textures, textureData);
  shaderRead = textureRead = internalRead = shaderC4DRead = classRead = storyRead = layerRead = elementRead = 0;
  pointRead = uvwStored = normalRead = polygonStored = fanTriangles = lightRead = cameraRead = cameraSetRead = 0;
  cornerTotal = uvwCapacity = polygonCapacity = 0;
  file->Seek(0);
  position = 0;
  // Any header failure here answers IDS_ERR_VERSIONUNKNOWN, whatever ReadHeader returned.
  if (ReadHeader() != 0) return IDS_ERR_VERSIONUNKNOWN;
  if (Failed()) return FileError();
  scale_ = settings.scale;
  textureScale_ = settings.textureScale;

  host::Int32 result = ReadBox();
  if (result != 0) return result;
  // These two values are read without a check of their own; a failure is caught by the Failed test
  // after them.
  ReadInt(extraValue);
  materialMode = MaterialMode::kNone;
  if (version >= SCENE_VERSION_220) ReadInt(materialMode);
  if (Failed()) return SectionEnd(FileError(), "Bounding box", 0);

  host::Int32 (cLoader::*const sections[])() = {
      &cLoader::ReadShaders, &cLoader::ReadTextures, &cLoader::ReadShaderInternals, &cLoader::ReadShaderC4Ds,
      &cLoader::ReadClasses, &cLoader::ReadStories,  &cLoader::ReadLayers,          &cLoader::ReadElements,
      &cLoader::ReadPoints,  &cLoader::ReadUvws,     &cLoader::ReadNormals,         &cLoader::ReadPolygons,
      &cLoader::ReadLights,  &cLoader::ReadCameraSets, &cLoader::ReadCameras};
  for (auto section : sections) {
    result = (this->*section)();
    if (result != 0) break;
  }
  // The helpers end with the large sections, also where the reading ended before them.
  readAhead_.reset();
  // A file error that no section turned into a result still reaches the caller.
  return result != 0 ? result : FileError();
}

// Six reals, the three of the minimum corner then the three of the maximum, each scaled by the
// import scale; a read failure surfaces through the file error that CheckProgress tests.
host::Int32 cLoader::ReadBox() {
  double b[6] = {};
  for (double& value : b) {
    ReadReal(value);
    value *= scale_;
  }
  boxMin = {b[0], b[1], b[2]};
  boxMax = {b[3], b[4], b[5]};
  // The middle without the sum: two corners near the largest real would add up to infinity.
  centre = {std::midpoint(b[0], b[3]), std::midpoint(b[1], b[4]), std::midpoint(b[2], b[5])};
  return SectionEnd(CheckProgress(), "Bounding box", 0);
}

// Fields are read without individual tests; the file's error is checked once per record, and the
// end line gets the index of the record where reading stopped.
host::Int32 cLoader::ReadShaders() {
  if (shaderCount > 0 && !shaders.Allocate(shaderCount)) return kOutOfMemory;
  for (host::Int32 i = 0; i < shaderCount; ++i) {
    AcShader& shader = shaders[i];
    ReadName(shader.name);
    ReadInt(shader.number);
    ReadInt(shader.kind);
    for (double& c : shader.colour) ReadReal(c);
    // Zeroed here, then raised once the polygons are counted per run.
    shader.polygonCount = 0;
    shader.cornerCount = 0;
    ++shaderRead;
    if (Failed()) return SectionEnd(FileError(), "Shader", i);
  }
  return SectionEnd(CheckProgress(), "Shader", shaderRead);
}

// textureData runs parallel to textures: image i belongs to texture i.
host::Int32 cLoader::ReadTextures() {
  if (textureCount > 0 && (!textures.Allocate(textureCount) || !textureData.Allocate(textureCount))) {
    return kOutOfMemory;
  }
  for (host::Int32 i = 0; i < textureCount; ++i) {
    AcTexture& texture = textures[i];
    // The name is read from a fixed field of 32 bytes; the path carries its own byte count.
    ReadText(texture.name, 32);
    ReadText(texture.path, -1);
    SplitFileName(host::FileName(texture.path), texture.fileName, texture.suffix);
    host::UInt32 byteSize = 0;
    file->ReadUInt32(&byteSize);
    texture.byteSize = byteSize;
    if (Failed()) return SectionEnd(FileError(), "Texture", i);
    // The image is allocated only when the file can still hold it.
    if (static_cast<host::Int64>(byteSize) > BytesLeft()) {
      Damaged(host::FILEERROR::READ, "image of %u bytes beyond the end of the file", static_cast<unsigned>(byteSize));
      return SectionEnd(FileError(), "Texture", i);
    }
    velmar_OwnedArray<unsigned char>& image = textureData[i];
    if (!image.Allocate(byteSize)) return kOutOfMemory;
    ++textureRead;
    if (file->ReadBytes(image.get(), byteSize) != static_cast<host::Int64>(byteSize)) {
      file->SetError(host::FILEERROR::READ);
      return SectionEnd(FileError(), "Texture", i);
    }
  }
  return SectionEnd(CheckProgress(), "Texture", textureRead);
}

// Each optional group is read only when its flag is set, so a false flag means its fields are
// absent from the file.
host::Int32 cLoader::ReadShaderInternals() {
  if (internalCount > 0 && !shaderInternals.Allocate(internalCount)) return kOutOfMemory;
  for (host::Int32 i = 0; i < internalCount; ++i) {
    AcShaderInternal& in = shaderInternals[i];
    file->ReadBool(&in.hasTexture);
    if (in.hasTexture) {
      ReadText(in.textureName, -1);
      ReadReal(in.textureRotation);
      // Degrees become radians with the sign turned, so a stored 90 becomes about -1.5708.
      in.textureRotation *= -kDegree;
      ReadReal(in.textureSizeX);
      ReadReal(in.textureSizeY);
      file->ReadBool(&in.textureAsBump);
      file->ReadBool(&in.textureAsAlpha);
      // The mirror flags exist only from 2.11.
      if (version >= SCENE_VERSION_211) {
        file->ReadBool(&in.mirrorX);
        file->ReadBool(&in.mirrorY);
      }
    }
    file->ReadBool(&in.hasSurface);
    if (in.hasSurface) {
      ReadReal(in.surface1);
      ReadReal(in.surface2);
      ReadReal(in.surface3);
      for (double& c : in.surfaceColourA) ReadReal(c);
      ReadReal(in.surface7);
      ReadReal(in.surface8);
      ReadReal(in.surface9);
      ReadReal(in.surface10);
      for (double& c : in.surfaceColourB) ReadReal(c);
    }
    ++internalRead;
    if (Failed()) return SectionEnd(FileError(), "Shader Internal", i);
  }
  return SectionEnd(CheckProgress(), "Shader Internal", internalRead);
}

host::Int32 cLoader::ReadShaderC4Ds() {
  // Files before 2.20 have no such section; no block is read and shaderC4DRead stays 0.
  if (version < SCENE_VERSION_220) return 0;
  // Each block belongs to the shader of its place, and the reading stops at the first without
  // one: room for more blocks than shaders is never used. (A block takes about two kilobytes in
  // memory and as little as four bytes in the file, so a count block that claims more would make
  // a small file ask for hundreds of times its size before it is refused.)
  const host::Int32 blocks = std::min(shaderC4DCount, shaderRead);
  if (blocks > 0 && (!paramBlocks.Allocate(blocks) || !shaderC4Ds.Allocate(blocks) || !blockMemory_.Allocate(blocks))) {
    return kOutOfMemory;
  }
  for (host::Int32 k = 0; k < shaderC4DCount; ++k) {
    if (k >= shaderRead) {
      Damaged(host::FILEERROR::WRONG_VALUE, "material block without its shader (%d shaders)",
              static_cast<int>(shaderRead));
      return SectionEnd(FileError(), "Shader C4D", k);
    }
    AcParamBlock& block = paramBlocks[k];
    const host::Int32 result = ReadParamBlock(block, blockMemory_[k]);
    ++shaderC4DRead;
    if (result != 0) return SectionEnd(result, "Shader C4D", k);
    // The block's shader name replaces the name read with the shader.
    shaders[k].name.CopyUtf8(block.shaderName, sizeof block.shaderName);
    block.headerNumber = headerNumber;
  }
  return SectionEnd(CheckProgress(), "Shader C4D", shaderC4DRead);
}

host::Int32 cLoader::ReadClasses() {
  if (classCount > 0 && !classes.Allocate(classCount)) return kOutOfMemory;
  for (host::Int32 i = 0; i < classCount; ++i) {
    AcClass& cls = classes[i];
    if (version >= SCENE_VERSION_212) {
      ReadInt(cls.kind);
    } else {
      // Before 2.12 no kind is stored; -1 matches none of the kinds ReadElements tests, so such
      // elements get neither flag.
      cls.kind = -1;
    }
    ReadName(cls.name);
    cls.polygonCount = 0;
    cls.cornerCount = 0;
    ++classRead;
    if (Failed()) return SectionEnd(FileError(), "Class", i);
  }
  return SectionEnd(CheckProgress(), "Class", classRead);
}

host::Int32 cLoader::ReadStories() {
  if (storyCount > 0 && !stories.Allocate(storyCount)) return kOutOfMemory;
  for (host::Int32 i = 0; i < storyCount; ++i) {
    AcStory& story = stories[i];
    ReadInt(story.number);
    ReadName(story.name);
    ReadReal(story.value1);
    ReadReal(story.value2);
    story.polygonCount = 0;
    story.cornerCount = 0;
    ++storyRead;
    if (Failed()) return SectionEnd(FileError(), "Story", i);
  }
  return SectionEnd(CheckProgress(), "Story", storyRead);
}

host::Int32 cLoader::ReadLayers() {
  if (layerCount > 0 && !layers.Allocate(layerCount)) return kOutOfMemory;
  for (host::Int32 i = 0; i < layerCount; ++i) {
    ReadName(layers[i].name);
    layers[i].polygonCount = 0;
    layers[i].cornerCount = 0;
    ++layerRead;
    if (Failed()) return SectionEnd(FileError(), "Layer", i);
  }
  return SectionEnd(CheckProgress(), "Layer", layerRead);
}

// All three indices are checked before anything else uses them, and only the first bad one is
// named; the class lookup further down relies on this check.
host::Int32 cLoader::ReadElements() {
  if (elementCount > 0 && !elements.Allocate(elementCount)) return kOutOfMemory;
  for (host::Int32 i = 0; i < elementCount; ++i) {
    AcElement& e = elements[i];
    ReadInt(e.layerIndex);
    ReadInt(e.classIndex);
    ReadInt(e.storyIndex);
    if (Failed()) return SectionEnd(FileError(), "Element", i);
    if (!InRange(e.layerIndex, layerRead)) {
      Damaged(host::FILEERROR::WRONG_VALUE, "layer index %d out of range (%d layers)", static_cast<int>(e.layerIndex),
              static_cast<int>(layerRead));
    } else if (!InRange(e.classIndex, classRead)) {
      Damaged(host::FILEERROR::WRONG_VALUE, "class index %d out of range (%d classes)", static_cast<int>(e.classIndex),
              static_cast<int>(classRead));
    } else if (!InRange(e.storyIndex, storyRead)) {
      Damaged(host::FILEERROR::WRONG_VALUE, "story index %d out of range (%d stories)", static_cast<int>(e.storyIndex),
              static_cast<int>(storyRead));
    }
    if (Failed()) return SectionEnd(FileError(), "Element", i);

    // From 2.50 every element stores its name here; for 2.11 up to 2.20 only a library part stores
    // it, later in its record.
    if (version >= SCENE_VERSION_250) ReadName(e.name);
    e.polygonCount = 0;
    e.cornerCount = 0;
    e.instanceGroup = -1;
    file->ReadBool(&e.isLibraryPart);
    if (e.isLibraryPart) {
      ReadName(e.partName);
      // The file stores the position as x, z, y.
      ReadReal(e.position.x);
      ReadReal(e.position.z);
      ReadReal(e.position.y);
      e.position.x *= scale_;
      e.position.y *= scale_;
      e.position.z *= scale_;
      ReadReal(e.angle);
      // Degrees become radians, as for every angle read in this file.
      e.angle *= kDegree;
      ReadReal(e.sizeX);
      ReadReal(e.sizeZ);
      e.sizeX *= scale_;
      e.sizeZ *= scale_;
      file->ReadBool(&e.mirrored);
      ReadReal(e.baseSizeX);
      ReadReal(e.baseSizeZ);
      e.baseSizeX *= scale_;
      e.baseSizeZ *= scale_;
      ReadReal(e.sizeY);
      ReadReal(e.baseSizeY);
      e.sizeY *= scale_;
      e.baseSizeY *= scale_;
      if (version >= SCENE_VERSION_211 && version <= SCENE_VERSION_220) ReadName(e.name);
      if (version >= SCENE_VERSION_220) {
        file->ReadBool(&e.libraryFlag);
      } else {
        // Before 2.20 the flag is not stored and every library part gets true.
        e.libraryFlag = true;
      }
      e.kindFlag = false;
      e.hasLights = false;
    } else {
      const host::Int32 kind = classes[e.classIndex].kind;
      // Kinds 4, 5 and 44 set kindFlag and kind 7 sets hasLights; a light record can also set
      // hasLights later.
      e.kindFlag = kind == 4 || kind == 5 || kind == 44;
      e.hasLights = kind == 7;
      e.libraryFlag = false;
    }
    ++elementRead;
    if (Failed()) return SectionEnd(FileError(), "Element", i);
  }
  return SectionEnd(CheckProgress(), "Element", elementRead);
}

host::Int32 cLoader::ReadLights() {
  readAhead_.reset();  // the large sections are done: the helpers end here
  if (lightCount > 0 && (!lights.Allocate(lightCount) || !lightMemory_.Allocate(lightCount))) return kOutOfMemory;
  const bool modern = version >= SCENE_VERSION_220;
  // A point index of an old-format light, checked against the points read.
  const auto pointAt = [this](const char* what, host::Vector& out) {
    host::Int32 index = 0;
    out = host::Vector{};
    if (!ReadInt(index) || Failed()) return;
    if (!InRange(index, pointRead)) {
      Damaged(host::FILEERROR::WRONG_VALUE, "%s point index %d out of range (%d points)", what, static_cast<int>(index),
              static_cast<int>(pointRead));
      return;
    }
    out = points[index];
  };
  for (host::Int32 i = 0; i < lightCount; ++i) {
    AcLight& light = lights[i];
    light.elementIndex = -1;
    light.number = -1;
    light.instanceGroup = -1;
    if (modern) {
      ReadInt(light.elementIndex);
      // Any negative index becomes -1, so -7 and -1 both mean no element.
      if (light.elementIndex < 0) light.elementIndex = kNoIndex;
      if (!Failed() && light.elementIndex != kNoIndex && !InRange(light.elementIndex, elementRead)) {
        Damaged(host::FILEERROR::WRONG_VALUE, "element index %d out of range (%d elements)",
                static_cast<int>(light.elementIndex), static_cast<int>(elementRead));
      }
      // A failed record is counted before returning, as at the two other early returns below.
      if (Failed()) {
        ++lightRead;
        return SectionEnd(FileError(), "Light", i);
      }
    }
    host::Int32 kind = 0;
    ReadInt(kind);
    light.hostType = HostLightType(kind);
    ReadName(light.name);
    if (modern) {
      ReadInt(light.number);
      for (double& c : light.colour) ReadReal(c);
      ReadReal3(light.position, scale_);
      ReadReal3(light.target, scale_);
    } else {
      // Two int32 fields of an old record are read and dropped.
      host::Int32 skipped = 0;
      ReadInt(skipped);
      ReadInt(skipped);
      pointAt("position", light.position);
      host::Vector colour;
      pointAt("colour", colour);
      // The colour point was scaled with the points; the light takes its stored value, the scale
      // divided out again (a product with its reciprocal leaves white a hair below 1 at most scales).
      if (scale_ != 0.0) {
        light.colour[0] = colour.x / scale_;
        light.colour[1] = colour.y / scale_;
        light.colour[2] = colour.z / scale_;
      }
    }
    // All reals are read in stored order first; lengths are scaled and angles turned into radians
    // afterwards.
    ReadInt(light.shadowType);
    ReadReal(light.brightness);
    ReadReal(light.length1);
    ReadReal(light.angle1);
    ReadReal(light.angle2);
    ReadReal(light.value1);
    ReadReal(light.length2);
    ReadReal(light.length3);
    ReadReal(light.value2);
    light.length1 *= scale_;
    light.length2 *= scale_;
    light.length3 *= scale_;
    light.angle1 *= kDegree;
    light.angle2 *= kDegree;
    if (Failed()) {
      ++lightRead;
      return SectionEnd(FileError(), "Light", i);
    }
    // A modern light's block points into lightMemory_[i], which must stay alive as long as
    // lights[i]; an old light stores its target point index last instead.
    if (modern) {
      const host::Int32 result = ReadParamBlock(light.params, lightMemory_[i]);
      if (result != 0) {
        ++lightRead;
        return SectionEnd(result, "Light", i);
      }
    } else {
      pointAt("target", light.target);
    }
    ++lightRead;
    if (Failed()) return SectionEnd(FileError(), "Light", i);
    // Only a fully read light marks its element; the index was checked against elementRead when it
    // was read.
    if (light.elementIndex >= 0) elements[light.elementIndex].hasLights = true;
  }
  return SectionEnd(CheckProgress(), "Light", lightRead);
}

host::Int32 cLoader::ReadCameraSets() {
  // Camera sets exist only from 2.20; older files leave cameraSetRead at 0.
  if (version < SCENE_VERSION_220) return 0;
  if (cameraSetCount > 0 && !cameraSets.Allocate(cameraSetCount)) return kOutOfMemory;
  for (host::Int32 i = 0; i < cameraSetCount; ++i) {
    ReadName(cameraSets[i]);
    ++cameraSetRead;
    if (Failed()) return SectionEnd(FileError(), "CameraSet", i);
  }
  return SectionEnd(CheckProgress(), "CameraSet", cameraSetRead);
}

host::Int32 cLoader::ReadCameras() {
  if (cameraCount > 0 && !cameras.Allocate(cameraCount)) return kOutOfMemory;
  const bool modern = version >= SCENE_VERSION_220;
  for (host::Int32 i = 0; i < cameraCount; ++i) {
    AcCamera& camera = cameras[i];
    camera.number = -1;
    camera.cameraSet = -1;
    camera.roll = 0.0;
    ReadName(camera.name);
    if (modern) {
      ReadInt(camera.number);
      ReadName(camera.extraName);
      ReadReal3(camera.position, scale_);
      ReadReal3(camera.target, scale_);
    } else {
      // An old camera stores point indices; only when both are in range are the points copied,
      // already scaled with the points.
      host::Int32 positionIndex = 0;
      host::Int32 targetIndex = 0;
      ReadInt(positionIndex);
      ReadInt(targetIndex);
      if (!Failed()) {
        if (!InRange(positionIndex, pointRead)) {
          Damaged(host::FILEERROR::WRONG_VALUE, "position point index %d out of range (%d points)",
                  static_cast<int>(positionIndex), static_cast<int>(pointRead));
        } else if (!InRange(targetIndex, pointRead)) {
          Damaged(host::FILEERROR::WRONG_VALUE, "target point index %d out of range (%d points)",
                  static_cast<int>(targetIndex), static_cast<int>(pointRead));
        } else {
          camera.position = points[positionIndex];
          camera.target = points[targetIndex];
        }
      }
    }
    ReadReal(camera.viewAngle);
    // Every camera angle, and the roll below, is turned into radians.
    camera.viewAngle *= kDegree;
    if (modern) {
      ReadReal(camera.roll);
      camera.roll *= kDegree;
      ReadInt(camera.cameraSet);
      // As for lights, any negative set becomes -1, and only a set that is present is checked
      // against cameraSetRead.
      if (camera.cameraSet < 0) camera.cameraSet = kNoIndex;
      if (!Failed() && camera.cameraSet != kNoIndex && !InRange(camera.cameraSet, cameraSetRead)) {
        Damaged(host::FILEERROR::WRONG_VALUE, "camera set %d out of range (%d camera sets)",
                static_cast<int>(camera.cameraSet), static_cast<int>(cameraSetRead));
      }
    }
    ++cameraRead;
    if (Failed()) return SectionEnd(FileError(), "Camera", i);
  }
  return SectionEnd(CheckProgress(), "Camera", cameraRead);
}
