// Recorded movies against the tools everyone else trusts: mkvinfo reads the
// element tree, ffprobe the packet times and duration, and ffmpeg and vpxdec
// decode the frames to the encoder's reconstruction.
#include <gtest/gtest.h>

#include "foundation/Data.h"
#include "media_peers.h"
#include "media_test_util.h"
#include "toolkit/core/JXImage.h"
#include "toolkit/media/JXMovie.h"

using media_test::bytesOf;

using namespace media_peers;

namespace {

using Bytes = std::vector<uint8_t>;


// Copies as many pixels as px holds and checks nothing, so px must not exceed w * h entries. The
// frame() helper returns exactly that many when it is given the same w and h.
Ref<JXImage> imageOf(const std::vector<uint32_t>& px, int w, int h) {
    Ref<JXImage> img = JXImage::make(w, h);
    std::copy(px.begin(), px.end(), img->pixels());
    return img;
}

// Dereferences movie at once, so it must not be null. Callers pass m->finish().get(), whose
// temporary Ref lives until the end of the full expression, long enough for the write.
std::string save(const TempDir& d, const char* name, const Data* movie) {
    std::string path = d / name;
    writeFile(path, movie->bytes(), movie->length());
    return path;
}

// rfind with position 0 matches at the start of a line only, so a key in the middle of a line does
// not count. What follows the key is returned as printed, quotes included: "format.duration="
// yields "0.133000" with its quotes.
std::vector<std::string> linesWith(const std::string& text, const std::string& key) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l))
        if (l.rfind(key, 0) == 0) out.push_back(l.substr(key.size()));
    return out;
}

// GTEST_SKIP returns from the function it stands in, so this has to be used in the test body
// itself. Inside a helper it would leave the helper and the test would run on.
#define NEED(tool) \
    if (!have(tool)) GTEST_SKIP() << tool << " is not installed"

}  // namespace

TEST(MoviePeers, MkvinfoReadsTheWholeElementTree) {
    NEED("mkvinfo");
    TempDir d;
    Ref<JXMovie> m = JXMovie::make(64, 48, 1);
    // At one frame per second each frame lasts 1 s, giving the 7 s duration. The seed has to
    // change because a frame equal to the one before is held, not stored as a new block.
    for (uint32_t s = 0; s < 7; s++) ASSERT_TRUE(m->add(imageOf(frame(Content::Screen, 64, 48, s), 64, 48).get()));
    std::string out = capture("mkvinfo -v " + q(save(d, "m.webm", m->finish().get())));
    EXPECT_EQ(out.find("Warning"), std::string::npos) << out;
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    for (const char* want : {"+ EBML head", "Document type: webm", "|+ Seek head", "|+ Segment information",
                             "Duration: 00:00:07.000000000", "Multiplexing application: Jaxtor JXMovie",
                             "Codec ID: V_VP8", "Pixel width: 64", "Pixel height: 48", "Cluster timestamp: 00:00:05",
                             "|+ Cues", "Block duration: 00:00:01.000000000"})
        EXPECT_NE(out.find(want), std::string::npos) << want << "\n" << out;
    // Two clusters (0..4 s and 5..6 s), seven frames.
    size_t clusters = 0, blocks = 0;
    // The step past each match is what ends the loop, since find would otherwise return the same
    // position again.
    for (size_t at = 0; (at = out.find("|+ Cluster", at)) != std::string::npos; at++) clusters++;
    for (size_t at = 0; (at = out.find("+ Frame with size", at)) != std::string::npos; at++) blocks++;
    EXPECT_EQ(clusters, 2u);
    EXPECT_EQ(blocks, 7u);
}

TEST(MoviePeers, EmptyRecordingParses) {
    NEED("mkvinfo");
    TempDir d;
    Ref<JXMovie> m = JXMovie::make(32, 32, 30);
    std::string path = save(d, "empty.webm", m->finish().get());
    // capture drops the exit status of the command, so the shell prints it into the text that is
    // searched below.
    std::string out = capture("mkvinfo -v " + q(path) + "; echo exit=$?");
    EXPECT_NE(out.find("exit=0"), std::string::npos) << out;
    EXPECT_EQ(out.find("Warning"), std::string::npos) << out;
    EXPECT_EQ(out.find("Error"), std::string::npos) << out;
    EXPECT_NE(out.find("Duration: 00:00:00.000000000"), std::string::npos) << out;
    EXPECT_NE(out.find("Codec ID: V_VP8"), std::string::npos) << out;
}

