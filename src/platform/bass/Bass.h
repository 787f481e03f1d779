#pragma once

// The audio library the engine plays its effects and music through: samples held in
// memory, channels playing them, music streams decoded while they play, attribute slides
// and notifications. Mixing runs on the audio device's own thread; notifications (syncs)
// are queued there and delivered only by ProcessSyncs, which the main loop calls once per
// pass, so no user callback but the stream file procedures ever runs on the mixer thread.
//
// Every handle is a non-zero 32-bit value; 0 is accepted by every call and does nothing
// (the call fails with ERROR_HANDLE). Failing calls return 0 / FALSE and set the calling
// thread's error code, read back with ErrorGetCode.

#include <cstdint>
#include <vector>

namespace bass {

using DWORD = uint32_t;
using QWORD = uint64_t;
using BOOL = int;
using HSAMPLE = DWORD;
using HCHANNEL = DWORD;
using HSTREAM = DWORD;
using HSYNC = DWORD;

// Error codes (ErrorGetCode).
constexpr int ERROR_OK = 0;
constexpr int ERROR_MEM = 1;
constexpr int ERROR_FILEOPEN = 2;
constexpr int ERROR_DRIVER = 3;
constexpr int ERROR_HANDLE = 5;
constexpr int ERROR_FORMAT = 6;
constexpr int ERROR_INIT = 8;
constexpr int ERROR_ALREADY = 14;
constexpr int ERROR_NOCHAN = 18;
constexpr int ERROR_ILLTYPE = 19;
constexpr int ERROR_ILLPARAM = 20;
constexpr int ERROR_DEVICE = 23;
constexpr int ERROR_NOTAVAIL = 37;
constexpr int ERROR_FILEFORM = 41;
constexpr int ERROR_UNKNOWN = -1;

// Channel states (ChannelIsActive).
constexpr DWORD ACTIVE_STOPPED = 0;
constexpr DWORD ACTIVE_PLAYING = 1;
constexpr DWORD ACTIVE_STALLED = 2;
constexpr DWORD ACTIVE_PAUSED = 3;

// Channel attributes.
constexpr DWORD ATTRIB_VOL = 2;

// Sync types and flags (ChannelSetSync).
constexpr DWORD SYNC_END = 2;
constexpr DWORD SYNC_SLIDE = 5;
constexpr DWORD SYNC_MIXTIME = 0x40000000;  // accepted; syncs are queued all the same
constexpr DWORD SYNC_ONETIME = 0x80000000;

// File systems of StreamCreateFileUser.
constexpr DWORD STREAMFILE_NOBUFFER = 0;
constexpr DWORD STREAMFILE_BUFFER = 1;

// Output rate used when Init is given 0.
constexpr DWORD DEFAULT_FREQ = 44100;

// The four procedures a user file stream is read through; each gets the stream's user
// value. read returns the bytes read (0 or 0xFFFFFFFF at the end or on error); seek goes
// to an offset from the start and returns TRUE on success. close is called once, when
// the stream is freed.
struct FileProcs {
  void (*close)(void* user);
  QWORD (*length)(void* user);
  DWORD (*read)(void* buffer, DWORD length, void* user);
  BOOL (*seek)(QWORD offset, void* user);
};

using SyncProc = void (*)(HSYNC handle, DWORD channel, DWORD data, void* user);

// Device. device -1 or 1: the default output; 0: the null device (no output, manual
// clock, see NullRender). freq: output rate (0 = DEFAULT_FREQ). window and clsid unused.
BOOL Init(int device, DWORD freq, DWORD flags, void* window, const void* clsid);
// Frees every sample and stream (their close procedures run) and closes the device.
BOOL Free();
BOOL SetConfig(DWORD option, DWORD value);
DWORD GetConfig(DWORD option);  // 0xFFFFFFFF when never set
int ErrorGetCode();
// Output pause and start: while paused nothing is mixed, time stands still and playing
// channels report ACTIVE_PAUSED.
BOOL Pause();
BOOL Start();

// Samples, loaded whole (RIFF/WAVE PCM or float, Ogg Vorbis). Only mem = TRUE (file
// points at length bytes in memory, from offset) is available. max: channels the sample
// may have at once (1..65535).
HSAMPLE SampleLoad(BOOL mem, const void* file, QWORD offset, DWORD length, DWORD max, DWORD flags);
// Frees the sample and every channel of it.
BOOL SampleFree(HSAMPLE sample);
// onlynew TRUE: always a new channel (fails with ERROR_NOCHAN past max); FALSE: an idle
// channel of the sample when there is one.
HCHANNEL SampleGetChannel(HSAMPLE sample, BOOL onlynew);

// A stream (Ogg Vorbis decoded while it plays; RIFF/WAVE read whole) read through procs.
HSTREAM StreamCreateFileUser(DWORD system, DWORD flags, const FileProcs* procs, void* user);
// Returns once the mixer can no longer touch the stream or call its procedures.
BOOL StreamFree(HSTREAM stream);

// Channels (sample channels and streams).
BOOL ChannelPlay(DWORD handle, BOOL restart);  // restart: from the beginning
// ChannelSetAttribute (handle, ATTRIB_VOL, volume) then ChannelPlay (handle, TRUE) under one
// lock: a volume it refuses is left as it was and the channel still starts; the result is
// the start's.
BOOL ChannelPlayAtVolume(DWORD handle, float volume);
BOOL ChannelStop(DWORD handle);
DWORD ChannelIsActive(DWORD handle);
// Sets an attribute at once, ending a slide of it (without its sync).
BOOL ChannelSetAttribute(DWORD handle, DWORD attrib, float value);
BOOL ChannelGetAttribute(DWORD handle, DWORD attrib, float* value);
// Linear slide from the current value over time_ms of output; replaces a running slide of
// the attribute without firing that slide's sync. Slides advance with the output whether
// the channel plays or not.
BOOL ChannelSlideAttribute(DWORD handle, DWORD attrib, float value, DWORD time_ms);
BOOL ChannelIsSliding(DWORD handle, DWORD attrib);
HSYNC ChannelSetSync(DWORD handle, DWORD type, QWORD param, SyncProc proc, void* user);
BOOL ChannelRemoveSync(DWORD handle, HSYNC sync);

// Runs the syncs that were queued before this call, on the calling thread, in the order
// they fired; a sync whose channel was freed or that was removed meanwhile is dropped.
// Returns how many ran. The main loop calls it once per pass.
DWORD ProcessSyncs();

// Keeps the library's lock on the calling thread while it lives (nested ones included), so
// that a run of calls (a burst of hit sounds) takes it once instead of once a call; calls
// within it work as ever. Mixing waits meanwhile, so it is kept short. Free fails within it
// (ERROR_ALREADY): closing the device waits for the mixer.
class Hold {
 public:
  Hold();
  ~Hold();
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
};

// Begins opening the default device, as the next Init (-1, freq) opens it, on a thread of
// its own; that Init takes what it opened, waiting for it if need be. Finding the device can
// take a tenth of a second (a sound server asked, a driver tried and given up) that the
// caller spends on other work meanwhile. Call it on the thread that calls Init, after SDL's
// video is up; it does nothing once a device is open or one is being opened.
void OpenDeviceEarly(DWORD freq);

// Test device: when on, every later Init opens the null device whatever device it names.
void UseNullDevice(bool on);
// Null device only: mixes frames of output (stereo float, interleaved), advancing every
// channel and slide by that much time; appends them to out when it is not null.
BOOL NullRender(DWORD frames, std::vector<float>* out);

}  // namespace bass
