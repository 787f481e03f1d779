/*
 * Turns Ogg Vorbis bytes into float frames through libvorbisfile, either all at once from memory
 * or block by block while a channel plays. Two sets of callbacks feed the decoder, one over a byte
 * range and one over the user's file procedures, and both decoding paths share the same step that
 * appends frames. The mixer sees either a decoded buffer or a live decoder through one pull
 * interface, where fewer frames than asked means the end until a rewind.
 */
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/bass/Decode.h"

namespace bass {

bool LooksLikeOgg(const uint8_t* data, size_t size) { return size >= 4 && std::memcmp(data, "OggS", 4) == 0; }

namespace {

// Reads from a byte range for the Ogg decoder.
struct MemoryFile {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

// Hands out whole items only and stops at the end of the range. pos never exceeds size, which
// MemSeek also keeps, so the subtraction can't wrap.
size_t MemRead(void* ptr, size_t size, size_t count, void* ds) {
  auto* f = static_cast<MemoryFile*>(ds);
  if (size == 0) return 0;
  size_t want = std::min(count, (f->size - f->pos) / size);
  std::memcpy(ptr, f->data + f->pos, want * size);
  f->pos += want * size;
  return want;
}

int MemSeek(void* ds, ogg_int64_t offset, int whence) {
  auto* f = static_cast<MemoryFile*>(ds);
  ogg_int64_t base = whence == SEEK_SET   ? 0
                     : whence == SEEK_CUR ? static_cast<ogg_int64_t>(f->pos)
                                          : static_cast<ogg_int64_t>(f->size);
  // Bounding the offset first keeps base + offset from overflowing. With size 100 and pos 40, a
  // relative offset of -50 passes here but gives target -10, which is refused below with pos left
  // at 40.
  if (offset > static_cast<ogg_int64_t>(f->size) || offset < -static_cast<ogg_int64_t>(f->size)) return -1;
  ogg_int64_t target = base + offset;
  if (target < 0 || target > static_cast<ogg_int64_t>(f->size)) return -1;
  f->pos = static_cast<size_t>(target);
  return 0;
}

long MemTell(void* ds) { return static_cast<long>(static_cast<MemoryFile*>(ds)->pos); }

// Reads through the user's file procedures, keeping the position the decoder asks for.
struct ProcFile {
  FileProcs procs;
  void* user;
  QWORD length;
  QWORD pos;
};

size_t ProcRead(void* ptr, size_t size, size_t count, void* ds) {
  auto* f = static_cast<ProcFile*>(ds);
  // A byte count that would overflow size_t reads nothing.
  if (size == 0 || count > std::numeric_limits<size_t>::max() / size) return 0;
  size_t total = size * count, done = 0;
  auto* dst = static_cast<uint8_t*>(ptr);
  while (done < total) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(total - done, 1u << 30));
    DWORD got = f->procs.read(dst + done, chunk, f->user);
    if (got == 0 || got == 0xFFFFFFFFu) break;
    // A procedure reporting more than it was asked for must not push done past total, or the next
    // chunk size would wrap.
    got = std::min(got, chunk);
    done += got;
    f->pos += got;
    // A short read is taken as the end of the data, so the procedure isn't called again for the
    // remainder.
    if (got < chunk) break;
  }
  // Counts whole items, while pos has moved by every byte read: 10 bytes for items of 4 return 2
  // and advance pos by 10.
  return done / size;
}

int ProcSeek(void* ds, ogg_int64_t offset, int whence) {
  auto* f = static_cast<ProcFile*>(ds);
  const auto len = static_cast<ogg_int64_t>(f->length);
  if (offset > len || offset < -len) return -1;
  ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<ogg_int64_t>(f->pos) : len;
  ogg_int64_t target = base + offset;
  if (target < 0 || target > len) return -1;
  // pos changes only once the user's seek has succeeded, so ProcTell keeps matching the real file
  // position after a failure.
  if (!f->procs.seek(static_cast<QWORD>(target), f->user)) return -1;
  f->pos = static_cast<QWORD>(target);
  return 0;
}

long ProcTell(void* ds) { return static_cast<long>(static_cast<ProcFile*>(ds)->pos); }

// Appends up to maxFrames decoded frames (mono or stereo as out.channels) to out.data;
// returns false on end of stream or a hard error.
bool DecodeSome(OggVorbis_File& vf, DWORD outChannels, std::vector<float>& dst, size_t maxFrames) {
  while (true) {
    float** pcm = nullptr;
    int link = 0;
    long n = ov_read_float(&vf, &pcm, static_cast<int>(std::min<size_t>(maxFrames, 4096)), &link);
    if (n == OV_HOLE) continue;  // a gap in the data; decoding goes on after it
    if (n <= 0) return false;
    // Asked again for every block, because a chained file may change its channel count from one
    // link to the next; the output layout stays outChannels whatever the link has.
    vorbis_info* info = ov_info(&vf, -1);
    const int channels = info ? info->channels : 0;
    if (channels <= 0) return false;
    for (long i = 0; i < n; ++i) {
      float l = pcm[0][i];
      float r = channels >= 2 ? pcm[1][i] : l;
      // NaN or infinity would spread through the mix and its volume arithmetic, so such values
      // become silence.
      if (!std::isfinite(l)) l = 0.0f;
      if (!std::isfinite(r)) r = 0.0f;
      if (outChannels == 1) {
        dst.push_back(l);
      } else {
        dst.push_back(l);
        dst.push_back(r);
      }
    }
    return true;
  }
}

// Takes the format from the first link, and refuses rates above kMaxRate. Sources with more than
// two channels are reported as stereo, matching the first two that DecodeSome keeps.
int OpenInfo(OggVorbis_File& vf, DWORD& rate, DWORD& channels) {
  vorbis_info* info = ov_info(&vf, 0);
  if (!info || info->channels <= 0 || info->rate <= 0 || info->rate > static_cast<long>(kMaxRate)) return ERROR_FORMAT;
  rate = static_cast<DWORD>(info->rate);
  channels = info->channels >= 2 ? 2 : 1;
  return ERROR_OK;
}

// Shares the decoded buffer and owns just its position, so several channels can play one sample
// independently. mPos never passes the frame count.
class PcmSource final : public FrameSource {
 public:
  explicit PcmSource(std::shared_ptr<const Pcm> pcm) : mPcm(std::move(pcm)) {}
  DWORD Rate() const override { return mPcm->rate; }
  size_t Pull(float* stereo, size_t frames) override {
    const size_t total = mPcm->Frames();
    size_t n = std::min(frames, total - mPos);
    // A sound of no whole frame has no buffer at all: it is silence that ends at once.
    if (n == 0) return 0;
    const float* src = mPcm->data.data();
    if (mPcm->channels == 1) {
      for (size_t i = 0; i < n; ++i) stereo[2 * i] = stereo[2 * i + 1] = src[mPos + i];
    } else {
      std::memcpy(stereo, src + 2 * mPos, n * 2 * sizeof(float));
    }
    mPos += n;
    return n;
  }
  bool Rewind() override {
    mPos = 0;
    return true;
  }

