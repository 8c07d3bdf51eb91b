// The WebM writer and movie recorder: element encodings, recording rules and
// the layout of the finished file, read back with a small EBML reader of the
// test's own.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <cstring>
#include <vector>

#include "foundation/Data.h"
#include "foundation/String.h"
#include "media_test_util.h"
#include "toolkit/core/JXImage.h"
#include "toolkit/media/JXMovie.h"
#include "toolkit/media/JXVp8.h"

using media_test::bytesOf;

namespace {

using Bytes = std::vector<uint8_t>;


// One element of a parsed file.
struct El {
    // Kept with its length marker bits, so it compares directly with IDs written as 0x1A45DFA3 or
    // 0xA3.
    uint32_t id = 0;
    // at is the offset of the first ID byte and dataAt that of the payload, both counted from the
    // start of the file and not of the parent. size counts payload bytes and sizeLen the bytes of
    // the size field itself.
    size_t at = 0, dataAt = 0, size = 0, sizeLen = 0;
    // Filled for the IDs isMaster lists; other elements have their payload in data instead.
    std::vector<El> kids;
    Bytes data;
    // Reads the payload as a big-endian number: 01 00 gives 256, and an empty payload gives 0.
    // Beyond 8 bytes the leading ones would be shifted out.
    uint64_t uint() const {
        uint64_t v = 0;
        for (uint8_t b : data) v = v << 8 | b;
        return v;
    }
    // Looks at direct children and returns the first match, or null. The pointer leads into kids,
    // so the parsed tree must outlive it.
    const El* find(uint32_t want) const {
        for (const El& k : kids)
            if (k.id == want) return &k;
        return nullptr;
    }
    // Matches come in file order, which lets tests pair the n-th cue with the n-th cluster. The
    // pointers have the same lifetime as those of find.
    std::vector<const El*> all(uint32_t want) const {
        std::vector<const El*> out;
        for (const El& k : kids)
            if (k.id == want) out.push_back(&k);
        return out;
    }
};

// Decides which payloads parse descends into. An ID left out here is kept as raw data, so find on
// its children returns null even though the file is well formed.
bool isMaster(uint32_t id) {
    switch (id) {
    case 0x1A45DFA3: case 0x18538067: case 0x114D9B74: case 0x4DBB: case 0x1549A966: case 0x1654AE6B:
    case 0xAE: case 0xE0: case 0x1F43B675: case 0xA0: case 0x1C53BB6B: case 0xBB: case 0xB7:
        return true;
    default:
        return false;
    }
}

// Parses [from, to) of f into elements; false on anything malformed.
bool parse(const Bytes& f, size_t from, size_t to, std::vector<El>& out) {
    size_t p = from;
    while (p < to) {
        El e;
        e.at = p;
        // The position of the highest set bit gives the ID length: 0x4D is 0100 1101 in binary, so
        // two bytes. A first byte below 0x10 has no valid length and ends the parse.
        int idLen = f[p] >= 0x80 ? 1 : f[p] >= 0x40 ? 2 : f[p] >= 0x20 ? 3 : f[p] >= 0x10 ? 4 : 0;
        if (!idLen || p + size_t(idLen) > to) return false;
        for (int i = 0; i < idLen; i++) e.id = e.id << 8 | f[p++];
        if (p >= to) return false;
        int len = 1;
        while (len <= 8 && !(f[p] & (0x80 >> (len - 1)))) len++;
        // A first byte of zero leaves len at 9, which is more than the format's 8 bytes.
        if (len > 8 || p + size_t(len) > to) return false;
        // The mask removes the marker bit and keeps the value bits. For 40 7F, len is 2, 0x40 &
        // 0x3F is 0, and adding the next byte gives 127.
        uint64_t size = f[p] & (0xFF >> len);
        for (int i = 1; i < len; i++) size = size << 8 | f[p + size_t(i)];
        p += size_t(len);
        e.sizeLen = size_t(len);
        e.size = size_t(size);
        e.dataAt = p;
        // The limit is the end of the parent, so a child cannot reach into its parent's neighbour.
        // An 8-byte size with all value bits set, which EBML uses for an unknown length, is
        // refused here as well.
        if (p + e.size > to) return false;
        if (isMaster(e.id)) {
            // The children have to fill the payload exactly, since the nested call succeeds only
            // when its last element ends at the given limit.
            if (!parse(f, p, p + e.size, e.kids)) return false;
        } else {
            e.data.assign(f.begin() + long(p), f.begin() + long(p + e.size));
        }
        p += e.size;
        out.push_back(std::move(e));
    }
    return true;
}

struct File {
    Bytes bytes;
    std::vector<El> top;
    // Null unless the file is exactly two top-level elements with the segment second. A failed
    // parse leaves top empty, so testing this for null also tests that the file was well formed.
    const El* segment() const { return top.size() == 2 && top[1].id == 0x18538067 ? &top[1] : nullptr; }
};

// A null Data becomes an empty file, which parses without error but has no segment.
File parseFile(const Data* d) {
    File f;
    f.bytes = bytesOf(d);
    // Drops elements read before the error, so no test can work on half a tree.
    if (!parse(f.bytes, 0, f.bytes.size(), f.top)) f.top.clear();
    return f;
}

Ref<JXImage> image(int w, int h, uint32_t seed) {
    Ref<JXImage> img = JXImage::make(w, h);
    // The shift by 8 leaves 24 colour bits under an opaque alpha. Seeds are 977 apart before it,
    // more than 256, so neighbouring seeds differ even in pixel 0: seeds 0, 1 and 2 give 0, 3 and
    // 7 there. Tests rely on this to get new frames instead of held ones.
    for (int i = 0; i < w * h; i++) img->pixels()[i] = 0xFF000000u | ((uint32_t(i) * 2654435761u + seed * 977u) >> 8);
    return img;
}

// Writes one element with the function under test and returns its bytes.
template <class F> Bytes written(F f) {
    Ref<Data> d = make<Data>();
    f(d.get());
    return bytesOf(d.get());
}

// b must hold exactly 8 big-endian bytes; a 4-byte float would come out as a wrong number. The
// bits are assembled as an integer first, so the result does not depend on the host's byte order.
double asDouble(const Bytes& b) {
    uint64_t v = 0;
    for (uint8_t x : b) v = v << 8 | x;
    double out;
    std::memcpy(&out, &v, 8);
    return out;
}

}  // namespace

