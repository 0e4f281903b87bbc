// A small animated-GIF encoder: frames drawn as ARGB images are mapped onto one
// shared palette (index 0 is transparent) and written LZW-compressed as a looping
// GIF89a that QMovie and browsers play.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QVector>

class GifWriter {
public:
    // delayCs: how long the frame stays, in hundredths of a second.
    void addFrame(const QImage& frame, int delayCs);
    QByteArray encode() const;
    bool save(const QString& path) const;

private:
    struct Frame {
        QImage image;
        int delayCs;
    };
    QVector<QRgb> buildPalette() const;
    static QByteArray indexFrame(const QImage& image, const QVector<QRgb>& palette);
    static QByteArray lzw(const QByteArray& indices, int minCodeSize);

    QList<Frame> m_frames;
};
