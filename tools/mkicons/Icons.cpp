/*
 * Draws the player's toolbar icons, list icons and program icon with QPainter into premultiplied
 * ARGB images. Each small drawing function paints in a 16-unit square; slot() renders one into a
 * transparent, antialiased 16x16 image, and greyed() turns a rendered image into a dim grey copy
 * that keeps only its shape. toolbarSheet and listSheet lay each image beside its second version
 * in one horizontal strip, 16 pixels per slot. programIcon is drawn in 64-unit coordinates and
 * scaled to whatever size is asked for.
 */
#include "Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace mkicons {

namespace {

const QColor kInk(238, 238, 238);
const QColor kAccent(255, 197, 51);

using Drawing = std::function<void(QPainter&)>;

// fillPath uses the painter's current brush and ignores the pen, so callers set the brush first
// and the triangle gets no outline.
void tri(QPainter& p, QPointF a, QPointF b, QPointF c) {
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    p.fillPath(path, p.brush());
}

// Round caps and joins soften line ends at this small size.
QPen ink(double width, QColor colour = kInk) {
    QPen pen(colour, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void playlist(QPainter& p) {
    // Three accent squares serve as bullets, each followed by a line, with rows 4 units apart.
    p.setBrush(kAccent);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i)
        p.drawRect(QRectF(2, 3.5 + i * 4, 2, 2));
    p.setPen(ink(1.6));
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(6.5, 4.5 + i * 4), QPointF(13.5, 4.5 + i * 4));
}

void play(QPainter& p) {
    p.setBrush(kInk);
    tri(p, {4.5, 2.5}, {13.5, 8}, {4.5, 13.5});
}

void pause(QPainter& p) {
    p.fillRect(QRectF(4, 3, 3, 10), kInk);
    p.fillRect(QRectF(9, 3, 3, 10), kInk);
}

void stop(QPainter& p) {
    p.fillRect(QRectF(3.5, 3.5, 9, 9), kInk);
}

void prior(QPainter& p) {
    p.fillRect(QRectF(3, 3.5, 2, 9), kInk);
    p.setBrush(kInk);
    tri(p, {13, 3.5}, {5.5, 8}, {13, 12.5});
}

void next(QPainter& p) {
    p.fillRect(QRectF(11, 3.5, 2, 9), kInk);
    p.setBrush(kInk);
    tri(p, {3, 3.5}, {10.5, 8}, {3, 12.5});
}

void arrowArc(QPainter& p, QRectF box, int startDeg, int spanDeg) {
    p.setPen(ink(1.7));
    p.setBrush(Qt::NoBrush);
    // Qt takes arc angles in sixteenths of a degree, counting counter-clockwise from three
    // o'clock.
    p.drawArc(box, startDeg * 16, spanDeg * 16);
}

void replayAll(QPainter& p) {
    // Two arrows chasing each other round a loop.
    p.setPen(ink(1.6));
    p.setBrush(Qt::NoBrush);
    // Each arrow's shaft is a short upright stroke and a horizontal line ending at its triangle
    // head: top arrow pointing right, bottom arrow pointing left.
    p.drawLine(QPointF(3, 6), QPointF(3, 5));
    p.drawLine(QPointF(3, 5), QPointF(11, 5));
    p.drawLine(QPointF(13, 10), QPointF(13, 11));
    p.drawLine(QPointF(13, 11), QPointF(5, 11));
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    tri(p, {10.5, 2}, {14, 5}, {10.5, 8});
    tri(p, {5.5, 8}, {2, 11}, {5.5, 14});
}

void speaker(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    QPainterPath path;
    path.moveTo(2, 6);
    path.lineTo(5, 6);
    path.lineTo(9, 2.5);
    path.lineTo(9, 13.5);
    path.lineTo(5, 10);
    path.lineTo(2, 10);
    path.closeSubpath();
    p.drawPath(path);
}

void mute(QPainter& p) {
    speaker(p);
    p.setPen(ink(1.5, QColor(255, 110, 90)));
    p.drawLine(QPointF(10.5, 5.5), QPointF(14.5, 10.5));
    p.drawLine(QPointF(14.5, 5.5), QPointF(10.5, 10.5));
}

void sound(QPainter& p) {
    speaker(p);
    p.setPen(ink(1.3));
    p.setBrush(Qt::NoBrush);
    // From -60 to +60 degrees, the arcs open to the right of the speaker cone like sound waves.
    p.drawArc(QRectF(6.5, 5, 5, 6), -60 * 16, 120 * 16);
    p.drawArc(QRectF(6, 2.5, 8.5, 11), -60 * 16, 120 * 16);
}

void fullScreen(QPainter& p) {
    // An L at each corner of the image.
    p.setPen(ink(1.6));
    // Each corner gets two 3.5-unit strokes, one along x and one along y, pointing inward along
    // dirs.
    const QPointF tips[4] = {{2.5, 2.5}, {13.5, 2.5}, {13.5, 13.5}, {2.5, 13.5}};
    const QPointF dirs[4] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    for (int i = 0; i < 4; ++i) {
        p.drawLine(tips[i], tips[i] + QPointF(dirs[i].x() * 3.5, 0));
        p.drawLine(tips[i], tips[i] + QPointF(0, dirs[i].y() * 3.5));
    }
}

void normalScreen(QPainter& p) {
    // A window with its title bar.
    p.setPen(ink(1.3));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(2.5, 3.5, 11, 9));
    // The filled band over the top of the outline serves as the title bar.
    p.fillRect(QRectF(2.5, 3.5, 11, 2.5), kInk);
}

