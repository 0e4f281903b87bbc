// Draws the pictures of the sign-in window into Image/Login/. They are made for this
// client only; run this again after changing a drawing and commit the PNG files.
//
//   g++ -std=c++17 -fPIC scripts/draw_login_images.cpp -o /tmp/draw_login_images \
//       $(pkg-config --cflags --libs Qt5Gui) && /tmp/draw_login_images Image/Login
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <cstdio>

namespace {

QImage canvas(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// Banner of the sign-in window: a dusk gradient, soft out-of-focus lights and a lens
// aperture on the left.
QImage background() {
    QImage img = canvas(321, 141);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 321, 141);
    sky.setColorAt(0.0, QColor(22, 44, 92));
    sky.setColorAt(0.55, QColor(36, 94, 148));
    sky.setColorAt(1.0, QColor(40, 150, 160));
    p.fillRect(img.rect(), sky);

    const struct {
        qreal x, y, r;
        QColor c;
    } lights[] = {{250, 30, 28, QColor(255, 210, 140, 70)},  {290, 90, 20, QColor(255, 255, 255, 45)},
                  {200, 110, 34, QColor(140, 220, 255, 50)}, {150, 20, 16, QColor(255, 180, 200, 55)},
                  {310, 20, 12, QColor(255, 255, 200, 60)},  {120, 125, 22, QColor(255, 255, 255, 30)}};
    for (const auto& l : lights) {
        QRadialGradient g(l.x, l.y, l.r);
        g.setColorAt(0.0, l.c);
        QColor edge = l.c;
        edge.setAlpha(0);
        g.setColorAt(1.0, edge);
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(QPointF(l.x, l.y), l.r, l.r);
    }

    // Lens aperture: six blades inside a ring.
    const QPointF c(58, 58);
    p.setPen(QPen(QColor(255, 255, 255, 200), 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 34, 34);
    p.setPen(QPen(QColor(255, 255, 255, 150), 1.5));
    for (int i = 0; i < 6; ++i) {
        const qreal a = qDegreesToRadians(60.0 * i);
        const qreal b = qDegreesToRadians(60.0 * i + 75.0);
        p.drawLine(c + QPointF(30 * qCos(a), 30 * qSin(a)), c + QPointF(12 * qCos(b), 12 * qSin(b)));
    }
    p.setBrush(QColor(255, 255, 255, 60));
    p.drawEllipse(c, 11, 11);

    // A thin line along the bottom where the form begins.
    p.setPen(QPen(QColor(255, 255, 255, 90), 1));
    p.drawLine(QPointF(0, 140.5), QPointF(321, 140.5));
    return img;
}

// A person: head and shoulders.
QImage userIcon() {
    QImage img = canvas(24, 26);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 110, 160));
    p.drawEllipse(QPointF(12, 8.5), 5.5, 5.5);
    QPainterPath body;
    body.moveTo(2, 24);
    body.cubicTo(2, 15, 22, 15, 22, 24);
    body.closeSubpath();
    p.drawPath(body);
    return img;
}

// A padlock.
QImage passIcon() {
    QImage img = canvas(24, 26);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(70, 110, 160), 2.6));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(6.5, 2.5, 11, 13), 0, 180 * 16);
    p.drawLine(QPointF(6.5, 9), QPointF(6.5, 12));
    p.drawLine(QPointF(17.5, 9), QPointF(17.5, 12));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 110, 160));
    p.drawRoundedRect(QRectF(3.5, 11, 17, 13), 2.5, 2.5);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(12, 16.5), 2, 2);
    p.drawRect(QRectF(11.2, 17, 1.6, 4));
    return img;
}

// The close button of the frameless window: a cross on a soft red corner tab.
QImage closeButton() {
    QImage img = canvas(48, 24);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tab;
    tab.moveTo(0, 0);
    tab.lineTo(48, 0);
    tab.lineTo(48, 24);
    tab.lineTo(8, 24);
    tab.quadTo(0, 24, 0, 16);
    tab.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 60, 60, 210));
    p.drawPath(tab);
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(19, 7), QPointF(29, 17));
    p.drawLine(QPointF(29, 7), QPointF(19, 17));
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("Image/Login");
    QDir().mkpath(out);
    const QDir dir(out);
    bool ok = background().save(dir.filePath("login_bg.png"));
    ok = userIcon().save(dir.filePath("user_icon.png")) && ok;
    ok = passIcon().save(dir.filePath("pass_icon.png")) && ok;
    ok = closeButton().save(dir.filePath("close_btn_a.png")) && ok;
    if (!ok)
        std::fprintf(stderr, "cannot write the pictures into %s\n", qPrintable(out));
    return ok ? 0 : 1;
}
