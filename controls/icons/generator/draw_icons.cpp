// Draws the 24 x 24 palette icons of the controls pack into the folder given as the only argument.
// The PNG files it writes are kept in the repository; run it again only to change a picture:
//   cmake --build build --target ostrik_draw_icons && build/controls/icons/ostrik_draw_icons controls/icons
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

namespace {

// The sixteen colours of the classic palette, which the palette icons are limited to.
const QList<QRgb> sixteenColours = {
    qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
    qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
};

// Chooses the PNG format main writes. Palette16 becomes 8-bit indexed with a sixteen-entry table.
// Rgb is converted to RGB888, which drops alpha, so those icons paint their own opaque background.
// Rgba keeps the ARGB32 drawing surface unchanged.
enum class Kind { Palette16, Rgb, Rgba };

// A 3 x 5 pixel font for the few characters the icons show.
const std::map<QChar, const char *> glyphs = {
    {'0', "111101101101111"}, {'1', "010110010010111"}, {'2', "111001111100111"}, {'3', "111001111001111"},
    {'4', "101101111001001"}, {'5', "111100111001111"}, {'7', "111001010010010"}, {'8', "111101111101111"},
    {'9', "111101111001111"}, {'A', "010101111101101"}, {'B', "110101110101110"}, {'C', "111100100100111"},
    {'E', "111100111100111"}, {'F', "111100110100100"}, {'%', "101001010100101"}, {'a', "000011101101011"},
    {'.', "000000000000010"},
};

// Each glyph is fifteen characters read row by row, three per row and five rows, so a pixel is at
// index row * 3 + col. Only pixels below column and row 24 are set, so text running off the right
// or bottom edge is cut rather than written outside the image.
void text(QImage &image, int x, int y, const QString &characters, QRgb colour)
{
    // The pen moves four pixels per character, three for the glyph and one for the gap, even for a
    // character with no glyph, which leaves a blank. For example, "A50F" at x = 2 fills columns 2
    // to 16.
    for (QChar c : characters) {
        const auto glyph = glyphs.find(c);
        if (glyph != glyphs.end())
            for (int row = 0; row < 5; ++row)
                for (int col = 0; col < 3; ++col)
                    if (glyph->second[row * 3 + col] == '1' && x + col < 24 && y + row < 24)
                        image.setPixel(x + col, y + row, colour);
        x += 4;
    }
}

// A 5 x 5 percent sign.
void percent(QImage &image, int x, int y, QRgb colour)
{
    // Unlike text(), this writes without bounds checks, so x and y must be at most 19. Both
    // callers use (10, 10), whose block ends at column and row 14.
    const char *rows[] = {"11001", "11010", "00100", "01011", "10011"};
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 5; ++col)
            if (rows[row][col] == '1')
                image.setPixel(x + col, y + row, colour);
}

void editBox(QPainter &p, const QRect &box, QColor fill)
{
    p.setPen(QColor(128, 128, 128));
    p.setBrush(fill);
    // A rectangle drawn with a one-pixel pen covers one extra pixel on the right and bottom, so
    // shrinking it by one makes the outline fill exactly the given box.
    p.drawRect(box.adjusted(0, 0, -1, -1));
    p.setPen(QColor(64, 64, 64));
    // A darker line runs one pixel inside the top edge, between the side borders.
    p.drawLine(box.left() + 1, box.top() + 1, box.right() - 1, box.top() + 1);
}

void drawHexEdit(QImage &image)
{
    QPainter p(&image);
    p.fillRect(image.rect(), Qt::white);
    p.setPen(Qt::black);
    p.drawRect(0, 0, 23, 23);
    p.fillRect(1, 1, 5, 22, QColor(192, 192, 192));
    p.setPen(QColor(128, 128, 128));
    p.drawLine(18, 1, 18, 22);
    // The painter is ended before text() and setPixel write single pixels, so those writes land on
    // the finished painting.
    p.end();
    for (int row = 0; row < 3; ++row) {
        // Rows start at y = 3, 10 and 17. The last row's five-pixel glyphs end at 21, inside the
        // border drawn at 23.
        const int y = 3 + row * 7;
        text(image, 2, y, QString::number(row), sixteenColours[4]);
        text(image, 7, y, row == 1 ? "C3" : (row == 0 ? "A5" : "0F"), sixteenColours[0]);
        image.setPixel(20, y + 2, sixteenColours[1]);
        image.setPixel(21, y + 1, sixteenColours[1]);
        image.setPixel(20, y + 4, sixteenColours[1]);
    }
}

