// Picture operations shared by the whole client: loading, a photo's EXIF orientation and
// turning it upright, the three thumbnail files of a photo, and the overlays of photo
// icons and print-sheet pictures (crop frame, square white mount, use badge).
//
// No state: every operation is static and may run on any thread, several at once. The
// forms taking an `Image` read the current order folders through it and belong on the
// GUI thread; background jobs use the forms taking a `PhotoFiles`, a copy of every path
// and value of one photo made on the GUI thread.
#pragma once

#include "image.h"

#include <QIODevice>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

class ShareBatch;

// Everything the picture operations need of one photo, copied when it is made (on the
// GUI thread, since the paths are formed from the current order folders). A worker
// reads only this copy, never the order folders themselves.
struct PhotoFiles {
    PhotoFiles() = default;
    explicit PhotoFiles(const Image& image);

    QString name;           // the key: file name with lower-case suffix
    int type = All;         // the album (PHOTOTYPE)
    QString albumDir;       // folder of the photo's own file, ending in "/"
    QString thumbPath;      // 1000-pixel copy
    QString thumb100Path;   // 200-pixel copy
    QString thumb2250Path;  // 2250-pixel copy
    QString orderDir;       // the open order's folder, ending in "/"
    QRect cropRect{QPoint(0, 0), QPoint(0, 0)};
    bool cropShape = false;
    int useCount = 0;

    // The photo's own file as it is spelled on disk: the key "IMG_1.jpg" finds
    // "IMG_1.JPG". Touches the disk only when the exact name is missing.
    QString filePath() const;
};

class ImageOperation {
public:
    ImageOperation() = delete;

    // The three thumbnail sizes: each copy fits inside N x N with the aspect ratio kept.
    static constexpr int largeSide = 2250;
    static constexpr int mediumSide = 1000;
    static constexpr int smallSide = 200;

    // The largest picture decoded whole, far above any camera's: a file whose header
    // claims more pixels is never decoded at full size.
    static constexpr qint64 maxPixels = 250000000;
    // Whether the picture's header claims more than maxPixels (the header alone is read).
    static bool isOversized(const QString& path);
    // The box text for a picture refused for its size.
    static QString oversizedText(const QString& name);

    // Reads a picture file (format from its content, the file left as stored: no EXIF
    // turn). A path whose exact name is missing is looked up without regard to case.
    // A null image when it cannot be read or is oversized.
    static QImage loadImage(const QString& path);
    // The same picture scaled to fit inside box with the aspect ratio kept (a smaller
    // picture is enlarged), the size cut to integers as QSize::scaled does. A JPEG is
    // decoded once at the reduced scale its decoder offers, which is several times
    // faster than a full decode followed by scaling.
    static QImage loadImageToFit(const QString& path, const QSize& box);
    // The largest picture file read from a folder someone else controls.
    static constexpr qint64 maxFileBytes = qint64(512) * 1024 * 1024;
    // loadImage for a file of a folder someone else controls (the order's folder on the share),
    // opened through a ShareFolder at root and decoded from the descriptor opened: a null image
    // when a link stands at any folder below root or at the file itself (even one staying inside
    // the order), when anything but a regular file stands there (a FIFO, a device), or when the
    // file is larger than maxFileBytes. Never blocks on a FIFO, so a pool thread is never held.
    static QImage loadImageInside(const QString& root, const QString& path);
    // The same scaled to fit inside box as loadImageToFit does (read whole when box is empty).
    static QImage loadImageToFitInside(const QString& root, const QString& path, const QSize& box);
    // The header's size of a file of such a folder, read by the same rule from the descriptor
    // opened: an invalid size when the file cannot be reached.
    static QSize storedSizeInside(const QString& root, const QString& path);

    // The forms taking a ShareBatch reach each file through the batch's folders, each opened
    // once per batch: a job working on many photos of one order makes one batch for them all.
    // loadImageInside scaled to fit box (read whole when box is empty).
    static QImage loadImageInside(const ShareBatch& batch, const QString& path, const QSize& box = QSize());
    // The regular file at path opened for reading by the rule of loadImageInside, or -1. The
    // caller closes it.
    static int openInside(const ShareBatch& batch, const QString& path);
    // The EXIF orientation of the file (1 when it cannot be reached) and, when asked for, its
    // header's size (invalid then), both from one pass over the header.
    static int getDirectionInside(const ShareBatch& batch, const QString& path, QSize* storedSize = nullptr);

