/*
 * Shows a template picture centred in the widget and puts dropped photos over its frames.
 * loadTemplate takes the picture and its frames and gives each frame a texture slot, slot 0 being
 * the template's; a drop finds the frame under the cursor and queues the photo for its slot. Loads
 * and drops make no GL calls: they fill m_pendingUploads and m_deadTextures and ask for a repaint,
 * and paintGL uploads and deletes while the context is current. Geometry follows the widget size,
 * so it is worked out again at each resize and paint.
 */
#include "openglwidget.h"

#include "imageoperation.h"
#include "logging.h"
#include "ui_openglwidget.h"

#include <QDebug>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

const double kTemplateDepth = -0.8;
const double kFrameDepth = -1.0;  // in front of the template

// One whole number of a frame file; surrounding white space is allowed.
bool readInt(const QString& text, int* value) {
    bool ok = false;
    *value = text.trimmed().toInt(&ok, 10);
    return ok;
}

}  // namespace

OpenGlWidget::OpenGlWidget(QWidget* parent) : QGLWidget(parent), ui(new Ui::OpenGlWidget) {
    ui->setupUi(this);
    // Made without a parent, the view gets its native window before the large view takes
    // it in, and that window keeps the title it had then: never the form's "Form".
    setWindowTitle(QStringLiteral("家居"));
}

OpenGlWidget::~OpenGlWidget() {
    QVector<GLuint> names = m_deadTextures;
    for (GLuint name : qAsConst(m_textures))
        if (name)
            names.append(name);
    if (!names.isEmpty() && isValid()) {
        makeCurrent();
        glDeleteTextures(names.size(), names.constData());
        doneCurrent();
    }
    delete ui;
}

// ---- the frame file ----

QString OpenGlWidget::frameFilePath(const QString& picturePath) {
    const QFileInfo info(picturePath);
    const QString name = info.fileName();
    // Only the file name is searched, so a folder's dot cannot match: v1.2/room gives
    // v1.2/room.txt.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString folder = picturePath.left(picturePath.size() - name.size());
    if (dot < 0)
        return folder + name + QStringLiteral(".txt");
    return folder + name.left(dot + 1) + QStringLiteral("txt");
}

// Parses into a local list and hands it over at the end, so a failure leaves the caller's list as
// it was. A count of 0 is valid, and surplus lines are ignored.
bool OpenGlWidget::readFrames(const QString& path, QList<TemplateFrame>* frames, QString* why) {
    auto fail = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(QStringLiteral("cannot open the frame file"));
    QTextStream in(&file);
    QStringList lines;
    while (!in.atEnd())
        lines << in.readLine();
    file.close();

    int count = 0;
    if (lines.isEmpty() || !readInt(lines.first(), &count))
        return fail(QStringLiteral("the first line is no frame count"));
    if (count < 0)
        return fail(QStringLiteral("negative frame count"));
    // Counted in 64 bits, since 600000000 frames would need 2400000000 lines, more than an int
    // holds.
    if (lines.size() - 1 < 4 * qint64(count))
        return fail(QStringLiteral("%1 frames need %2 corner lines, the file has %3")
                        .arg(count)
                        .arg(4 * qint64(count))
                        .arg(lines.size() - 1));

    QList<TemplateFrame> result;
    for (int j = 0; j < count; ++j) {
        QPointF corners[4];
        for (int c = 0; c < 4; ++c) {
            const int lineNumber = 1 + 4 * j + c;
            const QStringList parts = lines.at(lineNumber).split(QLatin1Char(','));
            int x = 0;
            int y = 0;
            if (parts.size() != 2 || !readInt(parts.at(0), &x) || !readInt(parts.at(1), &y))
                return fail(QStringLiteral("line %1 is not \"x,y\": %2")
                                .arg(lineNumber + 1)
                                .arg(lines.at(lineNumber)));
            corners[c] = QPointF(x, y);
        }
        TemplateFrame frame;
        frame.index = j;
        frame.topLeft = corners[0];
        frame.bottomLeft = corners[1];
        frame.bottomRight = corners[2];
        frame.topRight = corners[3];
        result.append(frame);
    }
    if (frames)
        *frames = result;
    return true;
}

// ---- geometry ----

double OpenGlWidget::fitScale(const QSize& widget, const QSize& picture) {
    if (widget.isEmpty() || picture.isEmpty())
        return 0;
    // The tighter side decides: 1600x800 in 800x600 gives min(0.5, 0.75) = 0.5, so 800x400.
    return qMin(double(widget.width()) / picture.width(), double(widget.height()) / picture.height());
}