// ---- element writer --------------------------------------------------------------
TEST(WebMWriter, SizesInTheFewestBytes) {
    // A size field of n bytes carries 7 * n value bits, and the pattern of all ones is reserved
    // for an unknown size. One byte therefore ends at 126 and 127 already takes two; 16382 and
    // 16383 are the same step from two bytes to three. 1 << 40 needs 41 bits, so six bytes, with
    // marker 0x04 and value bit 0x01 making 0x05.
    const struct {
        int64_t n;
        Bytes want;
    } cases[] = {
        {0, {0x80}},
        {126, {0xFE}},
        {127, {0x40, 0x7F}},
        {16382, {0x7F, 0xFE}},
        {16383, {0x20, 0x3F, 0xFF}},
        {(int64_t(1) << 21) - 2, {0x3F, 0xFF, 0xFE}},
        {int64_t(1) << 40, {0x05, 0x00, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases) EXPECT_EQ(written([&](Data* d) { JXWebM::sizeOf(d, c.n); }), c.want) << c.n;
    // sizeIn takes the width as given, even when fewer bytes would do: 300 is 0x012C behind the
    // 8-byte marker 0x01.
    EXPECT_EQ(written([](Data* d) { JXWebM::sizeIn(d, 300, 8); }), (Bytes{0x01, 0, 0, 0, 0, 0, 0x01, 0x2C}));
    EXPECT_EQ(written([](Data* d) { JXWebM::sizeIn(d, 5, 2); }), (Bytes{0x40, 0x05}));
}

TEST(WebMWriter, IdsIntegersTextsAndMasters) {
    EXPECT_EQ(written([](Data* d) { JXWebM::id(d, 0x1A45DFA3); }), (Bytes{0x1A, 0x45, 0xDF, 0xA3}));
    EXPECT_EQ(written([](Data* d) { JXWebM::id(d, 0x2AD7B1); }), (Bytes{0x2A, 0xD7, 0xB1}));
    EXPECT_EQ(written([](Data* d) { JXWebM::id(d, 0x4286); }), (Bytes{0x42, 0x86}));
    EXPECT_EQ(written([](Data* d) { JXWebM::id(d, 0xA3); }), (Bytes{0xA3}));
    // Zero still takes one payload byte; 0x81 is a size of 1.
    EXPECT_EQ(written([](Data* d) { JXWebM::uint(d, 0xE7, 0); }), (Bytes{0xE7, 0x81, 0x00}));
    EXPECT_EQ(written([](Data* d) { JXWebM::uint(d, 0xE7, 256); }), (Bytes{0xE7, 0x82, 0x01, 0x00}));
    EXPECT_EQ(written([](Data* d) { JXWebM::uint(d, 0x2AD7B1, 1000000); }),
              (Bytes{0x2A, 0xD7, 0xB1, 0x83, 0x0F, 0x42, 0x40}));
    // All eight bytes are written whatever the value, so the element's length does not depend on
    // it. The seek positions read in the layout test have this width.
    EXPECT_EQ(written([](Data* d) { JXWebM::uintFixed(d, 0x53AC, 68); }),
              (Bytes{0x53, 0xAC, 0x88, 0, 0, 0, 0, 0, 0, 0, 68}));
    EXPECT_EQ(written([](Data* d) { JXWebM::text(d, 0x86, "V_VP8"); }), (Bytes{0x86, 0x85, 'V', '_', 'V', 'P', '8'}));
    Ref<Data> payload = Data::withLength(127);
    Bytes m = written([&](Data* d) { JXWebM::master(d, 0xBB, payload.get()); });
    // One ID byte, two size bytes because 127 does not fit in one, and 127 bytes of payload.
    ASSERT_EQ(m.size(), 130u);
    EXPECT_EQ((Bytes{m[0], m[1], m[2]}), (Bytes{0xBB, 0x40, 0x7F}));
}

TEST(WebMWriter, WholeFloatsAreExactDoubles) {
    // A double has 53 significant bits, so whole numbers up to (1 << 53) - 1 are exact. The last
    // two values use the lowest of those bits, where a lossy conversion would show.
    for (int64_t n : {int64_t(0), int64_t(1), int64_t(33), int64_t(100), int64_t(5000), int64_t(123456789),
                      (int64_t(1) << 52) + 1, (int64_t(1) << 53) - 1}) {
        Bytes b = written([&](Data* d) { JXWebM::wholeFloat(d, 0x4489, n); });
        // Two ID bytes, the size byte 0x88 and an 8-byte double.
        ASSERT_EQ(b.size(), 11u);
        EXPECT_EQ((Bytes{b[0], b[1], b[2]}), (Bytes{0x44, 0x89, 0x88}));
        EXPECT_EQ(asDouble(Bytes(b.begin() + 3, b.end())), double(n)) << n;
    }
}

// ---- recording -------------------------------------------------------------------
TEST(Movie, MakeLimitsItsArguments) {
    const struct {
        // The last three fields are the values expected after limiting. VP8 stores width and
        // height in 14 bits, hence the upper limit of 16383.
        int w, h, fps, ww, wh, wfps;
    } cases[] = {{0, 20000, 0, 1, 16383, 1}, {-5, 3, -1, 1, 3, 1}, {640, 480, 30, 640, 480, 30}};
    for (const auto& c : cases) {
        Ref<JXMovie> m = JXMovie::make(c.w, c.h, c.fps);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->w, c.ww);
        EXPECT_EQ(m->h, c.wh);
        EXPECT_EQ(m->fps, c.wfps);
    }
}

TEST(Movie, TicksRoundToTheNearestMillisecond) {
    Ref<JXMovie> m = JXMovie::make(8, 8, 30);
    // Each tick is rounded from the start, not added up from rounded steps, so the error does not
    // grow: (2 * 1000 + 15) / 30 is 67, not 2 * 33.
    const int64_t want[] = {0, 33, 67, 100, 133};
    for (int t = 0; t < 5; t++) EXPECT_EQ(m->_tickMs(t), want[t]);
    for (uint32_t s = 0; s < 3; s++) ASSERT_TRUE(m->add(image(8, 8, s).get()));
    EXPECT_EQ(m->durationMs(), 100);
    EXPECT_EQ(m->frameCount(), 3);
}

TEST(Movie, RepeatedFramesAreHeldNotEncoded) {
    Ref<JXMovie> m = JXMovie::make(16, 8, 10);
    Ref<JXImage> a = image(16, 8, 1), b = image(16, 8, 2);
    ASSERT_TRUE(m->add(a.get()));
    ASSERT_TRUE(m->add(a.get()));
    EXPECT_EQ(m->frameCount(), 1);
    EXPECT_EQ(m->ticks, 2);
    ASSERT_TRUE(m->addHeld(a.get(), 3));
    ASSERT_TRUE(m->addHeld(b.get(), 2));
    // The comparison is with the previous frame only, so a is encoded again after b. The holds add
    // up to 2 + 3 + 2 + 1 = 8 ticks, with b starting at 5 and the second a at 7.
    ASSERT_TRUE(m->add(a.get()));
    EXPECT_EQ(m->frameCount(), 3);
    EXPECT_EQ(m->ticks, 8);
    EXPECT_EQ(m->startTick[1], 5);
    EXPECT_EQ(m->startTick[2], 7);
    // A change in alpha alone is a new frame.
    Ref<JXImage> c = image(16, 8, 1);
    // Clears the alpha of one pixel and leaves its colour, which is otherwise the same as in a.
    c->pixels()[0] &= 0x00FFFFFF;
    ASSERT_TRUE(m->add(c.get()));
    EXPECT_EQ(m->frameCount(), 4);
}

TEST(Movie, StartTicksGrowPastTheirFirstCapacity) {
    Ref<JXMovie> m = JXMovie::make(2, 2, 25);
    for (uint32_t s = 0; s < 150; s++) ASSERT_TRUE(m->addHeld(image(2, 2, s).get(), 1 + int(s % 3)));
    // 150 starts do not fit in 128 entries, so the array is at 256 by now.
    EXPECT_EQ(m->cap, 256);
    int32_t t = 0;
    for (int i = 0; i < 150; i++) {
        // Each start is the sum of the earlier holds, 0, 1, 3, 6, 7 and so on. Checking them from
        // the first shows that growing kept the old entries.
        ASSERT_EQ(m->startTick[i], t);
        t += 1 + i % 3;
    }
}

TEST(Movie, BadFramesAreRefusedAndChangeNothing) {
    Ref<JXMovie> m = JXMovie::make(8, 4, 30);
    ASSERT_TRUE(m->add(image(8, 4, 1).get()));
    // Enough for 8 x 4 and for 4 x 8 alike, so in the last case only the shape is wrong, not the
    // amount of data.
    Bytes rgba(8 * 4 * 4, 7);
    const struct {
        const char* what;
        std::function<bool()> add;
    } cases[] = {
        {"null image", [&] { return m->add(nullptr); }},
        {"wrong width", [&] { return m->add(image(9, 4, 2).get()); }},
        {"wrong height", [&] { return m->add(image(8, 3, 2).get()); }},
        {"hold of 0", [&] { return m->addHeld(image(8, 4, 2).get(), 0); }},
        {"negative hold", [&] { return m->addHeld(image(8, 4, 2).get(), -3); }},
        {"null pixels", [&] { return m->addPixels(nullptr, 8, 4, 1); }},
        {"pixels of another size", [&] { return m->addPixels(rgba.data(), 4, 8, 1); }},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.add()) << c.what;
        // The images offered above use seed 2 and the recorded one seed 1, so a frame let in by
        // mistake would raise the count and not pass as a hold.
        EXPECT_EQ(m->frameCount(), 1) << c.what;
        EXPECT_EQ(m->ticks, 1) << c.what;
    }
}

