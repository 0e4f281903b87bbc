// The icons of the album panel's icon list: the background jobs that make them, on a
// pool of the panel's own, and the bookkeeping of which photo's icon is asked for,
// running, made or cached. Items near the screen get their icons first, the others in
// list order; icons of items far from the screen are held in a bounded cache and given
// back when the items come near. Not a widget: the panel hands it its icon list and
// the way to find an item by photo name, and counts the icons it reports.
#pragma once

#include "image.h"

#include <QCache>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVector>

#include <functional>

class AlbumIcons;
class QListWidget;
class QListWidgetItem;
class QThreadPool;

// The receiver of one batch of icon jobs. Each batch knows the photo names its jobs
// were made for, so an icon is placed on the item of that photo wherever it now
// stands in the list. A batch that is replaced is destroyed, and the jobs still
// running for it then deliver to nobody.
class PhotoIconSink : public QObject {
    Q_OBJECT

public:
    // photos[i] is the photo of job index first + i. counted: a whole-list batch whose
    // icons count against the panel's progress. The list is shared, not copied.
    PhotoIconSink(AlbumIcons* icons, const QList<Image>& photos, int first, bool counted);

    QString nameAt(int index) const;
    bool isCounted() const { return m_counted; }
    int size() const { return m_photos.size(); }

public slots:
    // Called by name, queued, by the photo icon jobs.
    void updateThumbIcon(int index, QPixmap pic, int type);

private:
    AlbumIcons* m_icons;
    QList<Image> m_photos;
    int m_first;
    bool m_counted;
};

class AlbumIcons : public QObject {
    Q_OBJECT

public:
    using ItemOf = std::function<QListWidgetItem*(const QString& name)>;

    // list: the icon list; itemOf: its item of a photo name, null when it has none.
    AlbumIcons(QListWidget* list, ItemOf itemOf, QObject* parent);
    ~AlbumIcons() override;

    // The pool of the icon jobs (null once stopped).
    QThreadPool* pool() const { return m_pool; }
    // The receiver of the whole-list batch (null before one, or after dropJobs).
    PhotoIconSink* batchSink() const { return m_batch; }
    int cachedCount() const { return m_cache.size(); }
    int cacheLimit() const { return m_cache.maxCost(); }

    // Drops the jobs still queued; the receivers of the running ones go, so they deliver
    // to nobody. Used when another album is asked for.
    void dropJobs();
    // Stops for good without waiting: queued jobs dropped, running ones deliver to
    // nobody, and the pool goes once they have ended.
    void stop();
    // A new whole-list batch for these photos (the shown list, in order): earlier jobs
    // and icons are dropped; jobs are made as the pool can take them.
    void startBatch(const QList<Image>& photos);
    // The photos (keys) whose three thumbnail files are made again from the photo, each
    // replaced whole, by the next whole-list job of each, in this batch or a later one;
    // replaces the names given before.
    void remakeFiles(const QSet<QString>& names) { m_remake = names; }
    bool remaking() const { return !m_remake.isEmpty(); }
    // Every item left the list, or the one of this name did.
    void forgetItems();
    void forgetItem(const QString& name);
    // Forgets the icons placed on items that are no longer in the list.
    void forgetGoneItems();
    // One icon job outside the batch for the photo at position of the shown list;
    // forced remakes its three thumbnail files first. Its icon is placed wherever the
    // photo's item stands, and not counted.
    void startSingle(const Image& image, int position, bool forced);
    // One icon delivered to sink for job index. Dropped when made for another album than
    // the photo store's current one, or for an index outside its batch; one of the
    // whole-list batch is reported, once, by batchIconCounted.
    void deliver(PhotoIconSink* sink, int index, const QPixmap& pic, int type);
    // The photo called name was turned upright: its item, if any, gets this icon, now
    // when it shows one or is near the screen, else when it comes near.
    void takeTurnedIcon(const QString& name, const QPixmap& pic);

    // Looks again at which items are near the screen on the next turn of the event loop.
    void scheduleWindow();
    // Gives the items near the screen their icons (from the cache, or jobs first in
    // line), and takes the icons off items far from it.
    void updateWindow();

signals:
    // An icon of the whole-list batch came (placed or not); each job once.
    void batchIconCounted();
    // The three thumbnail files of the photo called name were made again from the photo as
    // it now stands (a reload asked for them).
    void filesRemade(const QString& name);

private:
    // Starts icon jobs of the batch while fewer than the pool can keep busy run.
    void feedJobs();
    // The position in the batch of the photo called name, whose item stands at row (-1
    // when unknown): the row itself while no item before it has left the list.
    int indexOf(const QString& name, int row);
    // The rows [first, last] of the list on screen; the first rows while it is hidden.
    void visibleRows(int* first, int* last) const;

    QListWidget* m_list;
    ItemOf m_itemOf;
    QThreadPool* m_pool;             // only this pool is cleared on a rebuild
    QPointer<PhotoIconSink> m_batch;  // the whole-list batch of the last rebuild
    QObject* m_singleSinks;           // parent of the sinks of single-icon jobs
    // The whole-list batch: its photos, each one's job state, the list-order cursor and
    // the jobs queued or running; the jobs near the screen wait in m_first.
    QList<Image> m_photos;
    QHash<QString, int> m_index;  // made when first needed: a row that no longer tells
    QVector<quint8> m_state;
    int m_next = 0;
    int m_running = 0;
    QSet<QString> m_remake;  // photos whose thumbnail files are still to be made again
    QVector<int> m_first;
    bool m_windowPending = false;
    int m_nearFirst = 0;  // the rows that take their icons as they arrive
    int m_nearLast = -1;
    // Icons made for the batch, by name, the most recent kept; items far from the screen
    // show their placeholder and take the icon back from here when they come near.
    QCache<QString, QPixmap> m_cache;
    QSet<QString> m_withIcon;  // items that show an icon now
    QSet<QString> m_stale;     // batch icons still running when a newer one came
};
