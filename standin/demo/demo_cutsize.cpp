// The sample studio's crop sizes (systemset/getcutsize) and its room-effect templates.
//
// On start the template root <data>/templates/ is generated afresh: a few room
// pictures drawn here (no text: the demo runs without a GUI application) in
// "模板/卧室/", "模板/客厅/" and "模板/其他/", each with its frame file beside it (the
// picture's name with the suffix "txt"): line 1 the frame count, then per frame the
// corners that receive a photo's top-left, bottom-left, bottom-right and top-right
// corners as "x,y" in the picture's pixels. Some frames are drawn in perspective, and
// some frame files use Windows line ends, as files made on studio PCs do.
#include "demostudio.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>

namespace standin {

namespace {

QPolygonF poly(std::initializer_list<QPointF> points) {
    return QPolygonF(QVector<QPointF>(points));
}

// One photo frame of a sample template, corners in the order of the frame file.
struct Frame {
    QPointF topLeft, bottomLeft, bottomRight, topRight;
    QPolygonF polygon() const { return poly({topLeft, topRight, bottomRight, bottomLeft}); }
};

Frame rectFrame(qreal x, qreal y, qreal w, qreal h) {
    return Frame{QPointF(x, y), QPointF(x, y + h), QPointF(x + w, y + h), QPointF(x + w, y)};
}

// A wall with a floor, lit from the left.
void paintRoom(QPainter& p, const QSize& size, const QColor& wall, const QColor& floor, int floorTop) {
    QLinearGradient light(0, 0, size.width(), 0);
    light.setColorAt(0, wall.lighter(115));
    light.setColorAt(1, wall.darker(115));
    p.fillRect(QRect(0, 0, size.width(), floorTop), light);
    QLinearGradient ground(0, floorTop, 0, size.height());
    ground.setColorAt(0, floor.darker(120));
    ground.setColorAt(1, floor);
    p.fillRect(QRect(0, floorTop, size.width(), size.height() - floorTop), ground);
    p.fillRect(QRect(0, floorTop - 6, size.width(), 6), wall.darker(160));  // skirting board
}

// An empty picture frame on the wall: a wooden border around a pale mount.
void paintEmptyFrame(QPainter& p, const Frame& f) {
    const QPolygonF inner = f.polygon();
    const QPointF centre = (f.topLeft + f.topRight + f.bottomLeft + f.bottomRight) / 4;
    QPolygonF outer;
    for (const QPointF& corner : inner)
        outer << centre + (corner - centre) * 1.08;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));  // shadow
    p.drawPolygon(outer.translated(6, 8));
    p.setBrush(QColor(110, 72, 40));
    p.drawPolygon(outer);
    p.setBrush(QColor(238, 234, 226));
    p.drawPolygon(inner);
}

void paintBed(QPainter& p, int x, int y, int w, int h) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 84, 60));
    p.drawRoundedRect(QRect(x, y - h / 2, w, h / 2 + 10), 12, 12);  // headboard
    p.setBrush(QColor(245, 245, 250));
    p.drawRoundedRect(QRect(x - 20, y, w + 40, h), 16, 16);
    p.setBrush(QColor(170, 190, 220));
    p.drawRoundedRect(QRect(x - 20, y + h / 3, w + 40, h * 2 / 3), 16, 16);  // cover
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRect(x + 30, y + 10, w / 3, h / 5), 10, 10);
    p.drawRoundedRect(QRect(x + w - 30 - w / 3, y + 10, w / 3, h / 5), 10, 10);
}

void paintSofa(QPainter& p, int x, int y, int w, int h, const QColor& colour) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour.darker(115));
    p.drawRoundedRect(QRect(x, y, w, h / 2), 18, 18);  // back
    p.setBrush(colour);
    p.drawRoundedRect(QRect(x, y + h / 3, w, h * 2 / 3), 18, 18);  // seat
    p.setBrush(colour.darker(130));
    p.drawRoundedRect(QRect(x - 25, y + h / 4, 50, h * 3 / 4), 16, 16);  // arms
    p.drawRoundedRect(QRect(x + w - 25, y + h / 4, 50, h * 3 / 4), 16, 16);
}