TEST(Movie, CountsThatWouldWrapAreRefused) {
    const struct {
        int fps;
        int32_t first;  // hold of the first frame
    } cases[] = {
        {1000, INT32_MAX - 1},           // ticks
        {1, INT32_MAX / 1000},           // milliseconds of the duration
        {30, INT32_MAX / 1000 * 30},     // milliseconds, rounded
    };
    for (const auto& c : cases) {
        Ref<JXMovie> m = JXMovie::make(4, 4, c.fps);
        Ref<JXImage> a = image(4, 4, 1), b = image(4, 4, 2);
        // The longest further hold that keeps ticks and milliseconds in 31 bits.
        int32_t limit = 0;
        // Computed in 64 bits with the recorder's rounding. At 1000 fps the tick count is the
        // bound and limit is 1. At 1 fps one more second passes INT32_MAX milliseconds, so limit
        // is 0. At 30 fps 647 ms are left, and 19 ticks take 633 while 20 would take 667.
        while (int64_t(c.first) + limit + 1 <= INT32_MAX &&
               ((int64_t(c.first) + limit + 1) * 1000 + c.fps / 2) / c.fps <= INT32_MAX)
            limit++;
        ASSERT_TRUE(m->addHeld(a.get(), c.first)) << c.fps;
        EXPECT_FALSE(m->addHeld(b.get(), limit + 1)) << c.fps;
        // Repeating the recorded frame encodes nothing but still adds ticks, so the same bound has
        // to hold on that path.
        EXPECT_FALSE(m->addHeld(a.get(), limit + 1)) << c.fps;
        EXPECT_EQ(m->ticks, c.first);
        EXPECT_EQ(m->frameCount(), 1);
        // A limit of 0 is skipped because a hold of 0 is refused anyway.
        if (limit) {
            ASSERT_TRUE(m->addHeld(b.get(), limit)) << c.fps;
        }
        EXPECT_GE(m->durationMs(), 0);
        // The file still carries the right times.
        File f = parseFile(m->finish().get());
        ASSERT_TRUE(f.segment());
        const El* info = f.segment()->find(0x1549A966);
        EXPECT_EQ(asDouble(info->find(0x4489)->data), double(m->durationMs()));
        EXPECT_EQ(int64_t(m->durationMs()), m->_tickMs(m->ticks));
    }
}