    // The EXIF orientation (1 to 8) of a JPEG file, read by the JPEG decoder's own
    // EXIF parser from IFD0; 1 when the file has none, is no JPEG or cannot be opened.
    static int getDirection(const QString& path);
    // The same from an open device holding the file's bytes.
    static int getDirection(QIODevice* device);
    // The picture turned upright for an orientation: 3 by 180 degrees, 6 by 90 degrees
    // clockwise, 8 by 90 degrees counter-clockwise; any other value leaves it unchanged.
    static QImage rotateImage(const QImage& image, int orientation);
    // Whether rotateImage turns a picture of this orientation.
    static bool needsTurn(int orientation) { return uprightDegrees(orientation) != 0; }
    // The turn rotateImage makes for an orientation, in degrees clockwise: 180 for 3, 90
    // for 6, 270 for 8, and 0 for every other value (the mirrored ones included).
    static int uprightDegrees(int orientation);
    // The size of the picture in a file, from its header alone (no EXIF turn); an invalid
    // size when the file cannot be read.
    static QSize storedSize(const QString& path);
    // The size of a picture of the given size fitted into box, as the thumbnails and
    // scaledToFit make it (never below 1 x 1).
    static QSize fittedSize(const QSize& size, const QSize& box);

    // Copies follow the photo's latest version: every function here that writes copies of a
    // photo puts them in place only while the photo is still the version they were made from,
    // and makes them again from the version standing when it changed meanwhile.
    //
    // Writes the photo's three thumbnail files (2250, then 1000 from it, then 200 from
    // that; JPEG quality 100, each file replaced whole) and returns its icon of the given
    // size. A null result, and nothing written, when the photo's file is missing,
    // unreadable, a link, or reached through a linked folder (see loadImageInside: the
    // picture is decoded from the descriptor opened). Every copy is written only through
    // the order's folder without a link on the way: a linked copy folder (leading out of
    // the order or to another folder of it) gets nothing (and no word, as for any copy).
    static QPixmap makeThumbnails(const Image& image, int size);
    static QImage makeThumbnailsImage(const PhotoFiles& photo, int size);
    static QImage makeThumbnailsImage(const PhotoFiles& photo, int size, const ShareBatch& batch);
    // The same from a picture already in memory (the photo's full picture), written as they
    // are: the caller vouches that the picture is the photo's latest version.
    static QImage makeThumbnailsFrom(const QImage& picture, const PhotoFiles& photo, int size);
    static QImage makeThumbnailsFrom(const QImage& picture, const PhotoFiles& photo, int size,
                                     const ShareBatch& batch);

    // Turns a photo's original with turn, then its three copies: with turnCopies each
    // copy is turned the same way when all three were made after the original last changed,
    // otherwise all three are made again from the turned picture (icon, when given, receives
    // the new icon of iconSize). Refused,
    // with nothing written, when the original is a link, its album folder is a link or
    // does not lie below the order's folder, it is oversized, or does not decode cleanly (a
    // decoder warning, or a JPEG without its end-of-image marker, as a file cut off or
    // still being copied in). The colour profile is kept. The old copies go before the
    // original is replaced, so a copy never shows a turn its original lacks; when the
    // original cannot be written it stays whole and so do the copies. The original is read
    // and replaced within the album folder opened once beneath the order's folder; copies
    // are read, removed and written only where no link stands on the way. Returns an empty
    // text on success, otherwise the message naming the photo.
    static QString turnPhoto(const PhotoFiles& photo, const std::function<QImage(const QImage&)>& turn,
                             bool turnCopies, int iconSize = 0, QImage* icon = nullptr);
    static QString turnPhoto(const PhotoFiles& photo, const std::function<QImage(const QImage&)>& turn,
                             bool turnCopies, int iconSize, QImage* icon, const ShareBatch& batch);
    // What the photo's header tells (its camera tag's orientation, its stored size) decides
    // whether it is turned: true, with the turn and the photo's records as turned (its crop
    // frame), to go on; false to leave the photo as it is.
    using TurnDecision = std::function<bool(int orientation, const QSize& storedSize, PhotoFiles* turned,
                                            std::function<QImage(const QImage&)>* turn)>;
    // turnPhoto that decides from the photo's header: the photo is opened once, and only a
    // photo to be turned is read whole. An empty text also when nothing was to be turned.
    static QString turnPhotoIf(const PhotoFiles& photo, const TurnDecision& decide, int iconSize,
                               QImage* icon, const ShareBatch& batch);