void drawHexLine(QImage &image)
{
    QPainter p(&image);
    p.fillRect(image.rect(), Qt::transparent);
    // Two 9-pixel-tall boxes at y = 2 and 13. The text below starts two rows inside each, so its
    // five rows end at y + 6, before the bottom border.
    editBox(p, QRect(0, 2, 24, 9), Qt::white);
    editBox(p, QRect(0, 13, 24, 9), Qt::white);
    p.end();
    text(image, 2, 4, "A50F", sixteenColours[4]);
    text(image, 2, 15, "aB.C", sixteenColours[1]);
}

void drawAnalogMeter(QImage &image)
{
    QPainter p(&image);
    p.fillRect(image.rect(), Qt::transparent);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawRect(0, 2, 23, 20);
    // The scale: an arc with five ticks, its last part in red.
    p.setBrush(Qt::NoBrush);
    // Qt arc angles are in sixteenths of a degree, so this arc runs from 30 to 150 degrees. The
    // two red arcs below cover only 30 to 60 degrees, on slightly smaller circles.
    p.drawArc(QRect(2, 6, 20, 20), 30 * 16, 120 * 16);
    p.setPen(QPen(QColor(255, 0, 0), 1));
    p.drawArc(QRect(3, 7, 18, 18), 30 * 16, 30 * 16);
    p.drawArc(QRect(4, 8, 16, 16), 30 * 16, 30 * 16);
    p.setPen(QPen(Qt::black, 1));
    for (int i = 0; i <= 4; ++i) {
        // Ticks fall at 150, 120, 90, 60 and 30 degrees, from radius 7 to 10 around (12, 16). The
        // sine is subtracted because image y grows downward. For i = 2 the tick runs from (12, 9)
        // to (12, 6).
        const double a = (150 - i * 30) * 3.14159265 / 180;
        p.drawLine(QPointF(12 + 7 * std::cos(a), 16 - 7 * std::sin(a)),
                   QPointF(12 + 10 * std::cos(a), 16 - 10 * std::sin(a)));
    }
    // The needle on its pivot.
    p.setPen(QPen(QColor(0, 0, 128), 1));
    p.drawLine(12, 17, 17, 8);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 128));
    p.drawRect(10, 16, 4, 3);
}

void drawImageSwitch(QImage &image)
{
    QPainter p(&image);
    p.fillRect(image.rect(), Qt::transparent);
    // The framed picture.
    p.setPen(QColor(128, 128, 128));
    p.setBrush(QColor(0, 128, 128));
    // Shapes are painted in order, each over the last: first the frame, then the green polygon and
    // the yellow disc inside it.
    p.drawRect(11, 5, 12, 14);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 128, 0));
    p.drawPolygon(QPolygon({{12, 19}, {16, 12}, {19, 16}, {21, 14}, {23, 19}}));
    p.setBrush(QColor(255, 255, 0));
    p.drawEllipse(QRect(18, 7, 3, 3));
    // The bulb.
    p.setPen(QColor(128, 128, 0));
    p.setBrush(QColor(255, 255, 0));
    p.drawEllipse(QRect(1, 3, 9, 10));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255));
    p.drawRect(3, 5, 2, 2);
    p.setBrush(QColor(128, 128, 128));
    p.drawRect(3, 13, 5, 4);
    p.setPen(QColor(0, 0, 0));
    p.drawLine(3, 14, 7, 14);
    p.drawLine(3, 16, 7, 16);
    p.drawLine(4, 18, 6, 18);
}

void drawLeverSwitch(QImage &image)
{
    QPainter p(&image);
    p.fillRect(image.rect(), Qt::transparent);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(QColor(0, 255, 255));
    // The ring goes first, then the grey slot and the white lever. The red knob is drawn last, so
    // it covers the lever's top, which starts at y = 5 while the knob reaches y = 8.
    p.drawEllipse(QRect(3, 5, 18, 18));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(128, 128, 128));
    p.drawEllipse(QRect(9, 7, 6, 14));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRect(10, 5, 4, 10), 2, 2);
    p.setBrush(QColor(255, 0, 0));
    p.drawEllipse(QRect(8, 0, 8, 9));
}