void replay(QPainter& p) {
    // The arc starts at 100 degrees and spans 290, leaving a gap near the top where the triangle
    // head sits.
    arrowArc(p, QRectF(3, 3, 10, 10), 100, 290);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    tri(p, {5.5, 0.8}, {9.5, 3.2}, {5.8, 5.8});
}

void document(QPainter& p) {
    p.setPen(ink(1.2));
    p.setBrush(Qt::NoBrush);
    QPainterPath page;
    page.moveTo(3.5, 1.5);
    page.lineTo(9.5, 1.5);
    page.lineTo(12.5, 4.5);
    page.lineTo(12.5, 14.5);
    page.lineTo(3.5, 14.5);
    page.closeSubpath();
    p.drawPath(page);
}

void plus(QPainter& p, QPointF c) {
    p.setPen(ink(1.8, kAccent));
    p.drawLine(c + QPointF(-2.5, 0), c + QPointF(2.5, 0));
    p.drawLine(c + QPointF(0, -2.5), c + QPointF(0, 2.5));
}

void addFile(QPainter& p) {
    document(p);
    plus(p, {10.5, 11});
}

// Both shapes share the back and tab outline. The open folder adds a front flap slanting up from
// the bottom-left corner; the closed one just drops the right side to the bottom.
void folder(QPainter& p, bool open) {
    p.setPen(ink(1.2));
    p.setBrush(Qt::NoBrush);
    QPainterPath path;
    path.moveTo(1.5, 13.5);
    path.lineTo(1.5, 3.5);
    path.lineTo(6, 3.5);
    path.lineTo(7.5, 5);
    path.lineTo(13.5, 5);
    path.lineTo(13.5, 7.5);
    if (open) {
        path.moveTo(1.5, 13.5);
        path.lineTo(4, 7.5);
        path.lineTo(15, 7.5);
        path.lineTo(12.5, 13.5);
        path.closeSubpath();
    } else {
        path.lineTo(13.5, 13.5);
        path.closeSubpath();
    }
    p.drawPath(path);
}

void addFolder(QPainter& p) {
    folder(p, false);
    plus(p, {11, 10.5});
}

