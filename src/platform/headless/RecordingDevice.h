#pragma once

// Test double of the device layer: every call is logged as one line of text ("Name arg
// arg ..."; objects appear as kind#id), buffers and textures are plain memory, and the
// results of creation, cooperative-level tests, resets and presents can be scripted.

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/d3d9/D3D9.h"

namespace d3d9 {

class RecordingDirect3D : public Direct3D {
 public:
  RecordingDirect3D();

  HRESULT GetAdapterDisplayMode(uint32_t adapter, DisplayMode* mode) override;
  HRESULT GetDeviceCaps(uint32_t adapter, DeviceType type, Caps* caps) override;
  HRESULT CreateDevice(uint32_t adapter, DeviceType type, WindowHandle focusWindow, uint32_t behaviorFlags,
                       PresentParameters* params, Device** device) override;

  // Makes this object what Direct3DCreate9 hands out (each call adds a reference).
  void Install();
  static void Uninstall();

  // Every call of this object and of its devices, in order.
  std::vector<std::string> log;
  void Clear() { log.clear(); }
  // Lines starting with prefix.
  std::vector<std::string> Calls(const std::string& prefix) const;
  size_t Count(const std::string& prefix) const { return Calls(prefix).size(); }

  // Scripts. Empty queues answer D3D_OK.
  Caps caps;
  DisplayMode displayMode;
  HRESULT displayModeResult = D3D_OK;
  std::deque<HRESULT> createDeviceResults;
  std::deque<HRESULT> cooperativeResults;
  std::deque<HRESULT> resetResults;
  std::deque<HRESULT> presentResults;
  // Names of calls that fail with D3DERR_INVALIDCALL while listed ("SetRenderState", ...).
  std::set<std::string> failingCalls;

  // Last present parameters given to CreateDevice or Reset.
  PresentParameters lastParams;
  uint32_t lastBehaviorFlags = 0;
  // Shader constants as the device holds them (256 registers each).
  std::vector<float> vertexConstants;
  std::vector<float> pixelConstants;
  uint32_t nextId = 1;
  // Device objects alive (leak checks in tests).
  int liveObjects = 0;
  // The bytes of every live vertex and index buffer, by the name the log gives it ("vb#7").
  std::map<std::string, const std::vector<uint8_t>*> buffers;

  bool Fails(const char* call) const { return failingCalls.count(call) != 0; }
  void Log(const std::string& line) { log.push_back(line); }
};

}  // namespace d3d9