void paintPlant(QPainter& p, int x, int floorY) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 90, 60));
    p.drawRect(QRect(x - 25, floorY - 70, 50, 70));
    p.setBrush(QColor(60, 130, 70));
    for (int i = 0; i < 5; ++i)
        p.drawEllipse(QPointF(x - 40 + i * 20, floorY - 110 - (i % 2) * 30), 28, 44);
}

struct Template {
    QString folder;  // below the template root
    QString fileName;
    QSize size;
    QList<Frame> frames;
    bool windowsLineEnds;
    void (*furnish)(QPainter&, const QSize&);
};

void furnishBedroom(QPainter& p, const QSize& s) {
    paintRoom(p, s, QColor(214, 196, 170), QColor(150, 110, 80), s.height() * 3 / 4);
    paintBed(p, s.width() / 2 - 240, s.height() * 3 / 4 - 120, 480, 200);
}

void furnishBedroomWide(QPainter& p, const QSize& s) {
    paintRoom(p, s, QColor(190, 205, 215), QColor(140, 120, 100), s.height() * 7 / 10);
    paintBed(p, s.width() / 2 - 220, s.height() * 7 / 10 - 110, 440, 180);
    paintPlant(p, 120, s.height() * 7 / 10);
}

void furnishLivingRoom(QPainter& p, const QSize& s) {
    paintRoom(p, s, QColor(236, 226, 205), QColor(120, 100, 90), s.height() * 3 / 4);
    paintSofa(p, s.width() / 2 - 330, s.height() * 3 / 4 - 170, 660, 170, QColor(90, 110, 140));
    paintPlant(p, s.width() - 110, s.height() * 3 / 4);
}

void furnishLivingRoomSide(QPainter& p, const QSize& s) {
    // A wall seen at an angle on the left, the back wall on the right.
    paintRoom(p, s, QColor(225, 215, 200), QColor(130, 105, 85), s.height() * 4 / 5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(205, 190, 170));
    p.drawPolygon(poly({QPointF(0, 0), QPointF(s.width() * 0.45, s.height() * 0.12),
                        QPointF(s.width() * 0.45, s.height() * 0.8), QPointF(0, s.height())}));
    paintSofa(p, int(s.width() * 0.55), s.height() * 4 / 5 - 150, 360, 150, QColor(160, 90, 80));
}

void furnishCorridor(QPainter& p, const QSize& s) {
    p.fillRect(QRect(QPoint(0, 0), s), QColor(200, 200, 195));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(180, 175, 165));  // right wall, receding
    p.drawPolygon(poly({QPointF(s.width(), 0), QPointF(s.width() * 0.6, s.height() * 0.3),
                        QPointF(s.width() * 0.6, s.height() * 0.7), QPointF(s.width(), s.height())}));
    p.setBrush(QColor(160, 130, 100));  // floor
    p.drawPolygon(poly({QPointF(0, s.height()), QPointF(s.width() * 0.35, s.height() * 0.7),
                        QPointF(s.width() * 0.6, s.height() * 0.7), QPointF(s.width(), s.height())}));
    p.setBrush(QColor(215, 212, 205));  // left wall, receding
    p.drawPolygon(poly({QPointF(0, 0), QPointF(s.width() * 0.35, s.height() * 0.3),
                        QPointF(s.width() * 0.35, s.height() * 0.7), QPointF(0, s.height())}));
}

void furnishStudy(QPainter& p, const QSize& s) {
    paintRoom(p, s, QColor(180, 200, 180), QColor(110, 90, 70), s.height() * 3 / 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(100, 70, 45));
    p.drawRect(QRect(s.width() / 2 - 200, s.height() * 3 / 4 - 150, 400, 30));  // desk
    p.drawRect(QRect(s.width() / 2 - 190, s.height() * 3 / 4 - 120, 30, 120));
    p.drawRect(QRect(s.width() / 2 + 160, s.height() * 3 / 4 - 120, 30, 120));
}