TEST(Movie, PixelsAreTakenInRgbaOrder) {
    Ref<JXMovie> a = JXMovie::make(3, 2, 30), b = JXMovie::make(3, 2, 30);
    Bytes rgba;
    Ref<JXImage> img = JXImage::make(3, 2);
    for (int i = 0; i < 6; i++) {
        uint8_t r = uint8_t(40 * i), g = uint8_t(200 - 30 * i), bl = uint8_t(7 * i), al = uint8_t(255 - i);
        // The same pixel in both layouts: for i = 1 the bytes are 40, 170, 7, 254 and the word
        // below is 0xFE28AA07.
        rgba.insert(rgba.end(), {r, g, bl, al});
        img->pixels()[i] = uint32_t(al) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | bl;
    }
    ASSERT_TRUE(a->addPixels(rgba.data(), 3, 2, 2));
    ASSERT_TRUE(b->addHeld(img.get(), 2));
    // Equal files show that addPixels and addHeld gave the encoder the same picture and hold.
    EXPECT_EQ(bytesOf(a->finish().get()), bytesOf(b->finish().get()));
}

// ---- file layout -----------------------------------------------------------------
TEST(Movie, FileLayoutWithSeekEntriesAndCues) {
    Ref<JXMovie> m = JXMovie::make(24, 16, 30);
    for (uint32_t s = 0; s < 4; s++) ASSERT_TRUE(m->add(image(24, 16, s).get()));
    Ref<Data> d = m->finish();
    File f = parseFile(d.get());
    ASSERT_TRUE(f.segment());
    const El& seg = *f.segment();
    EXPECT_EQ(seg.sizeLen, 8u);
    // The size field is 8 bytes wide even for this small file, and 0x01 is the marker of that
    // width.
    EXPECT_EQ(f.bytes[seg.dataAt - 8], 0x01);
    EXPECT_EQ(seg.dataAt + seg.size, f.bytes.size());

    const El& ebml = f.top[0];
    EXPECT_EQ(ebml.find(0x4282)->data, (Bytes{'w', 'e', 'b', 'm'}));
    EXPECT_EQ(ebml.find(0x4287)->uint(), 2u);

    ASSERT_GE(seg.kids.size(), 5u);
    const uint32_t order[] = {0x114D9B74, 0x1549A966, 0x1654AE6B, 0x1F43B675, 0x1C53BB6B};
    for (int i = 0; i < 5; i++) EXPECT_EQ(seg.kids[size_t(i)].id, order[i]);
    const El& seek = seg.kids[0];
    EXPECT_EQ(seek.at - seg.dataAt, 0u);
    // 5 bytes of ID and size, then three entries of 21: 3 for the entry's own ID and size, 7 for
    // the target ID and 11 for the 8-byte position. The next element therefore starts at offset 68
    // of the segment's payload.
    EXPECT_EQ(seek.dataAt + seek.size - seek.at, 68u);
    auto entries = seek.all(0x4DBB);
    ASSERT_EQ(entries.size(), 3u);
    for (const El* e : entries) {
        uint64_t target = e->find(0x53AB)->uint(), pos = e->find(0x53AC)->uint();
        EXPECT_EQ(e->find(0x53AC)->data.size(), 8u);
        const El* hit = nullptr;
        // Positions count from the first payload byte of the segment, not from the start of the
        // file, so dataAt is taken off before comparing.
        for (const El& k : seg.kids)
            if (k.at - seg.dataAt == pos) hit = &k;
        ASSERT_TRUE(hit) << std::hex << target;
        EXPECT_EQ(hit->id, target);
    }

    const El* info = seg.find(0x1549A966);
    EXPECT_EQ(info->find(0x2AD7B1)->uint(), 1000000u);
    // Four ticks at 30 fps, 133.3 ms, rounded.
    EXPECT_EQ(asDouble(info->find(0x4489)->data), 133.0);
    const El* track = seg.find(0x1654AE6B)->find(0xAE);
    EXPECT_EQ(track->find(0x86)->data, (Bytes{'V', '_', 'V', 'P', '8'}));
    EXPECT_EQ(track->find(0xE0)->find(0xB0)->uint(), 24u);
    EXPECT_EQ(track->find(0xE0)->find(0xBA)->uint(), 16u);

    // Blocks: relative times 0, 33, 67 as SimpleBlocks, the last in a
    // BlockGroup with its duration.
    const El* cluster = seg.find(0x1F43B675);
    EXPECT_EQ(cluster->find(0xE7)->uint(), 0u);
    auto blocks = cluster->all(0xA3);
    ASSERT_EQ(blocks.size(), 3u);
    const int rel[] = {0, 33, 67};
    for (int i = 0; i < 3; i++) {
        const Bytes& b = blocks[size_t(i)]->data;
        // 0x81 is track 1 written like a size. Two bytes of time relative to the cluster follow,
        // then the flags, where 0x80 marks a key frame.
        EXPECT_EQ(b[0], 0x81);
        EXPECT_EQ(b[1] << 8 | b[2], rel[i]);
        EXPECT_EQ(b[3], 0x80);
        // The frame starts at byte 4. A VP8 key frame has a 3-byte tag and then the start code 9D
        // 01 2A, so the code is at 7 to 9.
        EXPECT_EQ((Bytes{b[7], b[8], b[9]}), (Bytes{0x9D, 0x01, 0x2A}));
    }
    const El* group = cluster->find(0xA0);
    ASSERT_TRUE(group);
    // A block inside a group has no key frame flag, so its flags are 0 where the simple blocks
    // have 0x80.
    EXPECT_EQ(group->find(0xA1)->data[3], 0x00);
    EXPECT_EQ((group->find(0xA1)->data[1] << 8) | group->find(0xA1)->data[2], 100);
    // The last frame lasts from 100 ms to the movie's end at 133 ms.
    EXPECT_EQ(group->find(0x9B)->uint(), 33u);

    const El* cue = seg.find(0x1C53BB6B)->find(0xBB);
    EXPECT_EQ(cue->find(0xB3)->uint(), 0u);
    EXPECT_EQ(cue->find(0xB7)->find(0xF7)->uint(), 1u);
    EXPECT_EQ(cue->find(0xB7)->find(0xF1)->uint(), cluster->at - seg.dataAt);

    // Finishing again gives the same file; no frame is taken afterwards.
    EXPECT_EQ(bytesOf(m->finish().get()), f.bytes);
    EXPECT_FALSE(m->add(image(24, 16, 9).get()));
    EXPECT_EQ(m->frameCount(), 4);
    // The last reconstruction can still be read after the movie is finished.
    EXPECT_TRUE(m->reconstruction());
}