QList<QPolygon> OpenGlWidget::computeFramePolygons(const QList<TemplateFrame>& frames, const QSize& widget,
                                                   const QSize& picture) {
    QList<QPolygon> polygons;
    const double s = fitScale(widget, picture);
    if (s <= 0)
        return polygons;
    // Half the spare room goes before the picture: for 1600x800 in 800x600, ox is 0 and oy is (600
    // - 400) / 2 = 100, so picture corner (400, 200) lands on widget pixel (200, 200).
    const int ox = int((widget.width() - s * picture.width()) / 2);
    const int oy = int((widget.height() - s * picture.height()) / 2);
    auto place = [&](const QPointF& p) { return QPoint(int(p.x() * s + ox), int(p.y() * s + oy)); };
    for (const TemplateFrame& frame : frames) {
        QPolygon polygon;
        polygon << place(frame.topLeft) << place(frame.bottomLeft) << place(frame.bottomRight)
                << place(frame.topRight);
        polygons.append(polygon);
    }
    return polygons;
}

GlQuad OpenGlWidget::computeTemplateQuad(const QSize& widget, double dw, double dh) {
    // GL counts from the centre in half-widths and half-heights: 800x400 fitted in 800x600 gives x
    // = 400 / 400 = 1 and y = 200 / 300 = 0.67. The floor of 1 avoids a division by zero in a
    // widget one pixel wide or high.
    const int hw = qMax(1, widget.width() / 2);
    const int hh = qMax(1, widget.height() / 2);
    const double x = (dw / 2) / hw;
    const double y = (dh / 2) / hh;
    return GlQuad{QPointF(-x, y), QPointF(-x, -y), QPointF(x, -y), QPointF(x, y)};
}

void OpenGlWidget::fitTemplate() {
    const QSize widget = size();
    const QSize picture = m_templateImage.size();
    const double s = fitScale(widget, picture);
    // Without a picture or any widget area all geometry goes, so paintGL draws nothing and no
    // stale polygon catches a drop.
    if (s <= 0) {
        m_templateQuad.clear();
        m_framePolygons.clear();
        m_frameQuads.clear();
        return;
    }
    m_templateQuad = computeTemplateQuad(widget, picture.width() * s, picture.height() * s);
    m_framePolygons = computeFramePolygons(m_frames, widget, picture);
    computeFrameQuads();
}

// Builds the drawn quads from the same whole-pixel polygons that selectFrameAt tests, so sight and
// drop target agree; m_framePolygons must be current first. Pixel (200, 200) in 800x600 becomes
// (-0.5, 0.33).
void OpenGlWidget::computeFrameQuads() {
    m_frameQuads.clear();
    const double W = width();
    const double H = height();
    if (W <= 0 || H <= 0)
        return;
    for (const QPolygon& polygon : qAsConst(m_framePolygons)) {
        GlQuad quad;
        for (const QPoint& p : polygon)
            quad.append(toGlCoord(p.x() / W, p.y() / H));
        m_frameQuads.append(quad);
    }
}

// A hit also sets m_currentFrame, which loadPhotoTexture(1) relies on; a miss keeps it. Where
// frames overlap, the first in the file wins, as on screen: all share one depth, and the default
// depth test rejects a later fragment of equal depth.
bool OpenGlWidget::selectFrameAt(const QPoint& pos) {
    for (int i = 0; i < m_framePolygons.size(); ++i) {
        if (m_framePolygons.at(i).containsPoint(pos, Qt::OddEvenFill)) {
            m_currentFrame = i;
            return true;
        }
    }
    return false;
}

bool OpenGlWidget::frameFilled(int i) const {
    // Index -1 would reach the template's slot 0, hence the lower bound. A photo still queued
    // counts as well, so the answer is right before the next paint.
    const int slot = i + 1;
    if (slot <= 0 || slot >= m_textures.size())
        return false;
    return m_textures.at(slot) != 0 || !m_pendingUploads.value(slot).isNull();
}

// ---- loading ----

bool OpenGlWidget::loadTemplate(const QString& path) {
    const QImage picture = ImageOperation::loadImage(path);
    if (picture.isNull()) {
        qCDebug(lcWorkspace) << "template picture cannot be read, skipped:" << path;
        return false;
    }
    QList<TemplateFrame> frames;
    QString why;
    if (!readFrames(frameFilePath(path), &frames, &why)) {
        qCDebug(lcWorkspace) << "template skipped:" << path << "frame file" << frameFilePath(path) << why;
        return false;
    }
    // Nothing has changed up to here, so either failure above keeps the old view whole.
    // readFrameFile must run before loadPhotoTexture(0): it empties the queue and sizes the slots,
    // and would otherwise discard the template's upload.
    m_templateImage = picture;
    m_dragging = false;
    m_framesShown = false;
    m_currentFrame = 0;
    readFrameFile(frames);
    loadPhotoTexture(0);
    fitTemplate();
    update();
    return true;
}

void OpenGlWidget::readFrameFile(const QList<TemplateFrame>& frames) {
    m_frames.clear();
    for (GLuint name : qAsConst(m_textures))
        if (name)
            m_deadTextures.append(name);
    m_textures.clear();
    m_pendingUploads.clear();

    m_frames = frames;
    m_textureCount = frames.size() + 1;
    m_textures.fill(0, m_textureCount);
    m_pendingUploads.resize(m_textureCount);
}