    // The photo's icon from its 200-pixel copy; missing copies are made first from the
    // photo's file. A copy behind a link (a linked copy folder, or a link at the copy)
    // counts as missing: it is neither read nor written, and the icon comes from the
    // photo's file. A photo that is a link, or lies in a linked album folder, gives a null
    // icon and no copy.
    static QPixmap getThumb(const Image& image, int size);
    static QImage getThumbImage(const PhotoFiles& photo, int size);
    static QImage getThumbImage(const PhotoFiles& photo, int size, const ShareBatch& batch);

    // The photo's print-sheet picture from its 1000-pixel copy (made when missing): crop
    // frame and mount, no use badge.
    static QPixmap getWebViewThumb(const Image& image, int size);
    static QImage getWebViewThumbImage(const PhotoFiles& photo, int size);
    static QImage getWebViewThumbImage(const PhotoFiles& photo, int size, const ShareBatch& batch);

    // Scales the picture down to fit size x size when it is larger, draws the crop frame
    // (given in the coordinates of the picture fitted into 1000 x 1000) unless the photo
    // has none, mounts it on a white square and draws the use badge.
    static QImage drawOverlay(const QImage& image, const QRect& crop, int size, bool ellipse, int useCount);

    // A rectangle in the pixels of one picture, in the pixels of another: each edge and
    // length times the width or height ratio, cut toward zero.
    static QRect mapRect(const QImage& from, const QRect& rect, const QImage& to);
    static QRect mapRect(const QSize& from, const QRect& rect, const QSize& to);
    // The same, to the picture scaled to fit inside side x side.
    static QRect mapRectToSize(const QImage& image, const QRect& rect, int side);

    // Whether a crop rectangle is a real frame: the default frame of a photo without crop
    // (one pixel at the origin) and an empty rectangle are not.
    static bool hasCropFrame(const QRect& rect);
    // The frame drawn on a copy: pen RGB(32, 45, 98), 2 pixels, no fill; the inscribed
    // ellipse or the rectangle.
    static QImage drawCropFrame(const QImage& image, const QRect& rect, bool ellipse);
    // The picture on a white square of side max(width, height) with a black 2-pixel
    // border, scaled to fit (side - 2) x (side - 2) and centred. A null picture stays null.
    static QImage padToSquare(const QImage& image);
    // The number of products using the photo in a dark badge at the bottom left; a count
    // of 0 or less leaves the picture unchanged.
    static QImage drawUseBadge(const QImage& image, int useCount);
    // Darkens the picture outside the crop frame, for the finished album (1) and a frame
    // wider and higher than 20 pixels only; otherwise the picture is returned unchanged.
    static QImage shadeOutsideCrop(int album, const QImage& image, const QRect& rect, bool ellipse);

    // Saves a picture replacing path whole (a temporary file, then a rename), so a crash
    // or a full disk never leaves a cut-off file and a reader never sees a half-written
    // one. The picture is encoded in memory first and handed over in one write. The format
    // comes from the suffix unless given; false when nothing was written.
    static bool saveImage(const QImage& image, const QString& path, const char* format = nullptr,
                          int quality = 100);
    // The same for a file of a folder someone else controls (the order's folder): refused,
    // nothing written, unless the file's folder really lies inside root
    // (FileOperation::writeFileInside). The photo's copies, its marked picture and its crop
    // preview are written this way.
    static bool saveImageInside(const QString& root, const QImage& image, const QString& path,
                                const char* format = nullptr, int quality = 100);
    // The same through a batch's folders; a folder removed since the batch opened it is opened
    // again.
    static bool saveImageInside(const ShareBatch& batch, const QImage& image, const QString& path,
                                const char* format = nullptr, int quality = 100);

    // The picture scaled to fit inside side x side (smooth), sizes as QSize::scaled.
    static QImage scaledToFit(const QImage& image, int side,
                              Qt::TransformationMode mode = Qt::SmoothTransformation);

    // The steps of putting a photo's copies in place: CopiesMade once they are made in memory
    // from the version read, CopiesChecked once that version was found still standing, right
    // before they are written.
    enum CopyStep { CopiesMade, CopiesChecked };
    // Called with the photo's key on the thread making the copies; null for none. For tests.
    static void setCopyStepHook(std::function<void(CopyStep, const QString& name)> hook);

private:
    // turnPhoto and turnPhotoIf: the turn given, or the one decided from the header.
    static QString turnFile(const PhotoFiles& photo, const std::function<QImage(const QImage&)>& givenTurn,
                            const TurnDecision& decide, bool turnCopies, int iconSize, QImage* icon,
                            const ShareBatch& batch);
};