TEST(Movie, OneFramePerSecondSplitsClustersAtFiveSeconds) {
    Ref<JXMovie> m = JXMovie::make(8, 8, 1);
    for (uint32_t s = 0; s < 6; s++) ASSERT_TRUE(m->add(image(8, 8, s).get()));
    File f = parseFile(m->finish().get());
    ASSERT_TRUE(f.segment());
    auto clusters = f.segment()->all(0x1F43B675);
    ASSERT_EQ(clusters.size(), 2u);
    EXPECT_EQ(clusters[0]->find(0xE7)->uint(), 0u);
    // The frames at 0 to 4 s. The sixth starts at 5000 ms and opens the second cluster; being the
    // last frame, it is stored as a group with its 1000 ms duration and not as a simple block.
    EXPECT_EQ(clusters[0]->all(0xA3).size(), 5u);
    EXPECT_EQ(clusters[1]->find(0xE7)->uint(), 5000u);
    EXPECT_EQ(clusters[1]->find(0xA0)->find(0x9B)->uint(), 1000u);
    auto cues = f.segment()->find(0x1C53BB6B)->all(0xBB);
    ASSERT_EQ(cues.size(), 2u);
    for (int i = 0; i < 2; i++)
        EXPECT_EQ(cues[size_t(i)]->find(0xB7)->find(0xF1)->uint(), clusters[size_t(i)]->at - f.segment()->dataAt);
}

