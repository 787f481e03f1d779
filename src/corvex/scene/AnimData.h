#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "corvex/resource/ResourceManager.h"
#include "corvex/scene/Envelope.h"

namespace base {
class Stream;
}

namespace render {
class Render;
}

namespace layer {
class Layer;
}

namespace lightwave {
struct Mesh;
}

namespace animation {

class AnimData;

// Motion channels of an object, in file order.
enum MotionChannel : int32_t {
  CHANNEL_X = 0,
  CHANNEL_Y,
  CHANNEL_Z,
  CHANNEL_H,
  CHANNEL_P,
  CHANNEL_B,
  CHANNEL_SX,
  CHANNEL_SY,
  CHANNEL_SZ,
  CHANNEL_DISSOLVE,
  CHANNEL_COUNT
};

// One animated object of an animation file.
struct AnimObject {
  AnimData* owner = nullptr;
  std::string name;
  std::string meshLibrary;  // "null" / "screen_res": none; else the library name without ".lib"
  std::string meshName;     // "null": none
  bool hasParent = false;
  int32_t parentIndex = -1;
  bool firstFlag = false;
  bool secondFlag = false;
  bool hasColour = false;
  std::unique_ptr<std::array<lightwave::Envelope, 4>> colour;  // red, green, blue, fourth
  std::array<lightwave::Envelope, CHANNEL_COUNT> motion;
  const lightwave::Mesh* mesh = nullptr;  // resolved at load, not drawn
};

// An animation file (".anim"): a time range and animated objects, some naming meshes of
// libraries beside the file. The resource name is the path from the data root.
class AnimData : public resource::TypedResource<AnimData> {
 public:
  AnimData() = default;
  ~AnimData() override;

  CXResultEnum DoLoad() override;
  CXResultEnum DoUnLoad() override;

  // The header, times and objects from a stream (no libraries). Counts larger than what
  // the stream holds fail with 1 before anything is sized by them; objects read stay until
  // unload.
  CXResultEnum Read(base::Stream* stream);

  void SetRender(render::Render* render) { mRender = render; }
  render::Render* GetRender() const { return mRender; }
  const std::string& GetHeader() const { return mHeader; }
  float GetStartTime() const { return mStartTime; }
  float GetEndTime() const { return mEndTime; }
  // Entries of objects a failed load did not reach are null.
  const std::vector<AnimObject*>& GetObjects() const { return mObjects; }
  const std::map<std::string, resource::ResourceHandle>& GetLibraries() const { return mLibraries; }

 private:
  CXResultEnum ResolveMeshes();
  void Free();

  render::Render* mRender = nullptr;
  std::string mHeader;
  float mStartTime = 0.0f;
  float mEndTime = 0.0f;
  std::vector<AnimObject*> mObjects;  // owned
  std::map<std::string, resource::ResourceHandle> mLibraries;
};

// Plays something at a time given by its owner.
class Anim {
 public:
  Anim() = default;
  Anim(const Anim&) = delete;
  Anim& operator=(const Anim&) = delete;
  virtual ~Anim() = default;
  virtual CXResultEnum Update(float time) = 0;
};

// Puts one object's channels on a layer: position, rotations (pitch about X, heading about
// Y, bank about Z), scale, opacity from dissolve and, with colour envelopes, the colour.
class LayerAnim : public Anim {
 public:
  LayerAnim(layer::Layer* layer, const AnimObject* object) : mLayer(layer), mObject(object) {}
  CXResultEnum Update(float time) override;

 private:
  layer::Layer* mLayer;       // not owned
  const AnimObject* mObject;  // not owned
};

}  // namespace animation
