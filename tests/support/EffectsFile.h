// Loads an in-memory effects file into the particle system, as the game loads its own.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "corvex/render/ParticleSystem.h"
#include "platform/magic/Magic.h"

namespace drawtest {

// Call it under ASSERT_NO_FATAL_FAILURE: a file that does not open stops the caller too.
inline void LoadEffects(std::string_view text) {
  magic::FileHandle file = magic::OpenFileInMemory(text.data(), text.size());
  ASSERT_GT(file, 0);
  render::ParticleSystem::Instance()->LoadFile(file, nullptr);
  magic::CloseFile(file);
}

}  // namespace drawtest