TEST(Movie, OneFrameMovieIsOneBlockGroup) {
    Ref<JXMovie> m = JXMovie::make(8, 8, 24);
    ASSERT_TRUE(m->addHeld(image(8, 8, 3).get(), 12));
    File f = parseFile(m->finish().get());
    ASSERT_TRUE(f.segment());
    auto clusters = f.segment()->all(0x1F43B675);
    ASSERT_EQ(clusters.size(), 1u);
    // The only frame is also the last one, so no simple block is written. 12 ticks at 24 fps are
    // 500 ms.
    EXPECT_EQ(clusters[0]->all(0xA3).size(), 0u);
    EXPECT_EQ(clusters[0]->find(0xA0)->find(0x9B)->uint(), 500u);
}

TEST(Movie, EmptyRecordingHasNoCues) {
    // A Cues element must hold a cue point, so an empty recording has none,
    // nor a seek entry for it.
    Ref<JXMovie> m = JXMovie::make(8, 8, 30);
    File f = parseFile(m->finish().get());
    ASSERT_TRUE(f.segment());
    const El& seg = *f.segment();
    // Seek head, information and track; there is no cluster without a frame. The seek head then
    // lists only the other two, each at its real offset.
    ASSERT_EQ(seg.kids.size(), 3u);
    EXPECT_EQ(seg.kids[0].id, 0x114D9B74u);
    EXPECT_EQ(seg.kids[1].id, 0x1549A966u);
    EXPECT_EQ(seg.kids[2].id, 0x1654AE6Bu);
    auto entries = seg.kids[0].all(0x4DBB);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->find(0x53AC)->uint(), seg.kids[1].at - seg.dataAt);
    EXPECT_EQ(entries[1]->find(0x53AC)->uint(), seg.kids[2].at - seg.dataAt);
    EXPECT_EQ(asDouble(seg.kids[1].find(0x4489)->data), 0.0);
}