 private:
  std::shared_ptr<const Pcm> mPcm;
  size_t mPos = 0;
};

// The decoder keeps a pointer to mFile, so the object has to stay at one address once opened.
class OggStreamSource final : public FrameSource {
 public:
  OggStreamSource(const FileProcs& procs, void* user, QWORD length) : mFile{procs, user, length, 0} {}
  ~OggStreamSource() override {
    if (mOpen) ov_clear(&mVf);
  }

  int Open() {
    // With no close callback, ov_clear leaves the user's file open; closing it belongs to whoever
    // owns the procedures.
    ov_callbacks cb{ProcRead, ProcSeek, nullptr, ProcTell};
    if (ov_open_callbacks(&mFile, &mVf, nullptr, 0, cb) != 0) return ERROR_FILEFORM;
    // Set before the format check, so that the destructor also clears a decoder whose format is
    // refused.
    mOpen = true;
    return OpenInfo(mVf, mRate, mChannels);
  }

  DWORD Rate() const override { return mRate; }

  size_t Pull(float* stereo, size_t frames) override {
    size_t done = 0;
    while (done < frames) {
      if (mPending.size() == mPendingPos) {
        mPending.clear();
        mPendingPos = 0;
        // Asks for no more than is still missing, so a block is used up in the same call: for 1024
        // frames, a block of 576 is followed by a request for 448. mEnded keeps later pulls from
        // decoding again until Rewind.
        if (mEnded || !DecodeSome(mVf, 2, mPending, frames - done)) {
          mEnded = true;
          break;
        }
      }
      size_t n = std::min(frames - done, (mPending.size() - mPendingPos) / 2);
      std::memcpy(stereo + 2 * done, mPending.data() + mPendingPos, n * 2 * sizeof(float));
      mPendingPos += 2 * n;
      done += n;
    }
    return done;
  }

