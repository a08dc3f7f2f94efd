// Materials with their channels, and the shaders that materials own.
// A material belongs to the document's material list once inserted; shaders belong to the material
// or shader they are inserted under.
#pragma once
#include <array>

#include "host/document.h"

namespace host {

constexpr Int32 Mmaterial = 5703;
constexpr Int32 Xbitmap = 5833;      // an image file (BITMAPSHADER_FILENAME)
constexpr Int32 Xwrapper = 1011128;  // a shader that wraps another one (the bump channel uses it)

constexpr Int32 BITMAPSHADER_FILENAME = 1000;  // file name of the image

// Channel ids of a material.
constexpr Int32 CHANNEL_COLOR = 0;
constexpr Int32 CHANNEL_LUMINANCE = 1;
constexpr Int32 CHANNEL_TRANSPARENCY = 2;
constexpr Int32 CHANNEL_BUMP = 6;
constexpr Int32 CHANNEL_ALPHA = 7;
constexpr Int32 CHANNEL_COUNT = 14;  // ids run from 0 to CHANNEL_COUNT - 1

// Entries of a channel's container.
constexpr Int32 CHANNEL_COLOR_VALUE = 1000;     // vector
constexpr Int32 CHANNEL_TEXTURE_NAME = 1002;    // string: the image's file name
constexpr Int32 CHANNEL_TEXTURE_FOLDER = 1017;  // file name: where the image is looked for

class BaseShader;

// Shaders inserted under a material or a shader, in order; the owner frees them.
class ShaderList {
 public:
  ShaderList() = default;
  ShaderList(const ShaderList&) = delete;
  ShaderList& operator=(const ShaderList&) = delete;
  ~ShaderList();
  BaseShader* GetFirst() const { return first_; }

 private:
  friend class BaseShader;
  friend class Material;
  BaseShader* first_ = nullptr;
};

class BaseShader : public Node {
 public:
  // A shader of a known type (Xbitmap, Xwrapper); nullptr otherwise or when memory fails.
  static BaseShader* Alloc(Int32 type);
  // Takes the shader out of its owner first, then frees it with the shaders under it.
  static void Free(BaseShader*& shader);

  Int32 GetType() const override { return type_; }
  const String& GetName() const { return name_; }
  void SetName(const String& name) { name_ = name; }

  BaseShader* GetNext() const { return next_; }
  BaseShader* GetPred() const { return prev_; }
  BaseShader* GetDown() const { return children_.GetFirst(); }
  // After pred when it is under this shader, else first. Inserting a shader under itself or under
  // one of its own shaders does nothing.
  void InsertShader(BaseShader* shader, BaseShader* pred = nullptr);
  void Remove();  // the caller owns it afterwards

  ~BaseShader() override;

 private:
  explicit BaseShader(Int32 type) : type_(type) {}
  friend class Material;
  friend class ShaderList;
  static void Link(ShaderList& list, BaseShader* shader, BaseShader* pred);
  bool Contains(const BaseShader* other) const;

  Int32 type_;
  String name_;
  ShaderList* list_ = nullptr;
  BaseShader* next_ = nullptr;
  BaseShader* prev_ = nullptr;
  ShaderList children_;
};

// One channel of a material: a container read with GetData and written back with SetData.
class MaterialChannel {
 public:
  Container GetData() const { return data_; }
  void SetData(const Container& data) { data_ = data; }

 private:
  Container data_;
};

class Material : public Node {
 public:
  // A material of a known type (Mmaterial); nullptr otherwise or when memory fails.
  static Material* Alloc(Int32 type = Mmaterial);
  // Takes the material out of its document first, then frees it with its shaders.
  static void Free(Material*& material);

  Int32 GetType() const override { return type_; }
  const String& GetName() const { return name_; }
  void SetName(const String& name) { name_ = name; }

  Material* GetNext() const { return next_; }
  Material* GetPred() const { return prev_; }
  Document* GetDocument() const { return list_ != nullptr ? list_->owner_ : nullptr; }
  void Remove();  // out of its document; the caller owns it afterwards

  // A copy of the material with its channels, data and shaders, in no document; links of the
  // material and its shaders to its own shaders lead to the copied shaders. nullptr when memory fails.
  Material* GetClone() const;

  // The channel by id (CHANNEL_...); nullptr for an unknown id.
  MaterialChannel* GetChannel(Int32 id);

  BaseShader* GetFirstShader() const { return shaders_.GetFirst(); }
  // After pred when it is under this material, else first.
  void InsertShader(BaseShader* shader, BaseShader* pred = nullptr);

  // Asks the host to rebuild the preview and the render data; counted for tests.
  void Update(bool preview, bool rendering);
  Int32 GetUpdateCount() const { return updates_; }

  ~Material() override = default;

 private:
  explicit Material(Int32 type) : type_(type) {}
  friend class MaterialList;
  Int32 type_;
  String name_;
  MaterialList* list_ = nullptr;
  Material* next_ = nullptr;
  Material* prev_ = nullptr;
  std::array<MaterialChannel, CHANNEL_COUNT> channels_;
  ShaderList shaders_;
  Int32 updates_ = 0;
};

}  // namespace host
