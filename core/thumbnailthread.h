// Background picture jobs. A ThumbnailThread is one job of one kind: it is made on the
// GUI thread, where it copies every path, list and flag it needs, runs once on a thread
// pool (the maker's own pool or the application's global one), works only on files and
// images, and hands its result to its receiver's slot. The slot is bound by its member
// when the job is made (the constructors are templates on the receiver's class), so a
// receiver without the slot does not compile. The result is posted to the GUI thread;
// only there is the receiver checked, so a receiver destroyed meanwhile is never called,
// while the files the job writes are still written. The slots and their argument types
// are an interface the receivers keep:
//
//   updateThumbIcon(int currentRow, int index, QPixmap pic, int type)  ProductIconJob
//   onFinishSaveThumb()                                               SheetThumbsJob
//   updateThumbIcon(int index, QPixmap pic)                           TemplateIconJob
//   loadFinished(QImage img, QString imgPath, bool isOriginal)        ViewImageJob
//   updateThumbIcon(int index, QPixmap pic, int type)                 PhotoIconJob, PhotoIconRefreshJob
//   onFinishLoadCmpImage(QImage img, int index)                       CompareImageJob
//   phototoupOneFinishSlot(bool ischange, QPixmap pic)                UprightAllJob, once per photo
//
// Reports that only some receivers take are bound when the receiver's class has the slot
// (see the Reports traits below):
//
//   cropPreviewFailed(QString name)                                   CropPreviewJob, when the
//                                                                     preview was not written
//   uprightTurnedSlot(QString name, int degrees, QSize before)        UprightAllJob, before the
//                                                                     reply of a photo turned
//   uprightRefusedSlot(QString text)                                  UprightAllJob, a photo it
//                                                                     refused to turn
//
// An UprightAllJob paced by a follower (ThumbnailThread::pacedBy) tells the follower, not
// the receiver, of each photo turned (uprightTurnedSlot) and of its own end
// (uprightEndedSlot, with the job's gate), so that a photo's records follow its turn also
// once the receiver is gone.
//
// A window that drops its pending jobs (QThreadPool::clear) starts them on a pool of its
// own and clears only that one; the global pool is never cleared.
#pragma once

#include "image.h"
#include "imageoperation.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QRunnable>
#include <QSemaphore>
#include <QSize>
#include <QString>
#include <QThread>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

class QThreadPool;
class ShareBatch;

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

// Whether a receiver's class has the slot of an optional report (a public member callable
// with those arguments). A window relying on a report can assert it, so that renaming its
// slot does not silently end the report.
namespace ThumbReports {
template <class R, class = void>
struct CropFailure : std::false_type {};
template <class R>
struct CropFailure<R, std::void_t<decltype(std::declval<R&>().cropPreviewFailed(QString()))>>
    : std::true_type {};

template <class R, class = void>
struct Turned : std::false_type {};
template <class R>
struct Turned<R, std::void_t<decltype(std::declval<R&>().uprightTurnedSlot(QString(), 0, QSize()))>>
    : std::true_type {};

template <class R, class = void>
struct Refused : std::false_type {};
template <class R>
struct Refused<R, std::void_t<decltype(std::declval<R&>().uprightRefusedSlot(QString()))>> : std::true_type {};
}  // namespace ThumbReports

// Paces an UprightAllJob (ThumbnailThread::pacedBy): after each photo it turned, the job
// goes on only once its follower lets it, so a photo's turn on disk and its records are
// done one photo at a time; once stopped, the job turns no further photo. The job never
// waits on its thread for the follower (records may wait for the service): it leaves the
// rest of its work with the gate and ends, and the follower's goOn() starts that rest
// again. Shared between the GUI thread and the job's thread.
class UprightGate {
public:
    // No photo is turned after the one being turned now; a parked job's rest runs at once
    // and ends without turning anything.
    void stop() {
        std::function<void()> rest;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stopped = true;
            rest = std::move(m_parked);
            m_parked = nullptr;
        }
        if (rest)
            rest();
    }
    bool isStopped() const { return m_stopped; }
    // The follower is done with the photo last turned: the job may turn the next one.
    void goOn() {
        std::function<void()> rest;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_parked) {
                rest = std::move(m_parked);
                m_parked = nullptr;
            } else {
                ++m_allowed;
            }
        }
        if (rest)
            rest();
    }
    // The job's side, after a photo turned: true when it may go on at once (goOn() or
    // stop() came already); otherwise rest is kept, to be called by goOn() or stop(), and
    // the job must end its run now.
    bool goOnOrPark(std::function<void()> rest) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopped)
            return true;
        if (m_allowed > 0) {
            --m_allowed;
            return true;
        }
        m_parked = std::move(rest);
        return false;
    }

