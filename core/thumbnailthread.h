// Background picture jobs. A ThumbnailThread is one job of one kind: it is made on the
// GUI thread, where it copies every path, list and flag it needs, runs once on a thread
// pool (the maker's own pool or the application's global one), works only on files and
// images, and hands its result to its receiver as a call of a slot looked up by name.
// The result is posted to the GUI thread; only there is the receiver checked, so a
// receiver destroyed meanwhile is never called, while the files the job writes are
// still written. The slot names and argument types are an interface the receivers keep:
//
//   updateThumbIcon(int currentRow, int index, QPixmap pic, int type)  ProductIconJob
//   onFinishSaveThumb()                                               SheetThumbsJob
//   updateThumbIcon(int index, QPixmap pic)                           TemplateIconJob
//   loadFinished(QImage img, QString imgPath, bool isOriginal)        ViewImageJob
//   updateThumbIcon(int index, QPixmap pic, int type)                 PhotoIconJob, PhotoIconRefreshJob
//   onFinishLoadCmpImage(QImage img, int index)                       CompareImageJob
//   phototoupOneFinishSlot(bool ischange, QPixmap pic)                UprightAllJob, once per photo
//   uprightTurnedSlot(QString name, int degrees, QSize before)        UprightAllJob, before the
//                                                                     reply of a photo turned
//
// A window that drops its pending jobs (QThreadPool::clear) starts them on a pool of its
// own and clears only that one; the global pool is never cleared.
#pragma once

#include "image.h"
#include "imageoperation.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRunnable>
#include <QString>
#include <QThread>

#include <functional>

class QThreadPool;

// True while the full-screen view is open; false at start. The view sets and clears it
// on the GUI thread (its FullScreenView::m_isOpen is this flag); a picture job made for
// that view checks it when its result is delivered there, so a closed view gets nothing.
extern bool g_fullScreenOpen;

// The kind of a job (ThumbnailThread::m_kind); 5 is not assigned.
namespace ThumbJobKind {
enum Kind : int {
    ProductIconJob = 1,       // icon of a product's photo for the products panel
    SheetThumbsJob = 2,       // pictures of a print sheet into the sheet folder
    TemplateIconJob = 3,      // icon of a room-effect template picture
    ViewImageJob = 4,         // a picture for the large or full-screen view
    PhotoIconJob = 6,         // a photo's icon for the album panel
    CompareImageJob = 7,      // a picture of a multi-picture comparison
    CropPreviewJob = 8,       // the crop preview of a photo into "crops/"
    PhotoIconRefreshJob = 9,  // the photo's thumbnails rebuilt and its icon
    UprightAllJob = 10        // every photo of the current album turned upright
};
}  // namespace ThumbJobKind

class ThumbnailThread : public QRunnable {
public:
    // ProductIconJob: the photo's icon (size 100) with its position and the panel's row.
    ThumbnailThread(const Image& image, int index, int currentRow, QObject* receiver);
    // SheetThumbsJob: the sheet pictures of the photos (size 88 on the sheets), the
    // marked pictures and the design thumbnails into the sheet folder.
    ThumbnailThread(const QList<Image>& images, QObject* receiver, int size);
    // SheetThumbsJob into a sheet folder of the caller's own instead of the program-wide one.
    // A long list is split over the pool the job runs on; the receiver is still called once,
    // after every picture has been written.
    ThumbnailThread(const QList<Image>& images, QObject* receiver, int size, const QString& sheetDir);
    // TemplateIconJob: the icon of a template picture file and its position.
    ThumbnailThread(const QString& path, int index, QObject* receiver);
    // ViewImageJob: a picture file for the large view (fromFullScreen false) or the
    // full-screen view (true: delivered only while that view is open).
    ThumbnailThread(QObject* receiver, const QString& path, bool isOriginal, bool fromFullScreen);
    // PhotoIconJob (the icon from the 200-pixel copy, made when missing) or
    // PhotoIconRefreshJob (the three copies rebuilt from the photo first).
    ThumbnailThread(const Image& image, int index, QObject* receiver,
                    ThumbJobKind::Kind kind = ThumbJobKind::PhotoIconJob);
    // CompareImageJob: a picture file and its position in the comparison.
    ThumbnailThread(int index, const QString& path, QObject* receiver);
    // CropPreviewJob: the photo's crop preview written to "crops/"; a reply only when it
    // could not be written: "cropPreviewFailed"(QString name).
    ThumbnailThread(const Image& image, QObject* receiver, int size);
    // UprightAllJob (kind is ThumbJobKind::UprightAllJob; any other value makes a job
    // that does nothing): the current album's list is copied now, every photo with an
    // EXIF turn is rewritten upright and its thumbnails rebuilt, the icon showing the
    // crop frame turned with the photo. Each photo turned is named to the receiver with
    // its turn (degrees clockwise) and its size before the turn, so that its records
    // can follow.
    ThumbnailThread(int kind, QObject* receiver);

    // Starts a job on pool (the global pool when null) with priority 0. The pool owns
    // and deletes the job.
    static void start(QThreadPool* pool, ThumbnailThread* job);

    void run() override;

    int kind() const { return m_kind; }

private:
    void makeProductIcon();
    void saveThumbs();
    void makeTemplateIcon();
    void loadViewImage();
    void makePhotoIcon();
    void loadCompareImage();
    void saveCropPreview();
    void refreshPhotoIcon();
    void uprightAll();

    // Posts call to the GUI thread, where it runs only if the receiver still exists.
    void deliver(std::function<void(QObject*)> call) const;

    QThreadPool* m_pool = nullptr;
    bool m_callerFolder = false;  // the sheet folder was handed in by the caller  // the pool the job was
                                  // started on, when started by start()

    PhotoFiles m_image;
    int m_index = 0;
    int m_row = 0;
    QString m_path;
    QList<PhotoFiles> m_images;
    QString m_viewPath;
    bool m_fromFullScreen = false;
    bool m_isOriginal = false;
    QPointer<QObject> m_receiver;
    int m_size = 0;
    int m_kind = 0;
    QString m_comparePath;
    int m_compareIndex = 0;
    // Folders copied when the job is made.
    QString m_sheetDir;
    QString m_marksDir;
    QString m_designDir;
    QString m_designThumb100Dir;
    QString m_cropsDir;
};

// Loads one picture on a thread of its own and emits it once with finishScale, scaled
// to fit width x height (aspect ratio kept), or as read when a size is 0 or the path is
// empty. The owner keeps the object; its destruction waits for the load to end.
class BaseThumbnailThread : public QThread {
    Q_OBJECT

public:
    BaseThumbnailThread(const QString& path, int width, int height, QObject* parent = nullptr);
    ~BaseThumbnailThread() override;

signals:
    void finishScale(QImage img);

protected:
    void run() override;

private:
    QString m_path;
    int m_width = 0;
    int m_height = 0;
};