void OpenGlWidget::setImage(const QImage& image) {
    m_photoImage = image;
}

void OpenGlWidget::setDragging(bool dragging) {
    m_dragging = dragging;
}

void OpenGlWidget::loadPhotoTexture(int kind) {
    const int slot = kind == 0 ? 0 : m_currentFrame + 1;
    const QImage& picture = kind == 0 ? m_templateImage : m_photoImage;
    if (slot < 0 || slot >= m_textures.size() || picture.isNull())
        return;
    // The frame's earlier picture goes.
    if (m_textures.at(slot)) {
        m_deadTextures.append(m_textures.at(slot));
        // Cleared so that a deleted name is neither bound nor queued again.
        m_textures[slot] = 0;
    }
    // A second picture queued before the next paint replaces the first, which is then never
    // uploaded.
    m_pendingUploads[slot] = picture;
}

void OpenGlWidget::uploadPendingTextures() {
    if (!m_deadTextures.isEmpty()) {
        glDeleteTextures(m_deadTextures.size(), m_deadTextures.constData());
        m_deadTextures.clear();
    }
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    for (int slot = 0; slot < m_pendingUploads.size(); ++slot) {
        QImage picture = m_pendingUploads.at(slot);
        if (picture.isNull())
            continue;
        m_pendingUploads[slot] = QImage();
        // A picture larger than the GL implementation takes is reduced to fit, so a big
        // template still shows instead of an empty area.
        if (maxSide > 0 && (picture.width() > maxSide || picture.height() > maxSide))
            picture = picture.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // The conversion puts the bottom row first, so the draw methods give t = 1 to the top
        // corners.
        const QImage gl = QGLWidget::convertToGLFormat(picture);
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(GL_TEXTURE_2D, name);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, gl.width(), gl.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     gl.constBits());
        // The default minifying filter needs mipmaps, which are not made here; without this line
        // the texture would be incomplete and not show.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        m_textures[slot] = name;
    }
}

// ---- GL ----

void OpenGlWidget::initializeGL() {
    glShadeModel(GL_FLAT);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glEnable(GL_DEPTH_TEST);
    glClearDepth(1.0);
    glEnable(GL_TEXTURE_2D);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
}

void OpenGlWidget::resizeGL(int w, int h) {
    if (h == 0)
        h = 1;
    // The viewport covers the widget and the projection is identity, so GlQuad coordinates need no
    // conversion.
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    fitTemplate();
}

void OpenGlWidget::paintGL() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Runs before the bind below, as slot 0 may get its name only here.
    uploadPendingTextures();
    fitTemplate();
    if (m_templateQuad.isEmpty())
        return;
    glBindTexture(GL_TEXTURE_2D, m_textures.isEmpty() ? 0 : m_textures.first());
    drawTemplate();
    if (m_framesShown)
        drawFrames();
}

void OpenGlWidget::drawTemplate() {
    const GlQuad& q = m_templateQuad;
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3d(q[0].x(), q[0].y(), kTemplateDepth);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3d(q[1].x(), q[1].y(), kTemplateDepth);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3d(q[2].x(), q[2].y(), kTemplateDepth);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3d(q[3].x(), q[3].y(), kTemplateDepth);
    glEnd();
}

void OpenGlWidget::drawFrames() {
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    for (int i = 0; i < m_frameQuads.size(); ++i) {
        const GlQuad& q = m_frameQuads.at(i);
        // A frame without a photo has no texture: a plain white quadrilateral.
        glBindTexture(GL_TEXTURE_2D, m_textures.value(i + 1, 0));
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, 1.0f);
        glVertex3d(q[0].x(), q[0].y(), kFrameDepth);
        glTexCoord2f(0.0f, 0.0f);
        glVertex3d(q[1].x(), q[1].y(), kFrameDepth);
        glTexCoord2f(1.0f, 0.0f);
        glVertex3d(q[2].x(), q[2].y(), kFrameDepth);
        glTexCoord2f(1.0f, 1.0f);
        glVertex3d(q[3].x(), q[3].y(), kFrameDepth);
        glEnd();
    }
}

// ---- drag and drop ----

void OpenGlWidget::dragEnterEvent(QDragEnterEvent* event) {
    // Any drag is let in, whatever it carries: the photo comes from setImage, not from the event.
    event->acceptProposedAction();
}

void OpenGlWidget::dragMoveEvent(QDragMoveEvent* event) {
    if (selectFrameAt(event->pos()))
        qCDebug(lcWorkspace) << "拖动中，在框内";
    else
        qCDebug(lcWorkspace) << "拖动中，不在框内";
}

void OpenGlWidget::dropEvent(QDropEvent* event) {
    // The drop itself stays unaccepted, so the album panel's list, where the drag began,
    // changes nothing.
    event->ignore();
    if (!m_dragging || !selectFrameAt(event->pos()))
        return;
    loadPhotoTexture(1);
    // From the first drop on all frames are drawn, so those still empty cover the template in
    // white.
    m_framesShown = true;
    update();
}
