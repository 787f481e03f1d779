#include "platform/bass/Bass.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/bass/Decode.h"
#include "platform/bass/Mixer.h"

namespace bass {

namespace {

thread_local int t_error = ERROR_OK;
// Hold scopes open on this thread; while there are any, it has the mixer lock.
thread_local int t_holds = 0;

// The mixer lock for one call, unless the calling thread already has it in a Hold.
class CallLock {
 public:
  CallLock() : mTaken(t_holds == 0) {
    if (mTaken) Mixer::Lock().lock();
  }
  ~CallLock() {
    if (mTaken) Mixer::Lock().unlock();
  }
  CallLock(const CallLock&) = delete;
  CallLock& operator=(const CallLock&) = delete;

 private:
  const bool mTaken;
};

// Guarded by Mixer::Lock().
Mixer* g_mixer = nullptr;
bool g_null = false;  // the open device is the null device

// Set and read on the thread that calls Init and Free.
std::atomic<bool> g_forceNull{false};
SDL_AudioDeviceID g_sdlDevice = 0;

BOOL Fail(int code) {
  t_error = code;
  return 0;
}

BOOL Ok() {
  t_error = ERROR_OK;
  return 1;
}

void SDLCALL MixCallback(void*, Uint8* stream, int len) {
  std::lock_guard<std::mutex> mixing(Mixer::Lock());
  auto* out = reinterpret_cast<float*>(stream);
  const size_t frames = static_cast<size_t>(len) / (2 * sizeof(float));
  if (g_mixer) g_mixer->Render(out, frames);
  else std::fill(out, out + frames * 2, 0.0f);
}

bool OpenSdlDriver(DWORD rate) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(rate);
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = MixCallback;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts our float stereo to whatever the hardware takes.
  g_sdlDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (g_sdlDevice == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(g_sdlDevice, 0);
  return true;
}

// Without a usable sound card the silent driver stands in, so time still passes for
// channels, slides and notifications as it would with sound.
bool OpenSilentDriver(DWORD rate) {
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
  return OpenSdlDriver(rate);
}

bool OpenSdlDevice(DWORD rate) { return OpenSdlDriver(rate) || OpenSilentDriver(rate); }

void CloseSdlDevice() {
  if (g_sdlDevice == 0) return;
  // Not under the mixer lock: closing waits for the callback, which takes that lock.
  SDL_CloseAudioDevice(g_sdlDevice);
  g_sdlDevice = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// The default device's opening begun by OpenDeviceEarly. Only the first try runs there: the
// fall-back to the silent driver sets a hint, which SDL lets only one thread touch. The
// worker is a thread of SDL's, which frees what SDL kept for it (its error text) as it ends.
struct EarlyOpen {
  SDL_Thread* worker = nullptr;
  DWORD rate = 0;
  bool opened = false;  // written by the worker, read after it joined
  ~EarlyOpen() { Take(); }
  bool Running() const { return worker != nullptr; }
  // Whether the device of that rate is open; the worker is done afterwards.
  bool Take(DWORD wanted = 0) {
    if (worker == nullptr) return false;
    SDL_WaitThread(worker, nullptr);
    worker = nullptr;
    return opened && rate == wanted;
  }
  static int Run(void* self) {
    auto* early = static_cast<EarlyOpen*>(self);
    early->opened = OpenSdlDriver(early->rate);
    return 0;
  }
};

EarlyOpen& Early() {
  static EarlyOpen early;
  return early;
}

// The device of that rate, opened here or taken from OpenDeviceEarly.
bool OpenOrTakeSdlDevice(DWORD rate) {
  if (!Early().Running()) return OpenSdlDevice(rate);
  const bool tried = Early().rate == rate;
  if (Early().Take(rate)) return true;
  CloseSdlDevice();  // one of another rate
  // The default device of this rate failed there: it is not probed for again.
  return tried ? OpenSilentDriver(rate) : OpenSdlDevice(rate);
}

bool ValidVolume(float v) { return !std::isnan(v); }
float ClampVolume(float v) { return v < 0.0f ? 0.0f : v; }

}  // namespace

int ErrorGetCode() { return t_error; }

Hold::Hold() {
  if (t_holds++ == 0) Mixer::Lock().lock();
}

Hold::~Hold() {
  if (--t_holds == 0) Mixer::Lock().unlock();
}

void UseNullDevice(bool on) { g_forceNull = on; }

void OpenDeviceEarly(DWORD freq) {
  const DWORD rate = freq == 0 ? DEFAULT_FREQ : freq;
  if (g_forceNull || rate > kMaxRate || Early().Running() || g_sdlDevice != 0) return;
  {
    const CallLock lock;
    if (g_mixer) return;
  }
  Early().rate = rate;
  Early().opened = false;
  Early().worker = SDL_CreateThread(&EarlyOpen::Run, "sound device", &Early());
}

BOOL Init(int device, DWORD freq, DWORD, void*, const void*) {
  {
    const CallLock lock;
    if (g_mixer) return Fail(ERROR_ALREADY);
  }
  if (device < -1 || device > 1) return Fail(ERROR_DEVICE);
  const DWORD rate = freq == 0 ? DEFAULT_FREQ : freq;
  if (rate > kMaxRate) return Fail(ERROR_ILLPARAM);
  const bool useNull = g_forceNull || device == 0;
  if (useNull && Early().Running()) {
    // Closed before the mixer is there: nothing but NullRender may advance the null device.
    Early().Take();
    CloseSdlDevice();
  }
  auto* mixer = new Mixer(rate);
  {
    const CallLock lock;
    g_mixer = mixer;
    g_null = useNull;
  }
  if (!useNull && !OpenOrTakeSdlDevice(rate)) {
    const CallLock lock;
    delete g_mixer;
    g_mixer = nullptr;
    return Fail(ERROR_DRIVER);
  }
  return Ok();
}

BOOL Free() {
  // Closing the device waits for the mixer, which would wait for this thread's hold.
  if (t_holds > 0) return Fail(ERROR_ALREADY);
  {
    const CallLock lock;
    if (!g_mixer) return Fail(ERROR_INIT);
  }
  CloseSdlDevice();
  Mixer* mixer;
  {
    const CallLock lock;
    mixer = g_mixer;
    g_mixer = nullptr;
    g_null = false;
  }
  // Nothing can reach the mixer now: close the streams' files outside the lock.
  for (auto& [handle, ch] : mixer->channels) {
    if (ch->sample != 0) continue;
    ch->source.reset();
    if (ch->procs.close) ch->procs.close(ch->user);
  }
  delete mixer;
  return Ok();
}

BOOL SetConfig(DWORD option, DWORD value) {
  const CallLock lock;
  if (!g_mixer) return Fail(ERROR_INIT);
  g_mixer->config[option] = value;
  return Ok();
}

DWORD GetConfig(DWORD option) {
  const CallLock lock;
  if (!g_mixer) {
    Fail(ERROR_INIT);
    return 0xFFFFFFFFu;
  }
  auto it = g_mixer->config.find(option);
  if (it == g_mixer->config.end()) {
    Fail(ERROR_ILLPARAM);
    return 0xFFFFFFFFu;
  }
  Ok();
  return it->second;
}

BOOL Pause() {
  const CallLock lock;
  if (!g_mixer) return Fail(ERROR_INIT);
  g_mixer->paused = true;
  return Ok();
}

BOOL Start() {
  const CallLock lock;
  if (!g_mixer) return Fail(ERROR_INIT);
  g_mixer->paused = false;
  return Ok();
}

HSAMPLE SampleLoad(BOOL mem, const void* file, QWORD offset, DWORD length, DWORD max, DWORD) {
  {
    const CallLock lock;
    if (!g_mixer) return Fail(ERROR_INIT);
  }
  if (!mem) return Fail(ERROR_NOTAVAIL);
  if (!file || length == 0) return Fail(ERROR_FILEFORM);
  if (max == 0 || max > 65535) return Fail(ERROR_ILLPARAM);
  const auto* bytes = static_cast<const uint8_t*>(file) + offset;
  // Decoding needs no lock: the mixer never sees the sample until it is registered.
  auto pcm = std::make_shared<Pcm>();
  int r = ERROR_FILEFORM;
  if (LooksLikeWav(bytes, length)) r = DecodeWav(bytes, length, *pcm);
  else if (LooksLikeOgg(bytes, length)) r = DecodeOgg(bytes, length, *pcm);
  if (r != ERROR_OK) return Fail(r);

  const CallLock lock;
  if (!g_mixer) return Fail(ERROR_INIT);
  const HSAMPLE handle = g_mixer->NewHandle();
  Sample& s = g_mixer->samples[handle];
  s.pcm = std::move(pcm);
  s.max = max;
  Ok();
  return handle;
}

BOOL SampleFree(HSAMPLE sample) {
  const CallLock lock;
  if (!g_mixer) return Fail(ERROR_INIT);
  auto it = g_mixer->samples.find(sample);
  if (it == g_mixer->samples.end()) return Fail(ERROR_HANDLE);
  for (DWORD ch : it->second.channels) g_mixer->Erase(ch);
  g_mixer->samples.erase(it);
  return Ok();
}

HCHANNEL SampleGetChannel(HSAMPLE sample, BOOL onlynew) {
  const CallLock lock;
  if (!g_mixer) return Fail(ERROR_INIT);
  auto it = g_mixer->samples.find(sample);
  if (it == g_mixer->samples.end()) return Fail(ERROR_HANDLE);
  Sample& s = it->second;
  if (!onlynew) {
    for (DWORD h : s.channels) {
      Channel* ch = g_mixer->Find(h);
      if (ch && !ch->playing) {
        Ok();
        return h;
      }
    }
  }
  if (s.channels.size() >= s.max) return Fail(ERROR_NOCHAN);
  auto ch = std::make_unique<Channel>();
  ch->handle = g_mixer->NewHandle();
  ch->sample = sample;
  ch->source = MakePcmSource(s.pcm);
  ch->step = static_cast<double>(s.pcm->rate) / g_mixer->Rate();
  const DWORD handle = ch->handle;
  s.channels.push_back(handle);
  g_mixer->channels[handle] = std::move(ch);
  Ok();
  return handle;
}

HSTREAM StreamCreateFileUser(DWORD system, DWORD, const FileProcs* procs, void* user) {
  {
    const CallLock lock;
    if (!g_mixer) return Fail(ERROR_INIT);
  }
  if (system != STREAMFILE_NOBUFFER && system != STREAMFILE_BUFFER) return Fail(ERROR_NOTAVAIL);
  if (!procs || !procs->close || !procs->length || !procs->read || !procs->seek) return Fail(ERROR_ILLPARAM);
  // Opening reads the file on this thread; the mixer does not know the stream yet.
  int error = ERROR_OK;
  auto source = OpenFileStream(*procs, user, error);
  if (!source) return Fail(error);

  const CallLock lock;
  if (!g_mixer) return Fail(ERROR_INIT);
  auto ch = std::make_unique<Channel>();
  ch->handle = g_mixer->NewHandle();
  ch->step = static_cast<double>(source->Rate()) / g_mixer->Rate();
  ch->source = std::move(source);
  ch->procs = *procs;
  ch->user = user;
  const DWORD handle = ch->handle;
  g_mixer->channels[handle] = std::move(ch);
  Ok();
  return handle;
}

BOOL StreamFree(HSTREAM stream) {
  std::unique_ptr<Channel> ch;
  {
    const CallLock lock;
    if (!g_mixer) return Fail(ERROR_INIT);
    auto it = g_mixer->channels.find(stream);
    if (it == g_mixer->channels.end() || it->second->sample != 0) return Fail(ERROR_HANDLE);
    ch = std::move(it->second);
    g_mixer->Erase(stream);
  }
  // Out of the mixer's reach: the decoder and the file can go without the lock.
  ch->source.reset();
  ch->procs.close(ch->user);
  return Ok();
}

namespace {
// From the start; under the mixer lock.
BOOL RestartLocked(Channel& ch) {
  if (!ch.source->Rewind()) {
    ch.playing = false;
    return Fail(ERROR_NOTAVAIL);
  }
  ch.ResetReader();
  ch.ended = false;
  ch.playing = true;
  return Ok();
}
}  // namespace

BOOL ChannelPlay(DWORD handle, BOOL restart) {
  const CallLock lock;
  if (!g_mixer) return Fail(ERROR_INIT);
  Channel* ch = g_mixer->Find(handle);
  if (!ch) return Fail(ERROR_HANDLE);
  if (!restart && ch->playing) return Ok();
  if (restart || ch->ended) return RestartLocked(*ch);
  ch->playing = true;
  return Ok();
}

BOOL ChannelPlayAtVolume(DWORD handle, float volume) {
  const CallLock lock;
  if (!g_mixer) return Fail(ERROR_INIT);
  Channel* ch = g_mixer->Find(handle);
  if (!ch) return Fail(ERROR_HANDLE);
  if (ValidVolume(volume)) {
    ch->slide.active = false;
    ch->volume = ClampVolume(volume);
  }
  return RestartLocked(*ch);
}

BOOL ChannelStop(DWORD handle) {
  const CallLock lock;
  if (!g_mixer) return Fail(ERROR_INIT);
  Channel* ch = g_mixer->Find(handle);
  if (!ch) return Fail(ERROR_HANDLE);
  ch->playing = false;
  return Ok();
}

DWORD ChannelIsActive(DWORD handle) {
  const CallLock lock;
  if (!g_mixer) return Fail(ERROR_INIT);
  Channel* ch = g_mixer->Find(handle);
  if (!ch) return Fail(ERROR_HANDLE);
  Ok();
  if (!ch->playing) return ACTIVE_STOPPED;
  return g_mixer->paused ? ACTIVE_PAUSED : ACTIVE_PLAYING;
}

BOOL ChannelSetAttribute(DWORD handle, DWORD attrib, float value) {
  const CallLock lock;
  if (!g_mixer) return Fail(ERROR_INIT);
  Channel* ch = g_mixer->Find(handle);
  if (!ch) return Fail(ERROR_HANDLE);
  if (attrib != ATTRIB_VOL) return Fail(ERROR_ILLTYPE);
  if (!ValidVolume(value)) return Fail(ERROR_ILLPARAM);
  ch->slide.active = false;
  ch->volume = ClampVolume(value);
  return Ok();
}

BOOL ChannelGetAttribute(DWORD handle, DWORD attrib, float* value) {
  const CallLock lock;
  if (!g_mixer) return Fail(ERROR_INIT);
  Channel* ch = g_mixer->Find(handle);
  if (!ch) return Fail(ERROR_HANDLE);
  if (attrib != ATTRIB_VOL) return Fail(ERROR_ILLTYPE);
  if (!value) return Fail(ERROR_ILLPARAM);
  *value = ch->volume;
  return Ok();
}

BOOL ChannelSlideAttribute(DWORD handle, DWORD attrib, float value, DWORD time_ms) {
  const CallLock lock;
  if (!g_mixer) return Fail(ERROR_INIT);
  Channel* ch = g_mixer->Find(handle);
  if (!ch) return Fail(ERROR_HANDLE);
  if (attrib != ATTRIB_VOL) return Fail(ERROR_ILLTYPE);
  if (!ValidVolume(value)) return Fail(ERROR_ILLPARAM);
  Slide s;
  s.from = ch->volume;
  s.to = ClampVolume(value);
  s.total = static_cast<uint64_t>(time_ms) * g_mixer->Rate() / 1000;
  if (s.total == 0) {
    ch->slide.active = false;
    ch->volume = s.to;
    g_mixer->Fire(*ch, SYNC_SLIDE);
    return Ok();
  }
  s.active = true;
  ch->slide = s;  // the old slide, if any, ends here without its sync
  return Ok();
}

BOOL ChannelIsSliding(DWORD handle, DWORD attrib) {
  const CallLock lock;
  if (!g_mixer) return Fail(ERROR_INIT);
  Channel* ch = g_mixer->Find(handle);
  if (!ch) return Fail(ERROR_HANDLE);
  t_error = ERROR_OK;
  return (attrib == ATTRIB_VOL || attrib == 0) && ch->slide.active ? 1 : 0;
}

HSYNC ChannelSetSync(DWORD handle, DWORD type, QWORD, SyncProc proc, void* user) {
  const CallLock lock;
  if (!g_mixer) return Fail(ERROR_INIT);
  Channel* ch = g_mixer->Find(handle);
  if (!ch) return Fail(ERROR_HANDLE);
  const DWORD kind = type & ~(SYNC_MIXTIME | SYNC_ONETIME);
  if (kind != SYNC_END && kind != SYNC_SLIDE) return Fail(ERROR_ILLTYPE);
  if (!proc) return Fail(ERROR_ILLPARAM);
  SyncEntry s;
  s.id = g_mixer->NewHandle();
  s.type = kind;
  s.oneTime = (type & SYNC_ONETIME) != 0;
  s.proc = proc;
  s.user = user;
  ch->syncs.push_back(s);
  Ok();
  return s.id;
}

BOOL ChannelRemoveSync(DWORD handle, HSYNC sync) {
  const CallLock lock;
  if (!g_mixer) return Fail(ERROR_INIT);
  Channel* ch = g_mixer->Find(handle);
  if (!ch) return Fail(ERROR_HANDLE);
  auto it = std::find_if(ch->syncs.begin(), ch->syncs.end(), [&](const SyncEntry& s) { return s.id == sync; });
  if (it == ch->syncs.end()) return Fail(ERROR_HANDLE);
  ch->syncs.erase(it);  // a queued delivery of it is dropped too
  return Ok();
}

DWORD ProcessSyncs() {
  std::deque<QueuedSync> batch;
  {
    const CallLock lock;
    if (!g_mixer) return 0;
    batch.swap(g_mixer->queue);
  }
  DWORD ran = 0;
  for (const QueuedSync& q : batch) {
    {
      const CallLock lock;
      if (!g_mixer) break;
      Channel* ch = g_mixer->Find(q.channel);
      if (!ch) continue;
      auto it = std::find_if(ch->syncs.begin(), ch->syncs.end(), [&](const SyncEntry& s) { return s.id == q.id; });
      if (it == ch->syncs.end()) continue;
      if (it->oneTime) ch->syncs.erase(it);
    }
    q.proc(q.id, q.channel, q.data, q.user);
    ++ran;
  }
  return ran;
}

BOOL NullRender(DWORD frames, std::vector<float>* out) {
  const CallLock lock;
  if (!g_mixer) return Fail(ERROR_INIT);
  if (!g_null) return Fail(ERROR_NOTAVAIL);
  // Mixed in device-sized blocks, as the real device does.
  constexpr DWORD kBlock = 1024;
  float block[kBlock * 2];
  for (DWORD done = 0; done < frames;) {
    const DWORD n = std::min(kBlock, frames - done);
    g_mixer->Render(block, n);
    if (out) out->insert(out->end(), block, block + n * 2);
    done += n;
  }
  return Ok();
}

}  // namespace bass