QList<Template> sampleTemplates() {
    const QString bedroom = QStringLiteral("模板/卧室/");
    const QString living = QStringLiteral("模板/客厅/");
    const QString other = QStringLiteral("模板/其他/");
    return {
        {bedroom,
         QStringLiteral("卧室_床头挂画.jpg"),
         QSize(1200, 800),
         {rectFrame(450, 90, 300, 200)},
         true,
         furnishBedroom},
        {bedroom,
         QStringLiteral("卧室_双框.png"),
         QSize(1200, 800),
         {rectFrame(330, 90, 220, 240), rectFrame(650, 90, 220, 240)},
         false,
         furnishBedroomWide},
        {living,
         QStringLiteral("客厅_沙发墙.jpg"),
         QSize(1280, 800),
         {rectFrame(310, 130, 180, 240), rectFrame(530, 100, 220, 300), rectFrame(790, 130, 180, 240)},
         true,
         furnishLivingRoom},
        {living,
         QStringLiteral("客厅_侧墙.JPG"),
         QSize(1200, 800),
         {Frame{QPointF(120, 150), QPointF(120, 520), QPointF(420, 470), QPointF(420, 190)}},
         true,
         furnishLivingRoomSide},
        {other,
         QStringLiteral("走廊.jpg"),
         QSize(1000, 700),
         {Frame{QPointF(60, 150), QPointF(60, 460), QPointF(260, 400), QPointF(260, 200)},
          Frame{QPointF(760, 200), QPointF(760, 400), QPointF(940, 460), QPointF(940, 150)}},
         false,
         furnishCorridor},
        {other,
         QStringLiteral("书房.png"),
         QSize(1000, 700),
         {rectFrame(380, 90, 240, 240)},
         true,
         furnishStudy},
    };
}

bool writeFrameFile(const QString& path, const QList<Frame>& frames, bool windowsLineEnds) {
    const QByteArray end = windowsLineEnds ? "\r\n" : "\n";
    QByteArray text = QByteArray::number(frames.size()) + end;
    auto corner = [&](const QPointF& p) {
        text += QByteArray::number(qRound(p.x())) + ',' + QByteArray::number(qRound(p.y())) + end;
    };
    for (const Frame& f : frames) {
        corner(f.topLeft);
        corner(f.bottomLeft);
        corner(f.bottomRight);
        corner(f.topRight);
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

bool generateTemplates(const QString& root) {
    QDir(root + QStringLiteral("模板")).removeRecursively();  // removes links, never follows them
    bool ok = true;
    for (const Template& t : sampleTemplates()) {
        ok = QDir().mkpath(root + t.folder) && ok;
        QImage picture(t.size, QImage::Format_RGB32);
        {
            QPainter p(&picture);
            p.setRenderHint(QPainter::Antialiasing);
            t.furnish(p, t.size);
            for (const Frame& f : t.frames)
                paintEmptyFrame(p, f);
        }
        const QString path = root + t.folder + t.fileName;
        const QString suffix = t.fileName.section(QLatin1Char('.'), -1).toLower();
        ok = picture.save(path, suffix == QLatin1String("png") ? "PNG" : "JPEG", 90) && ok;
        const QString framePath = path.left(path.lastIndexOf(QLatin1Char('.')) + 1) + QStringLiteral("txt");
        ok = writeFrameFile(framePath, t.frames, t.windowsLineEnds) && ok;
    }
    return ok;
}

// The shop's crop proportions, every field as text as the service sends them.
QJsonArray sampleCutSizes() {
    auto size = [](const char* type, const char* width, const char* height) {
        return QJsonObject{{"type", type}, {"width", width}, {"height", height}};
    };
    return QJsonArray{size("0", "5", "7"),   size("0", "7", "5"), size("0", "6", "8"), size("0", "8", "10"),
                      size("0", "10", "12"), size("0", "1", "1"), size("1", "3", "4"), size("1", "1", "1")};
}

}  // namespace

QString DemoStudio::templateRoot() const {
    return m_dataDir + QStringLiteral("/templates/");
}

void DemoStudio::installCutSizes(Server& server) {
    generateTemplates(templateRoot());

    server.route("systemset", "getcutsize", [](const Request& r) {
        if (r.field("shopid").isEmpty())
            return Reply::fail("缺少分店参数");
        return Reply::ok({{"cutsizes", sampleCutSizes()}});
    });
}

}  // namespace standin
