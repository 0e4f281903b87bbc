// Draws the icons of the mark tool's tool bar into Image/toolIcons/: the two shapes of
// a new marker and the five marker colours. They are made for this client only; run
// this again after changing a drawing and commit the PNG files.
//
//   g++ -std=c++17 -fPIC scripts/draw_tool_icons.cpp -o /tmp/draw_tool_icons \
//       $(pkg-config --cflags --libs Qt5Gui) && /tmp/draw_tool_icons Image/toolIcons
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

constexpr int kSide = 32;

QImage canvas() {
    QImage img(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// A dashed selection corner in each corner, so the shape icons read as "draw a frame".
void drawCornerTicks(QPainter& p) {
    p.setPen(QPen(QColor(120, 120, 120), 1.5));
    const int e = kSide - 3;
    p.drawLine(2, 2, 7, 2);
    p.drawLine(2, 2, 2, 7);
    p.drawLine(e, 2, e - 5, 2);
    p.drawLine(e, 2, e, 7);
    p.drawLine(2, e, 7, e);
    p.drawLine(2, e, 2, e - 5);
    p.drawLine(e, e, e - 5, e);
    p.drawLine(e, e, e, e - 5);
}

QImage squareIcon() {
    QImage img = canvas();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    drawCornerTicks(p);
    p.setPen(QPen(QColor(40, 40, 40), 2.5));
    p.setBrush(QColor(255, 255, 255, 180));
    p.drawRect(QRectF(7.5, 10.5, 17, 12));
    return img;
}

QImage ellipseIcon() {
    QImage img = canvas();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    drawCornerTicks(p);
    p.setPen(QPen(QColor(40, 40, 40), 2.5));
    p.setBrush(QColor(255, 255, 255, 180));
    p.drawEllipse(QRectF(6.5, 10.5, 19, 12));
    return img;
}

// A round colour swatch with a light rim and a soft highlight.
QImage colourIcon(const QColor& colour) {
    QImage img = canvas();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour.darker(150), 1.5));
    p.setBrush(colour);
    p.drawEllipse(QRectF(4.5, 4.5, 23, 23));
    QColor shine(255, 255, 255, 90);
    p.setPen(Qt::NoPen);
    p.setBrush(shine);
    p.drawEllipse(QRectF(9, 8, 8, 5));
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("Image/toolIcons");
    QDir().mkpath(out);
    bool ok = squareIcon().save(out + "/square.png") && ellipseIcon().save(out + "/ellipse.png");
    // The marker colours as the SVG colour names give them.
    const char* names[] = {"red", "green", "blue", "yellow", "orange"};
    for (const char* name : names)
        ok = colourIcon(QColor(QString::fromLatin1(name))).save(out + "/" + name + ".png") && ok;
    if (!ok) {
        std::fprintf(stderr, "could not write the icons into %s\n", qPrintable(out));
        return 1;
    }
    return 0;
}
