// DefineVideoStream and VideoFrame bodies.

#include <gtest/gtest.h>

#include "engine/format/VideoRecords.h"

namespace yx::format {
namespace {

// The body fields, low byte first: id 7, frame count 30, width 0x140 = 320, height 0xF0 = 240. The
// flags byte 0b101 yields smoothing in its low bit and deblocking 2 from the bits above it, and
// the last byte is the codec.
TEST(VideoRecords, StreamDefinitionFields) {
    const uint8_t body[] = {7, 0, 30, 0, 0x40, 1, 0xF0, 0, 0b0000'0101, 2};
    auto d = readDefineVideoStream(body);
    ASSERT_TRUE(d.ok());
    EXPECT_EQ(d->id, 7);
    EXPECT_EQ(d->frameCount, 30);
    EXPECT_EQ(d->width, 320);
    EXPECT_EQ(d->height, 240);
    EXPECT_EQ(d->deblocking, 2);
    EXPECT_TRUE(d->smoothing);
    EXPECT_EQ(d->codec, 2);
    // Cut to nine bytes, the body lacks the codec byte, and reading must fail.
    EXPECT_FALSE(readDefineVideoStream(std::span(body, 9)).ok());
}

TEST(VideoRecords, FrameKeepsItsDataAndNeedsItsHeader) {
    const uint8_t body[] = {7, 0, 3, 1, 0xAA, 0xBB};
    auto f = readVideoFrame(body);
    ASSERT_TRUE(f.ok());
    EXPECT_EQ(f->streamId, 7);
    // Frame number bytes 3 and 1 read low byte first: 1 * 256 + 3 = 259.
    EXPECT_EQ(f->frameNumber, 259);
    EXPECT_EQ(f->data, (std::vector<uint8_t>{0xAA, 0xBB}));
    // Four bytes hold just the stream id and frame number, so the data is empty; three bytes
    // cannot hold the header.
    EXPECT_TRUE(readVideoFrame(std::span(body, 4)).ok()) << "an empty frame is still a frame";
    EXPECT_FALSE(readVideoFrame(std::span(body, 3)).ok());
}

} // namespace
} // namespace yx::format