TEST(Movie, MadeByNameIsSafe) {
    // Creation by class name skips make: such objects refuse work instead of
    // touching buffers they do not have.
    Ref<Object> m = Object::newInstanceOfClass(String::withCString("JXMovie"));
    auto* movie = dynamic_cast<JXMovie*>(m.get());
    // The cast fails when the name made no object or one of another class, so the checks below run
    // on a real JXMovie.
    ASSERT_TRUE(movie);
    EXPECT_FALSE(movie->add(image(1, 1, 1).get()));
    EXPECT_EQ(movie->frameCount(), 0);
    EXPECT_FALSE(movie->reconstruction());
    Ref<Object> e = Object::newInstanceOfClass(String::withCString("JXVp8Encoder"));
    auto* enc = dynamic_cast<JXVp8Encoder*>(e.get());
    ASSERT_TRUE(enc);
    uint32_t px = 0;
    // Room for a single pixel is enough, because the call has to be refused.
    EXPECT_FALSE(enc->encode(&px, 1));
    // For these classes the test checks only that creation by name yields an object.
    for (const char* name : {"JXVp8Bits", "JXVp8Pred", "JXSound", "JXSoundPart"})
        EXPECT_TRUE(Object::newInstanceOfClass(String::withCString(name))) << name;
}
