/*
 * Checks the headless device that other tests can observe and steer: it logs calls as text,
 * returns scripted results in order, and fails calls picked by name. Install puts the object
 * behind Direct3DCreate9 until Uninstall.
 */
#include <gtest/gtest.h>

#include "platform/headless/RecordingDevice.h"

namespace {

using namespace d3d9;

TEST(RecordingDevice, LogsCallsAndPlaysScripts) {
  auto* d3d = new RecordingDirect3D();
  d3d->Install();
  Direct3D* created = Direct3DCreate9(D3D_SDK_VERSION);
  ASSERT_EQ(created, d3d);
  EXPECT_EQ(Direct3DCreate9(31), nullptr);  // another SDK version
  PresentParameters pp;
  pp.BackBufferWidth = 8;
  pp.BackBufferHeight = 8;
  // Each call takes the next result from its script; an exhausted script gives D3D_OK.
  d3d->cooperativeResults = {D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET};
  d3d->resetResults = {D3DERR_OUTOFVIDEOMEMORY};
  Device* device = nullptr;
  ASSERT_EQ(created->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0x44, &pp, &device), D3D_OK);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);  // script exhausted
  EXPECT_EQ(device->Reset(&pp), D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(device->Reset(&pp), D3D_OK);

  VertexBuffer* vb = nullptr;
  ASSERT_EQ(device->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0x42, D3DPOOL_DEFAULT, &vb), D3D_OK);
  void* data = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
  EXPECT_NE(vb->Lock(0, 0, &data, 0), D3D_OK);  // locked twice
  EXPECT_EQ(vb->Unlock(), D3D_OK);
  d3d->failingCalls.insert("SetRenderState");
  EXPECT_EQ(device->SetRenderState(D3DRS_ZENABLE, 0), D3DERR_INVALIDCALL);
  std::vector<std::string> locks = d3d->Calls("Lock vb#");
  // The refused second lock is logged as well, so there are two entries.
  ASSERT_EQ(locks.size(), 2u);
  // Offset, size and flags end the entry, 0x2000 being D3DLOCK_DISCARD. The text before them
  // carries the buffer's number.
  EXPECT_TRUE(locks[0].ends_with(" 0 0 0x2000")) << locks[0];
  // A call forced to fail still reaches the log.
  EXPECT_EQ(d3d->log.back(), "SetRenderState 7 0");
  vb->Release();
  device->Release();
  created->Release();
  EXPECT_EQ(d3d->liveObjects, 0);
  RecordingDirect3D::Uninstall();
  // Direct3DCreate9 handed out a reference of its own, released above, so the test's first one
  // still keeps the object alive for the checks.
  d3d->Release();
}

}  // namespace