TEST(MoviePeers, FfprobeShowsPacketTimesAndDuration) {
    NEED("ffprobe");
    TempDir d;
    Ref<JXMovie> m = JXMovie::make(40, 30, 30);
    for (uint32_t s = 0; s < 4; s++) ASSERT_TRUE(m->add(imageOf(frame(Content::Photo, 40, 30, s), 40, 30).get()));
    std::string path = save(d, "m.webm", m->finish().get());
    std::string out = capture("ffprobe -v error -show_entries packet=pts_time:format=duration -of flat " + q(path));
    std::vector<std::string> times;
    for (int i = 0; i < 4; i++) {
        // A packet missing from the output becomes an empty string, so the comparison below fails
        // with the full text shown instead of indexing an empty vector.
        auto v = linesWith(out, "packets.packet." + std::to_string(i) + ".pts_time=");
        times.push_back(v.empty() ? "" : v[0]);
    }
    // Ticks of 1/30 s are rounded to whole milliseconds from the start of the movie: 33.3 gives
    // 33, 66.7 gives 67 and 100 is exact. The duration is the end of the fourth tick, 133.3, hence
    // 0.133.
    EXPECT_EQ(times, (std::vector<std::string>{"\"0.000000\"", "\"0.033000\"", "\"0.067000\"", "\"0.100000\""}))
        << out;
    EXPECT_EQ(linesWith(out, "format.duration="), (std::vector<std::string>{"\"0.133000\""})) << out;
}

TEST(MoviePeers, HeldFramesKeepTheirTimes) {
    NEED("ffprobe");
    TempDir d;
    Ref<JXMovie> m = JXMovie::make(16, 16, 10);
    auto a = imageOf(frame(Content::Noise, 16, 16, 1), 16, 16), b = imageOf(frame(Content::Noise, 16, 16, 2), 16, 16);
    ASSERT_TRUE(m->add(a.get()));
    ASSERT_TRUE(m->add(a.get()));
    ASSERT_TRUE(m->addHeld(b.get(), 5));
    ASSERT_TRUE(m->add(a.get()));
    std::string out = capture("ffprobe -v error -show_entries packet=pts_time:format=duration -of csv=p=0 " +
                              q(save(d, "held.webm", m->finish().get())));
    // The second add only lengthens the first frame, so there are three packets. At 100 ms a tick,
    // a covers ticks 0 and 1, b ticks 2 to 6 and the last a tick 7. The fourth line is the
    // duration, 8 ticks.
    EXPECT_EQ(out, "0.000000\n0.200000\n0.700000\n0.800000\n") << out;
}

TEST(MoviePeers, FfmpegAndVpxdecDecodeTheFrames) {
    NEED("ffmpeg");
    NEED("vpxdec");
    TempDir d;
    const int w = 160, h = 90;
    Ref<JXMovie> m = JXMovie::make(w, h, 25);
    Bytes want;
    for (uint32_t s = 0; s < 3; s++) {
        // Quantizers 0, 40 and 80 cover different amounts of loss. The comparison is with the
        // encoder's reconstruction and not the source picture, so it must be exact at each of
        // them.
        m->setQuantizer(int(s) * 40);
        ASSERT_TRUE(m->add(imageOf(frame(s == 1 ? Content::Screen : Content::Photo, w, h, s), w, h).get()));
        // Taken after each add, because the decoders output the frames one after another and want
        // has to follow the same order. A 160 x 90 frame in 4:2:0 is 14400 + 2 * 3600 = 21600
        // bytes.
        Bytes rec = bytesOf(m->reconstruction().get());
        want.insert(want.end(), rec.begin(), rec.end());
    }
    std::string path = save(d, "m.webm", m->finish().get());
    // Naming vp8 before -i picks ffmpeg's own decoder and not its libvpx wrapper, so this and the
    // vpxdec run below check the stream with two separate decoders.
    ASSERT_EQ(run("ffmpeg -v error -y -c:v vp8 -i " + q(path) + " -f rawvideo -pix_fmt yuv420p " + q(d / "a.yuv")), 0);
    EXPECT_TRUE(readAll(d / "a.yuv") == want);
    ASSERT_EQ(run("vpxdec --i420 -o " + q(d / "b.yuv") + " " + q(path)), 0);
    EXPECT_TRUE(readAll(d / "b.yuv") == want);
}