void globe(QPainter& p) {
    p.setPen(ink(1.1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(2, 2, 12, 12));
    p.drawEllipse(QRectF(5.5, 2, 5, 12));
    p.drawLine(QPointF(2, 8), QPointF(14, 8));
}

void remove(QPainter& p) {
    p.setPen(ink(2.0, QColor(255, 110, 90)));
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.drawLine(QPointF(12, 4), QPointF(4, 12));
}

void open(QPainter& p) {
    folder(p, true);
}

void game(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    p.drawRoundedRect(QRectF(1.5, 4.5, 13, 8), 3.5, 3.5);
    p.setBrush(QColor(90, 90, 90));
    p.drawRect(QRectF(3.5, 7.8, 4, 1.4));
    p.drawRect(QRectF(4.8, 6.5, 1.4, 4));
    p.setBrush(kAccent);
    p.drawEllipse(QRectF(10, 6.5, 2, 2));
    p.drawEllipse(QRectF(11.5, 8.8, 2, 2));
}

void contact(QPainter& p) {
    p.setPen(ink(1.3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawEllipse(QRectF(7, 3.8, 2, 2));
    p.drawRect(QRectF(7, 6.8, 2, 5.7));
}

QImage slot(const Drawing& draw) {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Each drawing is painted straight onto the transparent 16x16 image; SourceOver blends
    // overlapping parts, such as the accent dots over the gamepad body.
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    draw(p);
    return image;
}

// The same drawing in a dim grey: the look of a disabled button.
QImage greyed(const QImage& image) {
    // The format is converted to straight ARGB first, because writing qRgba(150, 150, 150, a) into
    // premultiplied pixels would give colour above alpha whenever alpha is under 150. Each pixel
    // keeps only its shape, with alpha scaled to 3/5 (255 becomes 153), and the result is
    // converted back for drawing into the sheets.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const int alpha = qAlpha(row[x]) * 3 / 5;
            row[x] = qRgba(150, 150, 150, alpha);
        }
    }
    return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

QImage toolbarSheet() {
    // Even slots hold the drawings, odd slots their disabled copies; 14 and 15 are the
    // muted and the sounding speaker.
    const Drawing drawings[kToolbarSlots / 2] = {
        playlist, play,         pause,   stop,      prior, next,   replayAll, mute, fullScreen,
        replay,   normalScreen, addFile, addFolder, globe, remove, open,      game, contact};
    QImage sheet(16 * kToolbarSlots, 16, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::transparent);
    QPainter p(&sheet);
    // Drawing i goes at x = 32i and its second version at 32i + 16. For i = 7, the mute icon, that
    // second slot holds the sounding speaker rather than a grey copy.
    for (int i = 0; i < kToolbarSlots / 2; ++i) {
        const QImage image = slot(drawings[i]);
        p.drawImage(32 * i, 0, image);
        p.drawImage(32 * i + 16, 0, i == 7 ? slot(sound) : greyed(image));
    }
    return sheet;
}

QImage listSheet() {
    // A yellow bolt with a thin brown outline; the sheet holds it at x 0 and its grey copy at x
    // 16.
    const QImage bolt = slot([](QPainter& p) {
        QPainterPath path;
        path.moveTo(9.5, 0.5);
        path.lineTo(3, 9);
        path.lineTo(7.5, 9);
        path.lineTo(5.5, 15.5);
        path.lineTo(13, 6);
        path.lineTo(8.5, 6);
        path.closeSubpath();
        p.setPen(QPen(QColor(150, 100, 0), 0.8));
        p.setBrush(QColor(255, 214, 0));
        p.drawPath(path);
    });
    QImage sheet(32, 16, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::transparent);
    QPainter p(&sheet);
    p.drawImage(0, 0, bolt);
    p.drawImage(16, 0, greyed(bolt));
    return sheet;
}

QImage programIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The icon is designed in a 64-unit square; for size 32 the scale is 0.5.
    p.scale(size / 64.0, size / 64.0);
    // A dark box (the "匣") with a yellow bolt on it.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 64));
    // The dark body is drawn first; the lighter strip drawn next overlaps its top edge as a lid.
    p.drawRoundedRect(QRectF(4, 8, 56, 50), 8, 8);
    p.setBrush(QColor(90, 90, 96));
    p.drawRoundedRect(QRectF(4, 6, 56, 12), 6, 6);
    QPainterPath bolt;
    bolt.moveTo(38, 16);
    bolt.lineTo(20, 38);
    bolt.lineTo(31, 38);
    bolt.lineTo(26, 56);
    bolt.lineTo(46, 31);
    bolt.lineTo(35, 31);
    bolt.closeSubpath();
    // The bolt is drawn last so it sits over both the body and the lid.
    p.setPen(QPen(QColor(150, 100, 0), 1.5));
    p.setBrush(QColor(255, 214, 0));
    p.drawPath(bolt);
    return image;
}

} // namespace mkicons
