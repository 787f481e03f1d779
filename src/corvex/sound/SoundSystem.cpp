#include "corvex/sound/SoundSystem.h"

#include <algorithm>
#include <memory>

#include "corvex/files/FileManager.h"
#include "corvex/foundation/StringUtils.h"
#include "corvex/resource/ResourceManager.h"
#include "corvex/sound/ResourceSound.h"

namespace {

const bass::FileProcs kMusicProcs = {SoundSystem::FileClose, SoundSystem::FileLength, SoundSystem::FileRead,
                                     SoundSystem::FileSeek};

constexpr bass::DWORD kFadeMs = 1000;

}  // namespace

// ---------------------------------------------------------------------------------------
// Sound

Sound::Sound(const resource::ResourceHandle& resource, bass::HCHANNEL channel)
    : mResource(resource), mChannel(channel) {}

Sound::~Sound() {
  Stop();
  mResource.Release();  // the last release frees the sample and its channels
}

void Sound::Play() { bass::ChannelPlay(mChannel, 1); }

void Sound::PlayAtVolume(float volume) { bass::ChannelPlayAtVolume(mChannel, volume); }

void Sound::Stop() { bass::ChannelStop(mChannel); }

bool Sound::IsPlaying() { return bass::ChannelIsActive(mChannel) == bass::ACTIVE_PLAYING; }

void Sound::SetVolume(float volume, float fade) {
  if (fade > 0.0f) {
    // Truncated to whole milliseconds; a fade too long for the library's counter is cut
    // to the longest it takes instead of overflowing the conversion.
    const double ms = static_cast<double>(fade) * 1000.0;
    const bass::DWORD time = ms >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<bass::DWORD>(ms);
    bass::ChannelSlideAttribute(mChannel, bass::ATTRIB_VOL, volume, time);
  } else {
    bass::ChannelSetAttribute(mChannel, bass::ATTRIB_VOL, volume);
  }
}

// ---------------------------------------------------------------------------------------
// SoundSystem

namespace {
constexpr bass::DWORD kRate = 44100;
}  // namespace

void SoundSystem::OpenDeviceEarly() { bass::OpenDeviceEarly(kRate); }

SoundSystem::SoundSystem() {
  bass::Init(-1, kRate, 0, nullptr, nullptr);
  bass::SetConfig(34, 4);
}

SoundSystem::~SoundSystem() {
  StopMusicStream();
  for (Sound* s : mSounds) delete s;
  mSounds.clear();
}

std::vector<base::SingletoneBase*> SoundSystem::GetDependencies() { return {resource::ResourceManager::Instance()}; }

Sound* SoundSystem::CreateSound(const std::string& name) {
  resource::ResourceHandle handle =
      resource::ResourceManager::Instance()->Get<resource::ResourceSound>(base::ToWideString(name));
  bass::HCHANNEL channel = 0;
  if (handle) {
    if (!handle->IsLoaded()) handle->Load();
    channel = bass::SampleGetChannel(handle.Get<resource::ResourceSound>()->GetSample(), 1);
  }
  return new Sound(handle, channel);
}

void SoundSystem::PlayMusic(const std::string& name) {
  mPlaylist.clear();
  // A track kept from the old playlist must not advance to its next entry at its end.
  if (mEndSync != 0) {
    bass::ChannelRemoveSync(mMusicStream, mEndSync);
    mEndSync = 0;
  }
  SwitchMusic(name);
}

void SoundSystem::PlayPlaylist(const std::vector<std::string>& names) {
  mPlaylist = names;
  if (mPlaylist.empty()) return;
  SwitchMusic(mPlaylist.front());
  if (mMusicStream != 0 && mCurrentMusic == mPlaylist.front()) {
    // The first entry was already playing, so the switch left it alone: it still has to
    // lead on to the rest of the new list.
    if (mEndSync == 0) mEndSync = bass::ChannelSetSync(mMusicStream, bass::SYNC_END, 0, OnMusicSync, nullptr);
    if (mFadeSync == 0) mPendingMusic = NextInPlaylist(mCurrentMusic);
  }
}

void SoundSystem::SwitchMusic(const std::string& name) {
  if (name != mCurrentMusic) {
    if (mMusicStream != 0) {
      if (bass::ChannelIsActive(mMusicStream) != bass::ACTIVE_STOPPED && !name.empty()) {
        // Fade out; the slide's end starts the pending track. A later request during the
        // fade only changes what comes next.
        bass::ChannelSlideAttribute(mMusicStream, bass::ATTRIB_VOL, 0.0f, kFadeMs);
        if (mFadeSync == 0)
          mFadeSync =
              bass::ChannelSetSync(mMusicStream, bass::SYNC_SLIDE | bass::SYNC_MIXTIME, 0, OnMusicSync, nullptr);
        mPendingMusic = name;
        return;
      }
      StopMusicStream();
    }
    if (name.empty()) {
      mCurrentMusic.clear();
      return;
    }
    StartMusic(name);
    return;
  }
  if (name.empty()) return;
  if (mMusicStream == 0) {
    // Nothing to restart (the file was missing or refused): try the start again.
    StartMusic(name);
    return;
  }
  // Back to the track that is fading out: it stays (and starts again if it ended).
  if (mFadeSync != 0) CancelFade();
  if (bass::ChannelIsActive(mMusicStream) == bass::ACTIVE_STOPPED) bass::ChannelPlay(mMusicStream, 1);
}