private:
    std::mutex m_mutex;
    std::atomic<bool> m_stopped{false};
    int m_allowed = 0;
    std::function<void()> m_parked;
};

class ThumbnailThread : public QRunnable {
public:
    // Each constructor takes the receiver as its own class and binds the slot its kind
    // replies to (table above).

    // ProductIconJob: the photo's icon (size 100) with its position and the panel's row.
    template <class Receiver>
    ThumbnailThread(const Image& image, int index, int currentRow, Receiver* receiver)
        : ThumbnailThread(Inputs(), image, index, currentRow, receiver) {
        m_productIconReply = [receiver](int row, int at, const QPixmap& pic, int type) {
            receiver->updateThumbIcon(row, at, pic, type);
        };
    }
    // SheetThumbsJob: the sheet pictures of the photos (size 88 on the sheets), the
    // marked pictures and the design thumbnails into the sheet folder.
    template <class Receiver>
    ThumbnailThread(const QList<Image>& images, Receiver* receiver, int size)
        : ThumbnailThread(Inputs(), images, receiver, size) {
        m_sheetReply = [receiver]() { receiver->onFinishSaveThumb(); };
    }
    // SheetThumbsJob into a sheet folder of the caller's own instead of the program-wide one.
    // A long list is split over the pool the job runs on; the receiver is still called once,
    // after every picture has been written.
    template <class Receiver>
    ThumbnailThread(const QList<Image>& images, Receiver* receiver, int size, const QString& sheetDir)
        : ThumbnailThread(Inputs(), images, receiver, size, sheetDir) {
        m_sheetReply = [receiver]() { receiver->onFinishSaveThumb(); };
    }
    // TemplateIconJob: the icon of a template picture file and its position.
    template <class Receiver>
    ThumbnailThread(const QString& path, int index, Receiver* receiver)
        : ThumbnailThread(Inputs(), path, index, receiver) {
        m_templateIconReply = [receiver](int at, const QPixmap& pic) { receiver->updateThumbIcon(at, pic); };
    }
    // ViewImageJob: a picture file for the large view (fromFullScreen false) or the
    // full-screen view (true: delivered only while that view is open).
    template <class Receiver>
    ThumbnailThread(Receiver* receiver, const QString& path, bool isOriginal, bool fromFullScreen)
        : ThumbnailThread(Inputs(), receiver, path, isOriginal, fromFullScreen) {
        m_loadReply = [receiver](const QImage& img, const QString& imgPath, bool original) {
            receiver->loadFinished(img, imgPath, original);
        };
    }
    // PhotoIconJob (the icon from the 200-pixel copy, made when missing) or
    // PhotoIconRefreshJob (the three copies rebuilt from the photo first).
    template <class Receiver>
    ThumbnailThread(const Image& image, int index, Receiver* receiver,
                    ThumbJobKind::Kind kind = ThumbJobKind::PhotoIconJob)
        : ThumbnailThread(Inputs(), image, index, receiver, kind) {
        m_photoIconReply = [receiver](int at, const QPixmap& pic, int type) {
            receiver->updateThumbIcon(at, pic, type);
        };
    }
    // CompareImageJob: a picture file and its position in the comparison.
    template <class Receiver>
    ThumbnailThread(int index, const QString& path, Receiver* receiver)
        : ThumbnailThread(Inputs(), index, path, receiver) {
        m_compareReply = [receiver](const QImage& img, int at) { receiver->onFinishLoadCmpImage(img, at); };
    }
    // CropPreviewJob: the photo's crop preview written to "crops/". No reply, except that
    // a receiver with cropPreviewFailed(QString name) is told when it could not be written.
    template <class Receiver>
    ThumbnailThread(const Image& image, Receiver* receiver, int size)
        : ThumbnailThread(Inputs(), image, receiver, size) {
        if constexpr (ThumbReports::CropFailure<Receiver>::value)
            m_cropFailedReply = [receiver](const QString& name) { receiver->cropPreviewFailed(name); };
    }
    // CropPreviewJob for no receiver: the preview is written, a failure is told to no one.
    ThumbnailThread(const Image& image, std::nullptr_t, int size)
        : ThumbnailThread(Inputs(), image, static_cast<QObject*>(nullptr), size) {}
    // UprightAllJob (kind is ThumbJobKind::UprightAllJob; any other value makes a job
    // that does nothing): the current album's list is copied now, every photo with an
    // EXIF turn is rewritten upright and its thumbnails rebuilt, the icon showing the
    // crop frame turned with the photo. A receiver with uprightTurnedSlot is told of each
    // photo turned, with its turn (degrees clockwise) and its size before the turn, so
    // that its records can follow; one with uprightRefusedSlot of each photo refused.
    template <class Receiver>
    ThumbnailThread(int kind, Receiver* receiver) : ThumbnailThread(Inputs(), kind, receiver) {
        m_uprightReply = [receiver](bool ischange, const QPixmap& pic) {
            receiver->phototoupOneFinishSlot(ischange, pic);
        };
        if constexpr (ThumbReports::Turned<Receiver>::value)
            m_turnedReply = [receiver](const QString& name, int degrees, const QSize& before) {
                receiver->uprightTurnedSlot(name, degrees, before);
            };
        if constexpr (ThumbReports::Refused<Receiver>::value)
            m_refusedReply = [receiver](const QString& text) { receiver->uprightRefusedSlot(text); };
    }