void drawPushPullSwitch(QImage &image)
{
    QPainter p(&image);
    p.fillRect(image.rect(), Qt::transparent);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(128, 128, 128), 1));
    p.setBrush(Qt::white);
    p.drawRect(15, 0, 8, 23);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(128, 128, 128));
    // The three polygons share the vertices (10, 5), (2, 5), (21, 2) and (18, 12), so neighbouring
    // faces meet edge to edge. The blue rectangle below then hangs from the edge between (9, 12)
    // and (18, 12).
    p.drawPolygon(QPolygon({{21, 2}, {21, 22}, {18, 22}, {18, 12}, {10, 5}}));
    p.setBrush(QColor(192, 192, 192));
    p.drawPolygon(QPolygon({{17, 2}, {21, 2}, {10, 5}, {2, 5}}));
    p.setBrush(QColor(0, 0, 128));
    p.drawPolygon(QPolygon({{9, 12}, {18, 12}, {10, 5}, {2, 5}}));
    p.setBrush(QColor(0, 0, 255));
    p.drawRect(9, 12, 9, 10);
}

void drawGauge(QImage &image)
{
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(240, 240, 240));
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 6, 23, 11);
    // fillRect ignores the pen, so the two fills sit just inside the frame: blue over columns 1 to
    // 13 and red over 14 to 22. The percent sign at x = 10 spans columns 10 to 14, so its last
    // column falls on the red part.
    p.fillRect(1, 7, 13, 10, QColor(0, 0, 255));
    p.fillRect(14, 7, 9, 10, QColor(255, 0, 0));
    p.end();
    percent(image, 10, 10, qRgb(255, 255, 255));
}

void drawGauge3D(QImage &image)
{
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(image.rect(), QColor(240, 240, 240));
    QLinearGradient shade(0, 6, 0, 18);
    shade.setColorAt(0, QColor(160, 200, 255));
    shade.setColorAt(0.5, QColor(0, 70, 210));
    shade.setColorAt(1, QColor(0, 20, 90));
    QLinearGradient rest(0, 6, 0, 18);
    rest.setColorAt(0, QColor(250, 250, 250));
    rest.setColorAt(1, QColor(150, 150, 150));
    p.setPen(QColor(90, 90, 90));
    p.setBrush(rest);
    // With antialiasing on, the half-pixel offsets put the one-pixel outline on pixel centres.
    // Both gradients run from y = 6 to 18, the height of the bar.
    p.drawRoundedRect(QRectF(0.5, 6.5, 23, 11), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawRoundedRect(QRectF(1, 7, 14, 10), 2, 2);
    p.end();
    percent(image, 10, 10, qRgb(255, 255, 255));
}

void drawLamp(QPainter &p, const QRectF &box, QColor dark, QColor light)
{
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bezel(box.topLeft(), box.bottomRight());
    bezel.setColorAt(0, QColor(250, 250, 250));
    bezel.setColorAt(1, QColor(90, 90, 90));
    p.setPen(QColor(60, 60, 60));
    p.setBrush(bezel);
    p.drawEllipse(box);
    // The glow's centre is moved up and left by an eighth of the box, and its radius is the width
    // over 2.6. The inner ellipse is inset by a sixth on each side. For the 21-pixel TLED box,
    // that is a 14-pixel disc with its highlight about 2.6 pixels off centre and a radius near
    // 8.1.
    QRadialGradient glow(box.center() - QPointF(box.width() / 8, box.height() / 8), box.width() / 2.6);
    glow.setColorAt(0, light);
    glow.setColorAt(1, dark);
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(box.adjusted(box.width() / 6, box.height() / 6, -box.width() / 6, -box.height() / 6));
}

void drawLED(QImage &image)
{
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(240, 240, 240));
    drawLamp(p, QRectF(1.5, 1.5, 21, 21), QColor(0, 110, 0), QColor(170, 255, 170));
}

void drawLEDLabel(QImage &image)
{
    QPainter p(&image);
    p.fillRect(image.rect(), QColor(240, 240, 240));
    drawLamp(p, QRectF(0.5, 5.5, 13, 13), QColor(140, 0, 0), QColor(255, 170, 170));
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::NoBrush);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath letter;
    // Draws an A as two strokes from a 2-pixel pen: the peak from (14.5, 19) through (18.5, 5) to
    // (22.5, 19), then the crossbar at y = 14.
    letter.moveTo(14.5, 19);
    letter.lineTo(18.5, 5);
    letter.lineTo(22.5, 19);
    letter.moveTo(16, 14);
    letter.lineTo(21, 14);
    p.drawPath(letter);
}

void drawRangeEdit(QImage &image, QColor fill, QColor digits, int top)
{
    QPainter p(&image);
    // The box is 11 pixels tall from top. The digits start at top + 3 and end at top + 7, beside a
    // vertical bar at x = 17. With top = 6 the box fills rows 6 to 16. With top = 11 it leaves
    // rows 1 to 5 free for drawCaption.
    editBox(p, QRect(0, top, 24, 11), fill);
    p.setPen(Qt::black);
    p.drawLine(17, top + 3, 17, top + 8);
    p.end();
    // text() takes a QRgb, so the QColor is converted here.
    text(image, 2, top + 3, "125", digits.rgba());
}

