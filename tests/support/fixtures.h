// Fixture files for tests: JPEGs with or without an EXIF orientation tag, and order
// folders made of them.
#pragma once

#include <QByteArray>
#include <QColor>
#include <QMap>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class QImage;
class QRandomGenerator;

namespace fixtures {

// Encodes a JPEG of the given size (a gradient with a coloured corner so turns can
// be told apart). orientation 0 writes no EXIF block; 1..8 writes an EXIF APP1
// block whose IFD0 holds that orientation, in big- or little-endian byte order.
QByteArray jpegBytes(const QSize& size, int orientation = 0, bool bigEndian = false,
                     const QColor& color = QColor(40, 120, 200), int quality = 85);

// Inserts an EXIF APP1 segment with the orientation tag right after the JPEG's SOI.
QByteArray withExifOrientation(const QByteArray& jpeg, int orientation, bool bigEndian = false);

// Writes jpegBytes(...) to path, creating the folder. Returns false on failure.
bool writeJpeg(const QString& path, const QSize& size = QSize(64, 48), int orientation = 0,
               bool bigEndian = false, const QColor& color = QColor(40, 120, 200));

// Makes an order folder under root: for each album folder name ("照片", "成品", ...)
// the listed file names are written as small JPEGs. Returns root with a trailing "/".
QString makeOrderFolder(const QString& root, const QMap<QString, QStringList>& albums,
                        const QSize& size = QSize(64, 48));

// Adds sensor-like noise of up to ±amplitude levels to every channel of an RGB32 image
// (generated photos then compress like camera files).
void addSensorNoise(QImage& img, QRandomGenerator& rng, int amplitude);

// A camera-like JPEG, distinct per seed: soft shapes of random colours under sensor
// noise, so it compresses and decodes like a real photo of that size.
QByteArray cameraLikeJpeg(const QSize& size, quint32 seed, int quality = 90);

// Makes base the open order (OrderPaths) and creates its raw and finished albums with
// their three thumbnail folders each. Returns false when a folder cannot be made.
bool makeAlbumFolders(const QString& base);

// The next fresh order folder under root ("order1/", "order2/", ... by counter), made the
// open order with its albums as makeAlbumFolders makes them. "" when it cannot be made.
QString nextOrder(const QString& root, int& counter);

// A small JPEG whose header claims width x height pixels: a few hundred bytes that a
// full decode would blow up to the claimed size.
QByteArray headerBomb(int width, int height);

// A progressive JPEG of a flat 256 x 256 picture; with repeats, its last scan is written
// that many more times before the end of the picture (a few bytes each): a small file
// whose decode passes over the picture once per scan.
QByteArray progressiveJpeg(int repeats = 0);

// The whole content of a file; empty when it cannot be read.
QByteArray readFile(const QString& path);

// Writes data as the whole content of path, creating its folders. False on failure.
bool putFile(const QString& path, const QByteArray& data);

// Where a picture is strongly red (a marker drawn into a fixture photo): the bounding
// rectangle of those pixels, empty when there are none.
QRect redArea(const QImage& picture);
// The share of the pixels of area that are strongly red, as redArea reads them; pixels of
// area off the picture count as not red. 0 for an empty area.
double redShare(const QImage& picture, const QRect& area);
// Whether each edge of a lies within tolerance pixels of the same edge of b.
bool nearRect(const QRect& a, const QRect& b, int tolerance);
// The picture as a label of that size shows it fitted (aspect ratio kept) and centred on
// white, as the mark tool lays a photo out.
QImage shownOnLabel(const QImage& picture, const QSize& label);
// Every file of the tree under root (hidden ones too) whose name matches the wildcard.
QStringList filesNamed(const QString& root, const QString& name);

}  // namespace fixtures