  bool Rewind() override {
    if (ov_pcm_seek(&mVf, 0) != 0) return false;
    // Frames decoded before the seek would otherwise be heard ahead of the beginning.
    mPending.clear();
    mPendingPos = 0;
    mEnded = false;
    return true;
  }

 private:
  ProcFile mFile;
  OggVorbis_File mVf{};
  bool mOpen = false;
  bool mEnded = false;
  DWORD mRate = 0;
  DWORD mChannels = 0;
  std::vector<float> mPending;
  size_t mPendingPos = 0;
};

}  // namespace

int DecodeOgg(const uint8_t* data, size_t size, Pcm& out) {
  out = Pcm{};
  if (!data || !LooksLikeOgg(data, size)) return ERROR_FILEFORM;
  MemoryFile file{data, size, 0};
  OggVorbis_File vf;
  ov_callbacks cb{MemRead, MemSeek, nullptr, MemTell};
  if (ov_open_callbacks(&file, &vf, nullptr, 0, cb) != 0) return ERROR_FILEFORM;
  DWORD rate = 0, channels = 0;
  int r = OpenInfo(vf, rate, channels);
  if (r == ERROR_OK) {
    out.rate = rate;
    out.channels = channels;
    // An error partway ends the loop like the end of the stream: the frames decoded so far are
    // kept and the result is still ERROR_OK.
    while (out.Frames() < kMaxSampleFrames && DecodeSome(vf, channels, out.data, kMaxSampleFrames - out.Frames())) {
    }
    out.data.resize(std::min(out.Frames(), kMaxSampleFrames) * channels);
    out.data.shrink_to_fit();
  }
  ov_clear(&vf);
  if (r != ERROR_OK) out = Pcm{};
  return r;
}

std::unique_ptr<FrameSource> MakePcmSource(std::shared_ptr<const Pcm> pcm) {
  return std::make_unique<PcmSource>(std::move(pcm));
}

std::unique_ptr<FrameSource> OpenFileStream(const FileProcs& procs, void* user, int& error) {
  const QWORD length = procs.length(user);
  uint8_t magic[12] = {};
  DWORD got = 0;
  if (procs.seek(0, user)) {
    got = procs.read(magic, sizeof magic, user);
    if (got == 0xFFFFFFFFu) got = 0;
  }
  if (LooksLikeOgg(magic, got)) {
    // Reading the magic moved the file, while the new source counts its position from 0.
    if (!procs.seek(0, user)) {
      error = ERROR_FILEOPEN;
      return nullptr;
    }
    auto src = std::make_unique<OggStreamSource>(procs, user, length);
    error = src->Open();
    if (error != ERROR_OK) return nullptr;
    return src;
  }
  if (LooksLikeWav(magic, got)) {
    // Wave data is small next to compressed music: read it whole, bounded by the length
    // the file reports.
    if (length > (QWORD{1} << 31) || !procs.seek(0, user)) {
      error = ERROR_FILEFORM;
      return nullptr;
    }
    // Grown with the bytes that arrive: a length the file only claims allocates nothing.
    std::vector<uint8_t> bytes;
    const size_t total = static_cast<size_t>(length);
    size_t done = 0;
    while (done < total) {
      DWORD chunk = static_cast<DWORD>(std::min<size_t>(total - done, 1u << 20));
      bytes.resize(done + chunk);
      DWORD n = procs.read(bytes.data() + done, chunk, user);
      if (n == 0 || n == 0xFFFFFFFFu) break;
      // Short reads don't end this loop, unlike in ProcRead; the next pass resumes at done and
      // overwrites the unfilled tail. A length of 2500000 is asked for as 1048576, 1048576 and
      // 402848 bytes when each read is full.
      done += std::min(n, chunk);
    }
    // Drops the part of the last chunk that no bytes arrived for, so the WAVE decoder sees just
    // what was read.
    bytes.resize(done);
    auto pcm = std::make_shared<Pcm>();
    error = DecodeWav(bytes.data(), bytes.size(), *pcm);
    if (error != ERROR_OK) return nullptr;
    return MakePcmSource(std::move(pcm));
  }
  error = ERROR_FILEFORM;
  return nullptr;
}

}  // namespace bass