void drawCaption(QImage &image)
{
    QPainter p(&image);
    p.setPen(QColor(0, 0, 0));
    p.drawLine(6, 3, 16, 3);
    p.drawLine(6, 5, 12, 5);
    p.end();
    // The letter takes columns 1 to 3 and rows 1 to 5. The two lines beside it start at column 6,
    // clear of the glyph.
    text(image, 1, 1, "A", qRgba(0, 0, 0, 255));
}

struct Icon
{
    // The name is both the PNG file name and the control class name the designer plugin looks up.
    const char *name;
    Kind kind;
    std::function<void(QImage &)> draw;
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    // Exit code 2 means wrong arguments. Exit code 1, below, means a file could not be written,
    // and it stops at that icon, so later icons are not written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const Icon icons[] = {
        {"THexEdit", Kind::Palette16, drawHexEdit},
        {"THexLine", Kind::Palette16, drawHexLine},
        {"TAnalogMeter", Kind::Palette16, drawAnalogMeter},
        {"TImageSwitch", Kind::Palette16, drawImageSwitch},
        {"TLeverSwitch", Kind::Palette16, drawLeverSwitch},
        {"TPushPullSwitch", Kind::Palette16, drawPushPullSwitch},
        {"TGauge", Kind::Rgb, drawGauge},
        {"TGauge3D", Kind::Rgb, drawGauge3D},
        {"TLED", Kind::Rgb, drawLED},
        {"TLEDLabel", Kind::Rgb, drawLEDLabel},
        {"TRangeEdit", Kind::Rgba, [](QImage &i) { drawRangeEdit(i, Qt::white, Qt::black, 6); }},
        {"TFloatRangeEdit", Kind::Rgba,
         [](QImage &i) { drawRangeEdit(i, QColor(255, 255, 128), QColor(0, 128, 0), 6); }},
        {"TRangeInput", Kind::Rgba,
         [](QImage &i) {
             drawCaption(i);
             drawRangeEdit(i, Qt::white, Qt::black, 11);
         }},
        {"TFloatRangeInput", Kind::Rgba,
         [](QImage &i) {
             drawCaption(i);
             drawRangeEdit(i, QColor(255, 255, 128), QColor(0, 128, 0), 11);
         }},
    };
    for (const Icon &icon : icons) {
        QImage image(24, 24, QImage::Format_ARGB32);
        // Pixels no draw function touches stay fully transparent. Rgba icons keep them that way,
        // and Palette16 maps them to the transparent entry.
        image.fill(Qt::transparent);
        icon.draw(image);
        QImage out;
        switch (icon.kind) {
        case Kind::Palette16: {
            // Sixteen entries: the classic colours with magenta, which no icon uses, made transparent.
            const int transparent = 13;
            QList<QRgb> table = sixteenColours;
            table[transparent] = qRgba(0, 0, 0, 0);
            out = QImage(24, 24, QImage::Format_Indexed8);
            out.setColorTable(table);
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 24; ++x) {
                    const QRgb pixel = image.pixel(x, y);
                    int best = transparent;
                    // Pixels at least half opaque take the nearest of the fifteen other colours by
                    // squared RGB distance. Because the test is strict, a tie keeps the lower
                    // index. For example, (100, 100, 100) is 2352 from grey (128, 128, 128) and
                    // 30000 from black, so it becomes index 8.
                    if (qAlpha(pixel) >= 128) {
                        // This starts above the largest possible distance, 3 × 255² = 195075, so
                        // the first colour checked always replaces it.
                        int bestDistance = 1 << 30;
                        for (int i = 0; i < 16; ++i) {
                            if (i == transparent)
                                continue;
                            const int dr = qRed(pixel) - qRed(sixteenColours[i]);
                            const int dg = qGreen(pixel) - qGreen(sixteenColours[i]);
                            const int db = qBlue(pixel) - qBlue(sixteenColours[i]);
                            const int d = dr * dr + dg * dg + db * db;
                            if (d < bestDistance) {
                                bestDistance = d;
                                best = i;
                            }
                        }
                    }
                    out.setPixel(x, y, uint(best));
                }
            break;
        }
        case Kind::Rgb:
            out = image.convertToFormat(QImage::Format_RGB888);
            break;
        case Kind::Rgba:
            out = image;
            break;
        }
        // Writes folder/<name>.png, with a forward slash as the separator.
        const QString path = folder + QLatin1Char('/') + QLatin1String(icon.name) + QStringLiteral(".png");
        if (!out.save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
