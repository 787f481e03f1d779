/*
 * Finds a sound file by the resource's name, reads it whole into memory and hands the bytes to the
 * audio library as one sample, which unloading frees again. Each failing step returns CX_FAIL at
 * once, and the sample handle is touched only by the last step.
 */
#include "corvex/sound/ResourceSound.h"

#include <memory>
#include <string>

#include "corvex/files/FileManager.h"
#include "corvex/files/Stream.h"
#include "corvex/foundation/Log.h"

namespace resource {

CXResultEnum ResourceSound::DoLoad() {
  static const std::u16string kExtensions[] = {u"", u".ogg", u".wav"};
  std::unique_ptr<file::FileInfo> info(file::FileManager::Instance()->GetFileInfo(mName, kExtensions, 3));
  if (!info) return CX_FAIL;
  std::unique_ptr<base::Stream> stream(info->OpenStream());
  if (!stream) {
    CX_LOG_BLOCK(u"Sound '%s': the file was found but cannot be opened.\n") << mName;
    return CX_FAIL;
  }
  uint32_t size = 0;
  if (!base::GetReadableSize(stream.get(), &size)) {
    CX_LOG_BLOCK(u"Sound '%s': the file is too large.\n") << mName;
    return CX_FAIL;
  }
  // Read in steps: a size a damaged pack only claims never allocates more than the file
  // delivers.
  std::string buffer;
  if (base::ReadBytes(stream.get(), size, buffer) != CX_OK) {
    CX_LOG_BLOCK(u"Sound '%s': read %u of %u bytes.\n") << mName << static_cast<uint32_t>(buffer.size()) << size;
    return CX_FAIL;
  }
  // The encoded bytes live in a local buffer that dies on return, so the sample must not depend on
  // them afterwards. A refusal leaves mSample at 0, the not loaded value.
  mSample = bass::SampleLoad(1, buffer.data(), 0, size, 65535, 0);
  if (mSample == 0) {
    CX_LOG_BLOCK(u"Sound '%s': the audio library refused the sample (error %d).\n") << mName << bass::ErrorGetCode();
    return CX_FAIL;
  }
  return CX_OK;
}

CXResultEnum ResourceSound::DoUnLoad() {
  bass::SampleFree(mSample);
  mSample = 0;
  return CX_OK;
}

}  // namespace resource