    // UprightAllJob: the reports of photos turned go to follower's uprightTurnedSlot
    // instead of the receiver's, and uprightEndedSlot(gate) follows the job's last report,
    // whether it went through the album or was stopped. After each photo turned the job
    // waits at gate until the follower calls goOn(); it turns no photo once the gate is
    // stopped. The follower must outlive the job, or stop the gate when it goes.
    template <class Follower>
    void pacedBy(Follower* follower, std::shared_ptr<UprightGate> gate) {
        m_follower = follower;
        m_gate = std::move(gate);
        m_turnedReply = [follower](const QString& name, int degrees, const QSize& before) {
            follower->uprightTurnedSlot(name, degrees, before);
        };
        m_endedReply = [follower, gate = m_gate]() { follower->uprightEndedSlot(gate); };
    }

    // Starts a job on pool (the global pool when null) with priority 0. The pool owns
    // and deletes the job.
    static void start(QThreadPool* pool, ThumbnailThread* job);

    void run() override;

    int kind() const { return m_kind; }

private:
    // The inputs of each kind, copied when the job is made; the public constructors bind
    // the reply.
    struct Inputs {};
    ThumbnailThread(Inputs, const Image& image, int index, int currentRow, QObject* receiver);
    ThumbnailThread(Inputs, const QList<Image>& images, QObject* receiver, int size);
    ThumbnailThread(Inputs, const QList<Image>& images, QObject* receiver, int size, const QString& sheetDir);
    ThumbnailThread(Inputs, const QString& path, int index, QObject* receiver);
    ThumbnailThread(Inputs, QObject* receiver, const QString& path, bool isOriginal, bool fromFullScreen);
    ThumbnailThread(Inputs, const Image& image, int index, QObject* receiver, ThumbJobKind::Kind kind);
    ThumbnailThread(Inputs, int index, const QString& path, QObject* receiver);
    ThumbnailThread(Inputs, const Image& image, QObject* receiver, int size);
    ThumbnailThread(Inputs, int kind, QObject* receiver);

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
    void deliver(std::function<void()> call) const;

    QThreadPool* m_pool = nullptr;  // the pool the job was started on, when started by start()
    bool m_callerFolder = false;    // the sheet folder was handed in by the caller

    PhotoFiles m_image;
    int m_index = 0;
    int m_row = 0;
    QString m_path;
    QList<PhotoFiles> m_images;
    int m_next = 0;  // an upright job's first photo still to do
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
    // The order's folder: what the job reads from the share must really lie inside it.
    QString m_orderDir;
    // The icon jobs' folders on the share, shared with the other icon jobs of the order
    // still pending.
    std::shared_ptr<ShareBatch> m_batch;

    // The receiver's slots, bound when the job is made; each kind sets the ones it
    // replies to. Called on the GUI thread, only while the receiver exists.
    std::function<void(int row, int index, const QPixmap& pic, int type)> m_productIconReply;
    std::function<void()> m_sheetReply;
    std::function<void(int index, const QPixmap& pic)> m_templateIconReply;
    std::function<void(const QImage& img, const QString& path, bool isOriginal)> m_loadReply;
    std::function<void(int index, const QPixmap& pic, int type)> m_photoIconReply;
    std::function<void(const QImage& img, int index)> m_compareReply;
    std::function<void(const QString& name)> m_cropFailedReply;
    std::function<void(bool ischange, const QPixmap& pic)> m_uprightReply;
    std::function<void(const QString& name, int degrees, const QSize& before)> m_turnedReply;
    std::function<void(const QString& text)> m_refusedReply;
    // An upright job paced by a follower (pacedBy).
    QPointer<QObject> m_follower;
    std::shared_ptr<UprightGate> m_gate;
    std::function<void()> m_endedReply;
};

// Loads one picture on a thread of its own and emits it once with finishScale, scaled
// to fit width x height (aspect ratio kept), or as read when a size is 0 or the path is
// empty. A picture of the order open when the object is made is read by the share's
// rule (ImageOperation::loadImageInside: nothing behind a link). The owner keeps the
// object; its destruction waits for the load to end.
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
    QString m_orderDir;
    int m_width = 0;
    int m_height = 0;
};
