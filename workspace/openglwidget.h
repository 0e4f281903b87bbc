// The room view: a room-effect template picture drawn with OpenGL, fitted into the
// widget, and in each of its photo frames the photo that was dropped there.
//
// The frames come from the frame file beside the template picture (same name, suffix
// "txt"): line 1 the frame count N, then four lines "x,y" per frame, the corners in
// pixels of the template picture that receive the photo's top-left, bottom-left,
// bottom-right and top-right corners. A frame may be any quadrilateral; the photo is
// mapped onto it whole.
#pragma once

#include <QGLWidget>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QPolygon>
#include <QSize>
#include <QString>
#include <QVector>

namespace Ui {
class OpenGlWidget;
}

// One photo frame of a template, corners in pixels of the template picture as stored
// (origin top-left, y downwards).
struct TemplateFrame {
    int index = 0;  // position in the frame file, from 0
    QPointF topLeft;
    QPointF topRight;
    QPointF bottomLeft;
    QPointF bottomRight;
};

// Four points in GL coordinates (x and y from -1 to 1, y upwards), in the order
// top-left, bottom-left, bottom-right, top-right.
using GlQuad = QVector<QPointF>;

class OpenGlWidget : public QGLWidget {
    Q_OBJECT

public:
    explicit OpenGlWidget(QWidget* parent = nullptr);
    ~OpenGlWidget() override;

    // Shows the template picture at path with its frames, none filled yet; a photo must be
    // handed over again before it can be dropped. A picture that cannot be read, or whose
    // frame file is missing or malformed, is skipped (a debug line) and the view keeps
    // what it showed. Returns whether the template was taken.
    bool loadTemplate(const QString& path);
    // The photo that the next drops put into frames.
    void setImage(const QImage& image);
    void setDragging(bool dragging);

    // ---- state, for the large view and for checks ----
    bool isDragging() const { return m_dragging; }
    bool framesShown() const { return m_framesShown; }
    int textureCount() const { return m_textureCount; }
    int currentFrame() const { return m_currentFrame; }
    QImage templateImage() const { return m_templateImage; }
    const QList<TemplateFrame>& frames() const { return m_frames; }
    const QList<QPolygon>& framePolygons() const { return m_framePolygons; }
    const QList<GlQuad>& frameQuads() const { return m_frameQuads; }
    const GlQuad& templateQuad() const { return m_templateQuad; }
    // Whether the frame i holds a dropped photo.
    bool frameFilled(int i) const;

    // ---- the frame file and the geometry, free of GL ----
    // The frame file of a template picture: its suffix replaced by "txt" (a.b.jpg gives a.b.txt).
    static QString frameFilePath(const QString& picturePath);
    // Reads a frame file. False, with the reason in why, when it cannot be opened or is
    // malformed: a count that is no whole number or is negative, fewer than 4 corner lines
    // per frame, or a corner line that is not two whole numbers separated by ",".
    static bool readFrames(const QString& path, QList<TemplateFrame>* frames, QString* why = nullptr);
    // The scale that fits a picture into a widget with its aspect ratio kept; 0 when either is empty.
    static double fitScale(const QSize& widget, const QSize& picture);
    // Each frame's corners in widget pixels, in file order of the corners (top-left,
    // bottom-left, bottom-right, top-right), for a picture fitted and centred in the widget.
    static QList<QPolygon> computeFramePolygons(const QList<TemplateFrame>& frames, const QSize& widget,
                                                const QSize& picture);
    // The template picture's corners in GL coordinates for its fitted size dw x dh.
    static GlQuad computeTemplateQuad(const QSize& widget, double dw, double dh);
    // Widget fractions (u to the right, v downwards, 0 to 1) as GL coordinates.
    static QPointF toGlCoord(double u, double v) { return QPointF(2 * u - 1, 1 - 2 * v); }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    void readFrameFile(const QList<TemplateFrame>& frames);
    // Prepares a texture upload: kind 0 the template picture into slot 0, kind 1 the
    // photo into the slot of the current frame. The GL work is done at the next paint,
    // where the widget's context is current.
    void loadPhotoTexture(int kind);
    void uploadPendingTextures();
    void fitTemplate();
    void computeFrameQuads();
    void drawTemplate();
    void drawFrames();
    bool selectFrameAt(const QPoint& pos);

    Ui::OpenGlWidget* ui;
    QVector<GLuint> m_textures;  // slot 0 the template, slot i + 1 the photo of frame i
    bool m_dragging = false;
    bool m_framesShown = false;
    int m_textureCount = 1;
    int m_currentFrame = 0;
    QImage m_templateImage;
    QImage m_photoImage;
    QList<TemplateFrame> m_frames;
    QList<QPolygon> m_framePolygons;
    QList<GlQuad> m_frameQuads;
    GlQuad m_templateQuad;

    // Pictures (already in GL layout) waiting to be uploaded into their slots, and
    // texture names waiting to be deleted, both at the next paint.
    QVector<QImage> m_pendingUploads;
    QVector<GLuint> m_deadTextures;
};
