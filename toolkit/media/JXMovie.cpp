// WebM writer and movie recorder.
//
// Sections: element writer · recorder lifetime · recording · file layout.
#include "toolkit/media/JXMovie.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/Array.h"
#include "foundation/Data.h"
#include "foundation/String.h"
#include "toolkit/core/JXImage.h"
#include "toolkit/media/JXVp8.h"

// ---- element writer -------------------------------------------------------------
namespace {
// Bytes sizeOf uses for n.
int32_t sizeWidth(int64_t n) {
    // A width of w bytes leaves 7 * w value bits, and the all-ones value is kept free because EBML
    // reads it as an unknown size. So 126 takes one byte, but 127 takes two.
    int32_t w = 1;
    while (w < 8 && n >= (int64_t(1) << (7 * w)) - 1) w++;
    return w;
}

int32_t idWidth(uint32_t v) { return v > 0xFFFFFF ? 4 : v > 0xFFFF ? 3 : v > 0xFF ? 2 : 1; }

// The whole length of an element with this ID and payload length.
int64_t elementLen(uint32_t v, int64_t payload) { return idWidth(v) + sizeWidth(payload) + payload; }

int32_t uintWidth(int64_t n) {
    // Zero still takes one byte, 255 one and 256 two. The shift is unsigned, so a negative n would
    // take all eight.
    int32_t k = 1;
    while (k < 8 && (uint64_t(n) >> (8 * k)) != 0) k++;
    return k;
}

int64_t uintLen(uint32_t v, int64_t n) { return elementLen(v, uintWidth(n)); }

void bigEndian(Data* d, uint64_t n, int32_t k) {
    // Writes the low k bytes of n, highest first: n = 0x1234 with k = 2 gives 12 34. Higher bytes
    // are dropped, so callers choose k to fit.
    for (int32_t i = k - 1; i >= 0; i--) d->appendByte(uint8_t(n >> (8 * i)));
}

// Element IDs of the file.
enum : uint32_t {
    kEBML = 0x1A45DFA3,
    kSegment = 0x18538067,
    kSeekHead = 0x114D9B74,
    kSeek = 0x4DBB,
    kSeekID = 0x53AB,
    kSeekPosition = 0x53AC,
    kInfo = 0x1549A966,
    kTracks = 0x1654AE6B,
    kCluster = 0x1F43B675,
    kTimecode = 0xE7,
    kSimpleBlock = 0xA3,
    kBlockGroup = 0xA0,
    kBlock = 0xA1,
    kBlockDuration = 0x9B,
    kCues = 0x1C53BB6B,
    kCuePoint = 0xBB,
    kCueTime = 0xB3,
    kCueTrackPositions = 0xB7,
    kCueTrack = 0xF7,
    kCueClusterPosition = 0xF1,
};

// Room the container takes beyond the frame bytes: per frame at most a block
// header (13 bytes), a cluster header with its timecode (19) and a cue point
// (36); once the EBML header, seek head, Info, Tracks and Cues headers.
constexpr int64_t kPerFrameOverhead = 13 + 19 + 36 + 16;
constexpr int64_t kFixedOverhead = 1024;
}  // namespace

// The IDs already contain their own length marker, so they go out as plain bytes with nothing
// added.
void JXWebM::id(Data* d, uint32_t v) { bigEndian(d, v, idWidth(v)); }

void JXWebM::sizeOf(Data* d, int64_t n) { sizeIn(d, n, sizeWidth(n)); }

void JXWebM::sizeIn(Data* d, int64_t n, int32_t len) {
    // The marker bit sits just above the 7 * len value bits and tells a reader the width. For n =
    // 300 and len = 2 it is 0x4000, giving 41 2C. n must fit below the marker, or the two would
    // mix.
    uint64_t v = uint64_t(n) | (uint64_t(0x80 >> (len - 1)) << (8 * (len - 1)));
    bigEndian(d, v, len);
}

void JXWebM::master(Data* d, uint32_t v, const Data* payload) {
    // A null payload writes an element of size zero.
    uint32_t n = payload ? payload->length() : 0;
    id(d, v);
    sizeOf(d, n);
    if (n) d->appendBytes(payload->bytes(), n);
}