void SoundSystem::StartMusic(const std::string& name) {
  std::unique_ptr<file::FileInfo> info(file::FileManager::Instance()->GetFileInfo(base::ToWideString(name)));
  base::Stream* source = info ? info->OpenStream() : nullptr;
  if (!source) {
    // No stream is left, so no name may stay current: the next switch starts afresh.
    mCurrentMusic.clear();
    return;
  }
  mMusicSource = source;
  mMusicStream = bass::StreamCreateFileUser(bass::STREAMFILE_BUFFER, 0, &kMusicProcs, source);
  if (mMusicStream != 0) {
    bass::ChannelSetAttribute(mMusicStream, bass::ATTRIB_VOL, mMusicVolume);
  } else {
    // A refused file still becomes the current music, but without a stream nothing would
    // ever free its source.
    delete mMusicSource;
    mMusicSource = nullptr;
  }
  bass::ChannelPlay(mMusicStream, 1);
  if (!mPlaylist.empty()) {
    mEndSync = bass::ChannelSetSync(mMusicStream, bass::SYNC_END, 0, OnMusicSync, nullptr);
    mPendingMusic = NextInPlaylist(name);
  }
  mCurrentMusic = name;
}

void SoundSystem::StopMusicStream() {
  if (mMusicStream != 0) {
    bass::ChannelStop(mMusicStream);
    bass::StreamFree(mMusicStream);  // after this no library thread reads the source
    mMusicStream = 0;
  }
  delete mMusicSource;
  mMusicSource = nullptr;
  mFadeSync = 0;
  mEndSync = 0;
}

void SoundSystem::CancelFade() {
  bass::ChannelRemoveSync(mMusicStream, mFadeSync);
  mFadeSync = 0;
  bass::ChannelSetAttribute(mMusicStream, bass::ATTRIB_VOL, mMusicVolume);
  mPendingMusic = mPlaylist.empty() ? std::string() : NextInPlaylist(mCurrentMusic);
}

std::string SoundSystem::NextInPlaylist(const std::string& name) const {
  auto it = std::find(mPlaylist.begin(), mPlaylist.end(), name);
  if (it == mPlaylist.end() || it + 1 == mPlaylist.end()) return mPlaylist.front();
  return *(it + 1);
}

void SoundSystem::SetMusicVolume(float volume) {
  mMusicVolume = volume;
  // During a fade-out the volume waits for the next track: setting it here would end the
  // fade and with it the switch.
  if (mMusicStream != 0 && mFadeSync == 0) bass::ChannelSetAttribute(mMusicStream, bass::ATTRIB_VOL, volume);
}

void SoundSystem::SetSoundVolume(float volume) {
  mSoundVolume = volume;
  for (Sound* s : mSounds) bass::ChannelSetAttribute(s->GetChannel(), bass::ATTRIB_VOL, volume);
}

void SoundSystem::ReleaseSound(Sound* sound) {
  auto it = std::find(mSounds.begin(), mSounds.end(), sound);
  if (it == mSounds.end()) return;
  mSounds.erase(it);
  delete sound;
}

void SoundSystem::Pause() { bass::Pause(); }

void SoundSystem::Resume() { bass::Start(); }

void SoundSystem::ProcessCallbacks() { bass::ProcessSyncs(); }

void SoundSystem::FileClose(void*) {}

bass::QWORD SoundSystem::FileLength(void* user) { return static_cast<base::Stream*>(user)->GetSize(); }

bass::DWORD SoundSystem::FileRead(void* buffer, bass::DWORD length, void* user) {
  return static_cast<base::Stream*>(user)->Read(buffer, length);
}

bass::BOOL SoundSystem::FileSeek(bass::QWORD offset, void* user) {
  const int32_t to = static_cast<int32_t>(static_cast<uint32_t>(offset));
  const int32_t at = static_cast<base::Stream*>(user)->Seek(to, 0);
  return at >= 0 && static_cast<bass::QWORD>(at) == offset ? 1 : 0;
}

void SoundSystem::OnMusicSync(bass::HSYNC, bass::DWORD channel, bass::DWORD, void*) {
  SoundSystem* system = Instance();
  // Only a notification of the stream now playing may switch: one of a stream replaced
  // meanwhile would start a track a second time.
  if (channel == 0 || channel != system->mMusicStream) return;
  system->SwitchMusic("");
  system->SwitchMusic(system->GetPendingMusic());
}
