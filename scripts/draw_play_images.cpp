// Draws the still pictures of the large view into Image/Play/: the two quarter-turn
// arrows of its tool bar (left.png anticlockwise, right.png clockwise) and the loading
// indicator (wait.png). They are made for this client only; run this again after
// changing a drawing and commit the PNG files. The tip animations beside them come
// from scripts/playanim.
//
//   QTGUI=$(pkg-config --cflags --libs Qt5Gui)
//   g++ -std=c++17 -fPIC scripts/draw_play_images.cpp -o /tmp/draw_play_images $QTGUI
//   QT_QPA_PLATFORM=offscreen /tmp/draw_play_images Image/Play
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cstdio>

namespace {

constexpr int kArrowSide = 32;

// A three-quarter circle with an arrow head at its end, turning clockwise when
// clockwise is true (the head at the top right pointing right), else mirrored.
QImage turnArrow(bool clockwise) {
    QImage img(kArrowSide, kArrowSide, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (!clockwise) {
        p.translate(kArrowSide, 0);
        p.scale(-1, 1);
    }
    const QColor ink(48, 60, 78);
    const QRectF ring(6, 7, 20, 20);
    // The arc starts at the top (90 degrees) and runs 270 degrees counter-clockwise in
    // Qt's angle sense, which on screen leaves the gap at the top right.
    QPen pen(ink, 3.2, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.drawArc(ring, 90 * 16, 270 * 16);
    // The head at the arc's end point (the top of the ring), pointing right.
    const QPointF tip(22.5, 7);
    QPainterPath head;
    head.moveTo(tip);
    head.lineTo(tip.x() - 7.5, tip.y() - 5.5);
    head.lineTo(tip.x() - 7.5, tip.y() + 5.5);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(head);
    // A small square in the middle: the photo being turned.
    p.setBrush(QColor(64, 140, 220));
    p.drawRoundedRect(QRectF(12.5, 13.5, 7, 7), 1.2, 1.2);
    return img;
}

// The loading indicator: a dark translucent pill, 150 x 30, with a ring of dots of
// rising strength and the text "正在加载...".
QImage waitPicture() {
    QImage img(150, 30, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 30, 30, 190));
    p.drawRoundedRect(QRectF(0.5, 0.5, 149, 29), 14, 14);
    const QPointF centre(20, 15);
    for (int i = 0; i < 8; ++i) {
        const double angle = i * M_PI / 4.0;
        const QPointF dot(centre.x() + 8 * std::cos(angle), centre.y() + 8 * std::sin(angle));
        p.setBrush(QColor(255, 255, 255, 40 + i * 30));
        p.drawEllipse(dot, 2.2, 2.2);
    }
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(14);
    p.setFont(font);
    p.setPen(QColor(240, 240, 240));
    p.drawText(QRectF(36, 0, 110, 30), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("正在加载..."));
    return img;
}

bool save(const QImage& img, const QString& folder, const char* name) {
    const QString path = folder + QLatin1Char('/') + QLatin1String(name);
    if (!img.save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    bool ok = save(turnArrow(false), folder, "left.png");
    ok = save(turnArrow(true), folder, "right.png") && ok;
    ok = save(waitPicture(), folder, "wait.png") && ok;
    return ok ? 0 : 1;
}
