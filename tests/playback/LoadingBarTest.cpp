// The loading bar's percentage stays readable at every value: wherever the text lies, on the
// filled part or the rest, it is drawn in a colour that differs from what is under it.
#include "platform/Fonts.h"
#include "platform/ProgressBar.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

QImage render(TRzProgressBar& bar) {
    QImage image(bar.size(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    bar.render(&image);
    return image;
}

// Pixels the text changes, split by whether the bar is filled there.
struct TextPixels {
    int onChunk = 0;
    int onTrack = 0;
};

TextPixels textPixels(TRzProgressBar& bar, int value) {
    bar.setValue(value);
    bar.setTextVisible(false);
    const QImage plain = render(bar);
    bar.setTextVisible(true);
    const QImage labelled = render(bar);
    TextPixels count;
    const QRgb chunk = bar.ChunkColor.rgb();
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            if (plain.pixel(x, y) == labelled.pixel(x, y)) continue;
            (plain.pixel(x, y) == chunk ? count.onChunk : count.onTrack)++;
        }
    return count;
}

TEST(LoadingBar, PercentageIsReadableAtEveryValue) {
    TRzProgressBar bar;
    bar.resize(200, 24);
    bar.setFont(yx::platform::songFont(13));
    bar.setAlignment(Qt::AlignCenter);
    for (int value = 0; value <= 100; ++value) {
        SCOPED_TRACE(value);
        const TextPixels text = textPixels(bar, value);
        EXPECT_GT(text.onChunk + text.onTrack, 20);
        // Past the middle the text lies on the filled part: it must show there too.
        if (value >= 60) {
            EXPECT_GT(text.onChunk, 20);
        }
        if (value <= 40) {
            EXPECT_GT(text.onTrack, 20);
        }
    }
}

TEST(LoadingBar, FillFollowsTheValue) {
    TRzProgressBar bar;
    bar.resize(102, 10); // 100 pixels inside the frame
    bar.setTextVisible(false);
    for (const int value : {0, 1, 37, 99, 100}) {
        bar.setValue(value);
        const QImage image = render(bar);
        int filled = 0;
        for (int x = 1; x <= 100; ++x)
            filled += image.pixel(x, 5) == bar.ChunkColor.rgb();
        EXPECT_EQ(filled, value);
    }
}

} // namespace