void JXWebM::uint(Data* d, uint32_t v, int64_t n) {
    int32_t k = uintWidth(n);
    id(d, v);
    sizeOf(d, k);
    bigEndian(d, uint64_t(n), k);
}

void JXWebM::uintFixed(Data* d, uint32_t v, int64_t n) {
    // The value takes eight bytes whatever it is, so an element's length is known before its
    // value; _seekEntry relies on this.
    id(d, v);
    sizeIn(d, 8, 1);
    bigEndian(d, uint64_t(n), 8);
}

void JXWebM::text(Data* d, uint32_t v, const char* s) {
    // A null string is written like an empty one, as an element without payload.
    size_t n = s ? std::strlen(s) : 0;
    id(d, v);
    sizeOf(d, int64_t(n));
    if (n) d->appendBytes(s, uint32_t(n));
}

void JXWebM::wholeFloat(Data* d, uint32_t v, int64_t n) {
    uint64_t bits = 0;
    if (n > 0) {
        // Builds the bits of an IEEE double by hand. k is the highest set bit, which becomes the
        // exponent, and the mask drops that implied leading one. For n = 1000, k is 9 and the
        // exponent field 1032. n must be below 2^53, as 52 - k would otherwise turn negative; zero
        // and less give 0.0.
        int32_t k = 63;
        while (!((uint64_t(n) >> k) & 1)) k--;
        bits = (uint64_t(k + 1023) << 52) | ((uint64_t(n) << (52 - k)) & ((uint64_t(1) << 52) - 1));
    }
    id(d, v);
    sizeIn(d, 8, 1);
    bigEndian(d, bits, 8);
}

// ---- recorder lifetime -----------------------------------------------------------
JX_DEFINE_CLASS(JXMovie, Object)

Ref<JXMovie> JXMovie::make(int32_t width, int32_t height, int32_t framesPerSecond) {
    // Sizes are clamped rather than refused, so the movie may differ from what was asked for, and
    // frames must match the clamped size.
    auto side = [](int32_t v) { return v < 1 ? 1 : v > kMaxSide ? kMaxSide : v; };
    Ref<JXMovie> m = ::make<JXMovie>();
    m->w = side(width);
    m->h = side(height);
    // At least 1, because _tickMs divides by it.
    m->fps = framesPerSecond < 1 ? 1 : framesPerSecond;
    m->enc = JXVp8Encoder::make(m->w, m->h, 10);
    m->frames = ::make<Array>();
    m->cap = 64;
    m->startTick = static_cast<int32_t*>(std::malloc(size_t(m->cap) * sizeof(int32_t)));
    // On failure the half-built movie is released as m goes out of scope, and dealloc copes with
    // the null fields.
    if (!m->enc || !m->startTick) return nullptr;
    return m;
}

void JXMovie::dealloc() {
    // startTick and lastPx are plain malloc memory and need freeing by hand; the references are
    // let go by setting them to null.
    std::free(startTick);
    startTick = nullptr;
    std::free(lastPx);
    lastPx = nullptr;
    enc = nullptr;
    frames = nullptr;
    Object::dealloc();
}

// A movie made by name rather than by make has no encoder and takes no frames.
void JXMovie::setQuantizer(int32_t q) {
    if (enc) enc->setQuantizer(q);
}

int32_t JXMovie::frameCount() const { return frames ? int32_t(frames->count()) : 0; }

// The cast cannot cut anything off, since _addARGB refuses a hold that would take the duration
// past 32 bits.
int32_t JXMovie::durationMs() const { return int32_t(_tickMs(ticks)); }

// Rounds to the nearest millisecond from the absolute tick, so rounding errors do not add up. At
// 30 frames a second, ticks 1, 2 and 3 give 33, 67 and 100.
int64_t JXMovie::_tickMs(int32_t t) const { return (int64_t(t) * 1000 + fps / 2) / fps; }

Ref<Data> JXMovie::reconstruction() const { return enc ? enc->reconstruction() : nullptr; }

Ref<String> JXMovie::description() const {
    const uint16_t f[6] = {uint16_t(w), uint16_t(h), uint16_t(fps), uint16_t(cap), uint16_t(ticks), uint16_t(finished)};
    return String::_classDescribe("JXMovie", f, 6, 0x1F);
}

// ---- recording -------------------------------------------------------------------
bool JXMovie::add(const JXImage* img) { return addHeld(img, 1); }

