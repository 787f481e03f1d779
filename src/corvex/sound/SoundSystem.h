#pragma once

#include <string>
#include <vector>

#include "corvex/files/Stream.h"
#include "corvex/foundation/Singleton.h"
#include "corvex/resource/ResourceHandle.h"
#include "platform/bass/Bass.h"

class Sound;

// Told about sounds by whoever plays them.
class SoundListener {
 public:
  virtual ~SoundListener() = default;
  virtual void ReleaseSound(Sound* /*sound*/) {}
  virtual void OnSoundFinished(Sound* /*sound*/) {}
};

// One playable instance of a sound resource: one channel of the resource's sample. The
// creator owns it. A sound whose sample did not load has channel 0 and does nothing.
class Sound {
 public:
  Sound(const resource::ResourceHandle& resource, bass::HCHANNEL channel);
  virtual ~Sound();
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;

  // From the start, also while it plays.
  void Play();
  // Silences the channel at once; the next Play starts it from the beginning.
  void Stop();
  bool IsPlaying();
  // fade in seconds; 0 (or less) sets the volume at once.
  void SetVolume(float volume, float fade);
  // SetVolume (volume, 0) and Play in one call to the audio library.
  void PlayAtVolume(float volume);

  bass::HCHANNEL GetChannel() const { return mChannel; }
  const resource::ResourceHandle& GetResource() const { return mResource; }

 private:
  resource::ResourceHandle mResource;
  bass::HCHANNEL mChannel = 0;
};

// Sounds started in one burst (the hits of a splash): the audio library is locked once for
// them all instead of once a sound. Mixing waits while it lives, so it spans the burst only.
// Not copied, as its hold is not.
class SoundBurst {
  bass::Hold mHold;
};

// Sound effects and the one music stream. Music is read through the engine's streams, so
// it plays from loose files and packs alike; switching tracks fades the old one out over a
// second. The audio library's notifications arrive through ProcessCallbacks on the main
// thread, so the music state needs no lock.
class SoundSystem : public base::Singletone<SoundSystem>, public SoundListener {
 public:
  SoundSystem();
  ~SoundSystem() override;

  std::vector<base::SingletoneBase*> GetDependencies() override;

  // A new sound on the named sound resource (loaded on demand); the caller owns it.
  Sound* CreateSound(const std::string& name);

  void PlayMusic(const std::string& name);
  void PlayPlaylist(const std::vector<std::string>& names);
  void SwitchMusic(const std::string& name);
  std::string GetPendingMusic() const { return mPendingMusic; }
  const std::string& GetCurrentMusic() const { return mCurrentMusic; }
  bass::HSTREAM GetMusicStream() const { return mMusicStream; }

  void SetMusicVolume(float volume);
  void SetSoundVolume(float volume);
  float GetMusicVolume() const { return mMusicVolume; }
  float GetSoundVolume() const { return mSoundVolume; }

  void ReleaseSound(Sound* sound) override;

  // Whole output, for the application's deactivation and activation.
  void Pause();
  void Resume();

  // Lets the audio library begin finding and opening the sound device that the system opens
  // when it is made, while the caller goes on with its start (see bass::OpenDeviceEarly).
  static void OpenDeviceEarly();

  // Delivers the audio library's pending notifications (track ends, finished fades). The
  // main loop calls it once per pass; it does not create the system.
  static void ProcessCallbacks();

  // The music stream's file procedures; user is the music source.
  static void FileClose(void* user);
  static bass::QWORD FileLength(void* user);
  static bass::DWORD FileRead(void* buffer, bass::DWORD length, void* user);
  static bass::BOOL FileSeek(bass::QWORD offset, void* user);
  static void OnMusicSync(bass::HSYNC handle, bass::DWORD channel, bass::DWORD data, void* user);

 private:
  void StartMusic(const std::string& name);
  void StopMusicStream();
  void CancelFade();
  std::string NextInPlaylist(const std::string& name) const;

  std::vector<std::string> mPlaylist;
  std::string mCurrentMusic;
  std::string mPendingMusic;
  bass::HSTREAM mMusicStream = 0;
  base::Stream* mMusicSource = nullptr;  // owned
  float mMusicVolume = 1.0f;
  float mSoundVolume = 1.0f;
  std::vector<Sound*> mSounds;  // owned; CreateSound does not register what it makes
  // The fade-out in progress on the music stream (its slide notification), 0 when none.
  bass::HSYNC mFadeSync = 0;
  // The end notification that advances the playlist, 0 when none.
  bass::HSYNC mEndSync = 0;
};
