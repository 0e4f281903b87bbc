// The listing of an album's folders and the batched fill of the album panel's two
// views. The folders are listed off the GUI thread while the old rows beyond the first
// ones leave the views, one view a turn; the list's items and the table's rows of the
// shown list are added in batches that leave the event loop free. Not a widget: the
// panel hands it its icon list and table model and shows the album when a listing
// arrives.
#pragma once

#include "image.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <climits>
#include <memory>

struct AlbumScan;
class QListWidget;
class QListWidgetItem;
class QStandardItemModel;
class QThreadPool;
class QTimer;

class AlbumFill : public QObject {
    Q_OBJECT

public:
    AlbumFill(QListWidget* list, QStandardItemModel* table, QObject* parent);
    ~AlbumFill() override;

    // The pool of the listings (null once stopped).
    QThreadPool* listingPool() const { return m_listingPool; }
    // Stops for good without waiting: a listing still running is told to stop and
    // delivers to nobody, the rest of the fill is dropped, and the pool goes once its
    // jobs have ended.
    void stop();

    // ---- listing ----
    // Lists every album folder off the GUI thread for album; the rest of the last fill
    // is dropped and the old rows leave the views meanwhile. listed() follows for the
    // listing asked for last only, once the old rows are gone.
    void startListing(int album);
    // Whether a listing is on its way (until listingShown).
    bool isListing() const { return m_scanPending; }
    // The album of the last listing is shown.
    void listingShown();

    // ---- filling ----
    // Empties the icon list and fills it with one placeholder item per photo: the first
    // items at once, the rest in batches.
    void fillItems(const QList<Image>& photos);
    // Refills the table: one row per photo, the first rows at once, the rest in batches.
    void fillRows(const QList<Image>& photos);
    // Takes the items of these names out of the icon list (and the pending fill); false
    // when that emptied the list at once.
    bool removeItems(const QStringList& names);
    // The icon-list item of the photo called name; null when it has none.
    QListWidgetItem* item(const QString& name) const { return m_itemsByName.value(name); }
    // Whether a listing is on its way or items or rows are still to be added.
    bool isFilling() const;
    // Items the list will hold once its fill is done.
    int listedCount() const;
    // Whether rows are being taken out of the views now (no choice of the user).
    bool isRemovingRows() const { return m_removingRows; }

signals:
    // The listing asked for last arrived and the old rows are gone.
    void listed(int album, std::shared_ptr<AlbumScan> scan);
    // Items were added to the icon list.
    void itemsAdded();
    // Items of these names left the icon list.
    void itemsGone(const QStringList& names);
    // Items past the first ones left the icon list, unnamed (an album making way for
    // the next).
    void itemsCut();
    // The table holds this many rows now, its fill not necessarily done.
    void rowsAdded(int rows);
    // The table's fill is done.
    void rowsDone();

private:
    // One turn of the fill: old rows leaving, then items, then rows, within budgetMs.
    void fillStep(int budgetMs);
    // One step of the old rows leaving: the list's, then the table's.
    void drainStep();
    // Adds what is left to add, within budgetMs and at most most of it.
    void addItems(int budgetMs, int most = INT_MAX);
    void addTableRows(int budgetMs, int most = INT_MAX);
    // A listing arrived from its worker.
    void takeListing(int serial, int album, std::shared_ptr<AlbumScan> scan);

    QListWidget* m_list;
    QStandardItemModel* m_table;
    QThreadPool* m_listingPool;  // lists the album folders; never cleared but on stop
    QTimer* m_fillTimer;
    // Set when the fill stops for good; shared with the listings still running.
    std::shared_ptr<std::atomic<bool>> m_stopped;
    QHash<QString, QListWidgetItem*> m_itemsByName;  // icon-list items by tool tip
    // The photos whose items (and rows) are still to be added, from pos on.
    QList<Image> m_itemQueue;
    int m_itemPos = 0;
    QList<Image> m_rowQueue;
    int m_rowPos = 0;
    int m_listingSerial = 0;  // the listing asked for last; an older one is dropped
    bool m_scanPending = false;
    bool m_draining = false;      // the old rows are leaving the views
    bool m_removingRows = false;  // drainStep is taking rows out now
    std::shared_ptr<AlbumScan> m_listed;  // a listing that came while the old rows still left
    int m_listedAlbum = 0;
    QElapsedTimer m_shown;  // since the last album was shown
};