bool JXMovie::addHeld(const JXImage* img, int32_t held) {
    // Nothing is scaled: _addARGB reads exactly w * h words, so the image must have the movie's
    // size.
    if (!img || img->width() != w || img->height() != h || !img->pixels()) return false;
    return _addARGB(img->pixels(), held);
}

bool JXMovie::addPixels(const uint8_t* rgba, int32_t width, int32_t height, int32_t held) {
    if (!rgba || width != w || height != h) return false;
    size_t n = size_t(w) * size_t(h);
    std::vector<uint32_t> px(n);
    for (size_t i = 0; i < n; i++) {
        const uint8_t* s = rgba + 4 * i;
        // Reorders R, G, B, A bytes into 0xAARRGGBB words: 10 20 30 FF becomes 0xFF102030.
        px[i] = uint32_t(s[3]) << 24 | uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | s[2];
    }
    return _addARGB(px.data(), held);
}

bool JXMovie::_addARGB(const uint32_t* px, int32_t held) {
    if (finished || held < 1 || !px || !enc) return false;
    // Tick counts are signed 32-bit: refuse a hold that would wrap them
    // rather than write times that run backwards.
    if (held > INT32_MAX - ticks) return false;
    // Likewise the duration in milliseconds, which durationMs answers in 32 bits.
    if ((int64_t(ticks + held) * 1000 + fps / 2) / fps > INT32_MAX) return false;
    size_t n = size_t(w) * size_t(h);
    // A picture equal to the last one is not encoded again; moving ticks on makes the stored frame
    // last longer, since a frame ends where the next starts. lastPx is null until the first frame
    // is taken.
    if (lastPx && std::memcmp(lastPx, px, n * sizeof(uint32_t)) == 0) {
        ticks += held;
        return true;
    }
    int32_t count = frameCount();
    if (count == INT32_MAX) return false;
    Ref<Data> f = enc->encode(px, w);
    if (!f) return false;
    // The finished file must stay within a signed 32-bit length.
    int64_t bytes = frameBytes + f->length();
    // The new frame is counted too, hence count + 1. The allowance is an upper bound, so finish
    // can add its headers and stay within the limit.
    if (bytes + (int64_t(count) + 1) * kPerFrameOverhead + kFixedOverhead > INT32_MAX) return false;
    if (!lastPx) {
        lastPx = static_cast<uint32_t*>(std::malloc(n * sizeof(uint32_t)));
        if (!lastPx) return false;
    }
    if (count == cap) {
        if (cap > INT32_MAX / 2) return false;
        // The old array is freed only after the copy, so a failed allocation leaves the movie's
        // start ticks intact.
        auto* grown = static_cast<int32_t*>(std::malloc(size_t(cap) * 2 * sizeof(int32_t)));
        if (!grown) return false;
        std::memcpy(grown, startTick, size_t(cap) * sizeof(int32_t));
        std::free(startTick);
        startTick = grown;
        cap *= 2;
    }
    // No check is left from here on, so the pixel copy, start tick, frame and totals change
    // together. Entry k of startTick belongs to frame k, and ticks is stored before held is added
    // because it is where this frame starts.
    std::memcpy(lastPx, px, n * sizeof(uint32_t));
    startTick[count] = ticks;
    frames->add(f.get());
    frameBytes = bytes;
    ticks += held;
    return true;
}

// ---- file layout -----------------------------------------------------------------
void JXMovie::_seekEntry(Data* d, uint32_t target, int64_t at) const {
    // Seek (2 + 1) holding SeekID (2 + 1 + 4) and SeekPosition (2 + 1 + 8).
    JXWebM::id(d, kSeek);
    // 18 is 7 bytes of SeekID and 11 of SeekPosition. With its own 3 header bytes each entry is 21
    // bytes long, which the seekLen figures in finish depend on.
    JXWebM::sizeOf(d, 18);
    JXWebM::id(d, kSeekID);
    JXWebM::sizeIn(d, 4, 1);
    bigEndian(d, target, 4);
    JXWebM::uintFixed(d, kSeekPosition, at);
}

