// Draws the tip animations of the client with QPainter and writes them as looping
// GIFs: error.gif (a red warning disc with a cross that pops in and shakes) and
// cry.gif (a sad face shedding tears). Usage: playanim <output folder>
#include "gifwriter.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cstdio>

namespace {

constexpr int kSide = 160;

QImage blankFrame() {
    QImage img(kSide, kSide, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    return img;
}

// Springy pop-in: overshoots a little and settles at 1.
double popScale(double t) {
    if (t >= 1.0)
        return 1.0;
    return 1.0 - std::cos(t * M_PI * 2.5) * std::exp(-5.0 * t);
}

QImage errorFrame(int i, int count) {
    QImage img = blankFrame();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(kSide / 2.0, kSide / 2.0);

    const double t = double(i) / count;
    const double scale = popScale(t * 2.2);
    // After the pop the disc shakes its head twice.
    const double shake = t > 0.45 ? std::sin((t - 0.45) * M_PI * 8) * 12.0 * (1.0 - t) : 0.0;
    p.rotate(shake);
    p.scale(scale, scale);

    const double r = kSide * 0.36;
    // Pulse ring while the disc settles.
    if (t > 0.2 && t < 0.75) {
        const double grow = (t - 0.2) / 0.55;
        QPen ring(QColor(255, 120, 110), 6.0 * (1.0 - grow) + 1.0);
        p.setPen(ring);
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(0, 0), r + 6 + grow * 14, r + 6 + grow * 14);
    }
    p.setPen(QPen(QColor(150, 20, 20), 4));
    p.setBrush(QColor(222, 45, 38));
    p.drawEllipse(QPointF(0, 0), r, r);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 90, 80));
    p.drawEllipse(QPointF(-r * 0.25, -r * 0.3), r * 0.45, r * 0.3);

    QPen cross(Qt::white, r * 0.24, Qt::SolidLine, Qt::RoundCap);
    p.setPen(cross);
    const double a = r * 0.42;
    p.drawLine(QPointF(-a, -a), QPointF(a, a));
    p.drawLine(QPointF(a, -a), QPointF(-a, a));
    return img;
}

void drawTear(QPainter& p, QPointF top, double size) {
    QPainterPath drop;
    drop.moveTo(top);
    drop.cubicTo(top + QPointF(size * 0.9, size * 1.1), top + QPointF(size * 0.8, size * 2.0),
                 top + QPointF(0, size * 2.0));
    drop.cubicTo(top + QPointF(-size * 0.8, size * 2.0), top + QPointF(-size * 0.9, size * 1.1), top);
    p.setPen(QPen(QColor(30, 110, 200), 1.5));
    p.setBrush(QColor(80, 170, 250));
    p.drawPath(drop);
}

QImage cryFrame(int i, int count) {
    QImage img = blankFrame();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(kSide / 2.0, kSide / 2.0);

    const double t = double(i) / count;
    const double sob = std::sin(t * M_PI * 4) * 2.0;  // the face heaves with each sob
    p.translate(0, sob);

    const double r = kSide * 0.34;
    p.setPen(QPen(QColor(214, 150, 20), 4));
    p.setBrush(QColor(255, 206, 70));
    p.drawEllipse(QPointF(0, 0), r, r);

    // Brows raised in the middle.
    QPen line(QColor(110, 70, 20), 4, Qt::SolidLine, Qt::RoundCap);
    p.setPen(line);
    p.drawLine(QPointF(-r * 0.62, -r * 0.38), QPointF(-r * 0.2, -r * 0.55));
    p.drawLine(QPointF(r * 0.62, -r * 0.38), QPointF(r * 0.2, -r * 0.55));
    // Eyes squeezed shut.
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(-r * 0.62, -r * 0.28, r * 0.42, r * 0.3), 0, 180 * 16);
    p.drawArc(QRectF(r * 0.2, -r * 0.28, r * 0.42, r * 0.3), 0, 180 * 16);
    // Trembling mouth turned down.
    const double tremble = std::sin(t * M_PI * 8) * 1.5;
    p.drawArc(QRectF(-r * 0.38, r * 0.32 + tremble, r * 0.76, r * 0.5), 20 * 16, 140 * 16);

    // Two tears per eye, half a cycle apart, running down the cheeks.
    for (int side = -1; side <= 1; side += 2) {
        for (int k = 0; k < 2; ++k) {
            const double phase = std::fmod(t + k * 0.5, 1.0);
            const double x = side * r * (0.42 + phase * 0.12);
            const double y = -r * 0.05 + phase * r * 1.25;
            drawTear(p, QPointF(x, y), 5.0 + 3.0 * (1.0 - phase));
        }
    }
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: playanim <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.exists() && !QDir().mkpath(out.path())) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }

    GifWriter error;
    const int errorFrames = 20;
    for (int i = 0; i < errorFrames; ++i)
        error.addFrame(errorFrame(i, errorFrames), 5);

    GifWriter cry;
    const int cryFrames = 16;
    for (int i = 0; i < cryFrames; ++i)
        cry.addFrame(cryFrame(i, cryFrames), 7);

    if (!error.save(out.filePath("error.gif")) || !cry.save(out.filePath("cry.gif"))) {
        std::fprintf(stderr, "cannot write the animations\n");
        return 1;
    }
    return 0;
}
