// The full-screen view of the workspace: the photos of the current album one at a time
// on a black, frameless window that covers the screen, for showing the selection to the
// customer. It starts at the photo store's current photo and walks the same album with
// the hot keys, as a timed slide show, or by deleting photos out of the album; the mouse
// wheel zooms, a drag moves a zoomed photo, and small labels show the zoom and the
// photo's position. Closing it hands the names of the photos it moved away to the
// large view that opened it.
#pragma once

#include "image.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <functional>

class AnimImageView;
struct AlbumMovesDone;
class QLabel;

namespace Ui {
class FullScreenView;
}

class FullScreenView : public QWidget {
    Q_OBJECT

public:
    explicit FullScreenView(QWidget* parent = nullptr);
    ~FullScreenView() override;

    // True while a full-screen view is open; false at start. Set and cleared by the view
    // on the GUI thread and read only there: the picture jobs' own flag
    // (g_fullScreenOpen), which a job made for this view checks when it delivers.
    static bool& m_isOpen;
    // How long the "已经是最后一张了" notice stays, in ms.
    static int m_noticeDuration;

    AnimImageView* imageView() const { return m_imageView; }
    QString currentName() const { return m_currentName; }
    bool isOriginalShown() const { return m_isShownOriginal; }
    int zoomStep() const { return m_zoomStep; }
    QStringList deletedNames() const { return m_deletedNames; }
    bool isAutoPlaying() const { return m_playTimer.isActive(); }
    bool isActive() const { return m_active; }
    // Whether a photo's move runs on the store's worker (its report not yet come).
    bool isDeleting() const { return m_deleteRunning; }
    // The current photo's position in its album, the finished album's size and the
    // number of rejected photos, from the store's lists: "3/120/45".
    QString positionText() const;
    // The view's own pool of picture jobs (cleared when the view closes, retired when it
    // goes).
    QThreadPool* pool() { return m_pool; }

signals:
    void updateView(QStringList names);

public slots:
    void onTimer();
    void timerDone();
    void receiveMouseMove(int x, int y);
    void loadFinished(QImage img, QString imgPath, bool isOriginal);
    // The files of the photo called name changed on disk: shown again when it is on show.
    void photoFilesChanged(QString name);
    void stopGif();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showCurrentPhoto();
    // Shows this photo of the album: its pictures by the view mode, read on the pool.
    void showPhoto(const Image& photo);
    // A picture of the photo read on the view's pool; queueLoad first drops the loads not
    // started yet.
    void load(const QString& path, bool isOriginal);
    void queueLoad(const QString& path, bool isOriginal);
    // A step of the position: the zoom goes back to 0 and a pending follow-up of the
    // last-photo notice is dropped.
    void beginMove();
    void goPrevious();
    void goFirst();
    void goNext();
    void goLast();
    void stepNext();
    // Shows the notice for m_noticeDuration ms and stops the slide show; then, when the
    // view is still open and no other move came meanwhile, runs then.
    void showLastNotice(std::function<void()> then = std::function<void()>());
    void deleteCurrent();
    // Moves the photo named name of the walked list out of it on the store's worker
    // (SELE to UNUSED, or DESIGN to DESIGNDELETED with the service told); the view shows
    // the photo that follows when the report comes. Closed meanwhile, the view stays until
    // the report has come and tells its opener the photo that went.
    void startDelete(const QString& name, bool design);
    void deleteEnded(const QString& name, bool design, const AlbumMovesDone& report);
    // After the photo at index of the walked list was moved away: shows the photo that
    // took its place, or the new last photo with the notice when it was the last.
    void showFollowing(int index);
    QList<Image>& walkedList() const;
    void showZoomLabel();

    Ui::FullScreenView* ui;
    AnimImageView* m_imageView = nullptr;
    QTimer m_playTimer;
    QTimer m_zoomTimer;
    QLabel* m_zoomLabel = nullptr;
    QLabel* m_positionLabel = nullptr;
    QLabel* m_topPositionLabel = nullptr;
    QLabel* m_noticeLabel = nullptr;
    QString m_currentName;
    QString m_awaitedCopy;        // the current photo's 1000-pixel copy
    bool m_sharperShown = false;  // a sharper picture of the current photo is on screen
    bool m_isShownOriginal = false;
    int m_zoomStep = 0;
    QStringList m_deletedNames;
    bool m_active = false;
    bool m_closed = false;
    QString m_pendingDelete;  // the finished photo whose deletion tip is showing
    int m_moveCount = 0;      // raised by every move
    bool m_deleteRunning = false;   // a photo's move is on the store's worker
    bool m_deleteWhenDone = false;  // closed while it ran: deleted once its report came
    // Its own, so closing drops only its jobs; retired when the view goes, so a picture
    // read still running on a slow share never holds the close.
    QThreadPool* m_pool;
};