Ref<Data> JXMovie::finish() {
    // Closes the movie to further frames, as _addARGB tests this first. The recorded data is only
    // read below.
    finished = true;
    const int32_t n = frameCount();
    const int64_t total = _tickMs(ticks);
    std::vector<int64_t> T(static_cast<size_t>(n));
    // Borrowed pointers: the frames array keeps the data alive.
    std::vector<Data*> fr(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; i++) {
        T[size_t(i)] = _tickMs(startTick[i]);
        fr[size_t(i)] = static_cast<Data*>(frames->_readSlot(uint32_t(i)));
    }

    // Blocks: every frame a SimpleBlock but the last, which goes in a
    // BlockGroup with its duration.
    auto blockLen = [&](int32_t k) -> int64_t {
        // The 4 bytes before the frame data are track number, two bytes of time and flags. These
        // lengths must match what the writing loop puts out, or the size fields and seek positions
        // would be wrong. A 1000-byte frame before the last gives a payload of 1004 and an element
        // of 1 + 2 + 1004 = 1007 bytes.
        int64_t payload = 4 + int64_t(fr[size_t(k)]->length());
        if (k < n - 1) return elementLen(kSimpleBlock, payload);
        int64_t group = elementLen(kBlock, payload) + uintLen(kBlockDuration, total - T[size_t(k)]);
        return elementLen(kBlockGroup, group);
    };

    // Pass 1: cluster boundaries and lengths, so that everything after can
    // be written straight into the file.
    struct Cluster {
        // Frames first up to but not including end; offset counts from the start of the first
        // cluster.
        int32_t first, end;
        int64_t t0, payload, offset;
    };
    std::vector<Cluster> clusters;
    int64_t lenC = 0;
    for (int32_t j = 0; j < n;) {
        // A cluster's first frame is 0 ms from t0 and so is always taken, which keeps the loop
        // moving. Frames at 0, 3000 and 6000 ms make two clusters, the second starting at 6000.
        Cluster c{j, j, T[size_t(j)], 0, lenC};
        c.payload = uintLen(kTimecode, c.t0);
        while (c.end < n && T[size_t(c.end)] - c.t0 < 5000) c.payload += blockLen(c.end++);
        lenC += elementLen(kCluster, c.payload);
        clusters.push_back(c);
        j = c.end;
    }

    // A size field comes before its payload, so these small elements are built from the inside out
    // in buffers of their own: video goes into entry, and entry into tracks.
    Ref<Data> info = Data::withCapacity(64);
    JXWebM::uint(info.get(), 0x2AD7B1, 1000000);
    JXWebM::wholeFloat(info.get(), 0x4489, total);
    JXWebM::text(info.get(), 0x4D80, "Jaxtor JXMovie");
    JXWebM::text(info.get(), 0x5741, "Jaxtor JXMovie");

    Ref<Data> video = Data::withCapacity(16);
    JXWebM::uint(video.get(), 0xB0, w);
    JXWebM::uint(video.get(), 0xBA, h);
    Ref<Data> entry = Data::withCapacity(48);
    JXWebM::uint(entry.get(), 0xD7, 1);
    JXWebM::uint(entry.get(), 0x73C5, 1);
    JXWebM::uint(entry.get(), 0x83, 1);
    JXWebM::uint(entry.get(), 0x9C, 0);
    JXWebM::text(entry.get(), 0x86, "V_VP8");
    JXWebM::master(entry.get(), 0xE0, video.get());
    Ref<Data> tracks = Data::withCapacity(64);
    JXWebM::master(tracks.get(), 0xAE, entry.get());

    // A Cues element must hold at least one cue point, so a movie without
    // frames has none, and no seek entry for it.
    const bool hasCues = n > 0;
    // 5 header bytes plus 21 per entry: 5 + 63 = 68 with cues, 5 + 42 = 47 without.
    const int64_t seekLen = hasCues ? 68 : 47;
    // Positions count from the first byte after the Segment header, where the seek head lies. Its
    // length does not depend on the positions in it, so all of them can be worked out before it is
    // written.
    const int64_t infoAt = seekLen;
    const int64_t tracksAt = infoAt + elementLen(kInfo, info->length());
    const int64_t P = tracksAt + elementLen(kTracks, tracks->length());
    const int64_t cuesAt = P + lenC;

    Ref<Data> cues = Data::withCapacity(uint32_t(clusters.size() * 40 + 8));
    for (const Cluster& c : clusters) {
        Ref<Data> pos = Data::withCapacity(24);
        JXWebM::uint(pos.get(), kCueTrack, 1);
        // The position takes as many bytes as it needs. That shifts no cluster, because the cues
        // come after all of them.
        JXWebM::uint(pos.get(), kCueClusterPosition, P + c.offset);
        Ref<Data> point = Data::withCapacity(40);
        JXWebM::uint(point.get(), kCueTime, c.t0);
        JXWebM::master(point.get(), kCueTrackPositions, pos.get());
        JXWebM::master(cues.get(), kCuePoint, point.get());
    }

    Ref<Data> seek = Data::withCapacity(uint32_t(seekLen));
    JXWebM::id(seek.get(), kSeekHead);
    // Without the 4-byte ID and the single size byte.
    JXWebM::sizeOf(seek.get(), seekLen - 5);
    _seekEntry(seek.get(), kInfo, infoAt);
    _seekEntry(seek.get(), kTracks, tracksAt);
    if (hasCues) _seekEntry(seek.get(), kCues, cuesAt);

    Ref<Data> ebml = Data::withCapacity(40);
    JXWebM::uint(ebml.get(), 0x4286, 1);
    JXWebM::uint(ebml.get(), 0x42F7, 1);
    JXWebM::uint(ebml.get(), 0x42F2, 4);
    JXWebM::uint(ebml.get(), 0x42F3, 8);
    JXWebM::text(ebml.get(), 0x4282, "webm");
    JXWebM::uint(ebml.get(), 0x4287, 2);
    JXWebM::uint(ebml.get(), 0x4285, 2);

    const int64_t segment = cuesAt + (hasCues ? elementLen(kCues, cues->length()) : 0);
    // 4 bytes of Segment ID and 8 of size, matching the fixed width used when the header is
    // written.
    const int64_t fileLen = elementLen(kEBML, ebml->length()) + 4 + 8 + segment;
    // Recording refuses frames long before this; the check keeps any path
    // from writing a wrapped length.
    if (fileLen > INT32_MAX) return nullptr;
    Ref<Data> file = Data::withCapacity(uint32_t(fileLen));
    Data* d = file.get();
    JXWebM::master(d, kEBML, ebml.get());
    JXWebM::id(d, kSegment);
    JXWebM::sizeIn(d, segment, 8);
    // Seek head, info, tracks, clusters and cues must follow in this order, as the positions were
    // computed for it.
    d->append(seek.get());
    JXWebM::master(d, kInfo, info.get());
    JXWebM::master(d, kTracks, tracks.get());
    for (const Cluster& c : clusters) {
        JXWebM::id(d, kCluster);
        JXWebM::sizeOf(d, c.payload);
        JXWebM::uint(d, kTimecode, c.t0);
        for (int32_t k = c.first; k < c.end; k++) {
            const Data* f = fr[size_t(k)];
            int64_t payload = 4 + int64_t(f->length());
            // Block times are relative to the cluster and stored in signed 16 bits. The 5000 ms
            // bound on clusters keeps them in range: 4967 goes out as 13 67.
            int32_t rel = int32_t(T[size_t(k)] - c.t0);
            if (k < n - 1) {
                JXWebM::id(d, kSimpleBlock);
                JXWebM::sizeOf(d, payload);
            } else {
                JXWebM::id(d, kBlockGroup);
                JXWebM::sizeOf(d, elementLen(kBlock, payload) + uintLen(kBlockDuration, total - T[size_t(k)]));
                JXWebM::id(d, kBlock);
                JXWebM::sizeOf(d, payload);
            }
            // Track 1 in the same marked form as a size, 0x80 | 1; it must agree with the track
            // number in the cues.
            d->appendByte(0x81);
            d->appendByte(uint8_t(rel >> 8));
            d->appendByte(uint8_t(rel));
            // In a SimpleBlock 0x80 is the keyframe flag; a Block inside a BlockGroup does not
            // carry it.
            d->appendByte(k < n - 1 ? 0x80 : 0x00);
            d->appendBytes(f->bytes(), f->length());
            // No later frame ends the last one, so its length is written out, including ticks
            // gained from repeated pictures.
            if (k == n - 1) JXWebM::uint(d, kBlockDuration, total - T[size_t(k)]);
        }
    }
    if (hasCues) JXWebM::master(d, kCues, cues.get());
    return file;
}
