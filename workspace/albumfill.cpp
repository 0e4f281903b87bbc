#include "albumfill.h"

#include "config.h"
#include "imagedata.h"
#include "releaselater.h"
#include "retiredpool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPointer>
#include <QSet>
#include <QStandardItemModel>
#include <QThreadPool>
#include <QTimer>

namespace {

// The batched fill: the first batch is added at once, as many as a screen shows at most
// and within this many milliseconds, the rest in batches of this many milliseconds per
// turn of the event loop.
constexpr int kFirstBatchMs = 5;
constexpr int kFirstBatchCount = 256;
constexpr int kBatchMs = 10;
// For this long after an album is shown the fill's turns are short, so the icons of the
// screen, made on the pool meanwhile, are not held behind them.
constexpr int kScreenIconsMs = 100;
constexpr int kBatchWhileIconsMs = 2;
// While an album's folders are listed, the old rows beyond the first ones leave the
// views; the first ones stay on screen until the new album comes.
constexpr int kDrainKept = 200;

// The table shows a crop size only for a frame wider and higher than one pixel; the
// record's default frame (all four edges 0) is one pixel wide.
bool hasCropText(const QRect& rect) {
    return rect.width() > 1 && rect.height() > 1;
}

}  // namespace

AlbumFill::AlbumFill(QListWidget* list, QStandardItemModel* table, QObject* parent)
    : QObject(parent), m_list(list), m_table(table), m_listingPool(new QThreadPool(this)),
      m_fillTimer(new QTimer(this)), m_stopped(std::make_shared<std::atomic<bool>>(false)) {
    m_listingPool->setMaxThreadCount(2);
    m_fillTimer->setInterval(0);
    connect(m_fillTimer, &QTimer::timeout, this, [this]() {
        const bool iconsFirst = m_shown.isValid() && m_shown.elapsed() < kScreenIconsMs;
        fillStep(iconsFirst ? kBatchWhileIconsMs : kBatchMs);
    });
}

AlbumFill::~AlbumFill() {
    stop();
}

void AlbumFill::stop() {
    m_fillTimer->stop();
    // A listing still running is not waited for: it is told to stop, drops what it
    // listed on its worker, and its pool goes once it has ended.
    m_stopped->store(true);
    retirePool(m_listingPool);
    m_listingPool = nullptr;
}

// ---------------------------------------------------------------- listing

void AlbumFill::startListing(int album) {
    const int serial = ++m_listingSerial;
    m_scanPending = true;
    // The rest of the old album's fill is wanted no more: its rows leave the views while
    // the folders are listed.
    m_itemQueue.clear();
    m_itemPos = 0;
    m_rowQueue.clear();
    m_rowPos = 0;
    m_listed.reset();
    m_draining = true;
    m_fillTimer->start();

    if (!m_listingPool)
        return;  // stopped for good
    const AlbumScanInput input = ImageData::scanInput();
    QPointer<AlbumFill> self(this);
    std::shared_ptr<std::atomic<bool>> stopped = m_stopped;
    m_listingPool->start([self, serial, album, input, stopped]() {
        if (stopped->load())
            return;
        auto scan = std::make_shared<AlbumScan>(ImageData::scanAlbums(input));
        if (stopped->load())
            return;  // the listing goes here, off the GUI thread
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, serial, album, scan]() mutable {
                if (self)
                    self->takeListing(serial, album, scan);
                else
                    releaseOffThread(std::move(scan));
            },
            Qt::QueuedConnection);
    });
}

void AlbumFill::takeListing(int serial, int album, std::shared_ptr<AlbumScan> scan) {
    // Only the listing asked for last is shown.
    if (m_listingSerial != serial)
        return;
    if (m_draining) {
        // The old rows are still leaving: the album follows them, a slice at a time,
        // rather than deleting the rest of them at once.
        m_listed = std::move(scan);
        m_listedAlbum = album;
        return;
    }
    emit listed(album, scan);
}

void AlbumFill::listingShown() {
    m_scanPending = false;
    m_draining = false;
}

void AlbumFill::drainStep() {
    // Rows taken out here are no choice of the user: the current row they move is not
    // followed (isRemovingRows).
    m_removingRows = true;
    // The rows beyond the kept ones leave in one cut per view, the list's on one turn
    // and the table's on the next: a cut costs about as much as its rows, where cutting
    // in slices would have the list lay out all that is left after every slice.
    const int items = m_list->count();
    const int rows = m_table->rowCount();
    if (items > kDrainKept) {
        m_list->model()->removeRows(kDrainKept, items - kDrainKept);
        // The names of the kept items, looked up again rather than the others taken
        // out; the old lookup goes on a worker.
        releaseOffThread(std::move(m_itemsByName));
        m_itemsByName = QHash<QString, QListWidgetItem*>();
        for (int r = 0; r < m_list->count(); ++r)
            m_itemsByName.insert(m_list->item(r)->toolTip(), m_list->item(r));
        emit itemsCut();
    } else if (rows > kDrainKept) {
        m_table->removeRows(kDrainKept, rows - kDrainKept);
    }
    // Done as soon as both are cut, so a listing already there is shown on this turn.
    m_draining = m_list->count() > kDrainKept || m_table->rowCount() > kDrainKept;
    m_removingRows = false;
}

// ---------------------------------------------------------------- filling

bool AlbumFill::isFilling() const {
    return m_scanPending || m_itemPos < m_itemQueue.size() || m_rowPos < m_rowQueue.size();
}

int AlbumFill::listedCount() const {
    return m_list->count() + (m_itemQueue.size() - m_itemPos);
}

void AlbumFill::fillStep(int budgetMs) {
    if (m_draining) {
        drainStep();
        if (!m_draining && m_listed) {
            // The listing came while the old rows left: its album is shown on the next turn.
            std::shared_ptr<AlbumScan> listing = std::move(m_listed);
            QPointer<AlbumFill> self(this);
            const int album = m_listedAlbum;
            const int serial = m_listingSerial;
            QTimer::singleShot(0, this, [self, album, listing, serial]() {
                if (self && self->m_listingSerial == serial && self->m_scanPending)
                    emit self->listed(album, listing);
            });
        }
    }
    // One budget for the items and the rows of a turn: the list's items first (the rows
    // of a table out of sight wait), so a turn of the event loop never holds more.
    QElapsedTimer clock;
    clock.start();
    addItems(budgetMs);
    addTableRows(qMax(1, budgetMs - int(clock.elapsed())));
    if (!m_draining && m_itemPos >= m_itemQueue.size() && m_rowPos >= m_rowQueue.size())
        m_fillTimer->stop();
}

void AlbumFill::fillItems(const QList<Image>& photos) {
    m_list->clear();
    m_itemsByName.clear();
    m_itemsByName.reserve(photos.size());
    m_itemQueue = photos;
    m_itemPos = 0;
    m_shown.start();
    // The first items at once, the rest in batches that leave the event loop free.
    addItems(kFirstBatchMs, kFirstBatchCount);
    if (isFilling())
        m_fillTimer->start();
    // Lay out and paint the placeholders now, before the icon jobs start: the list is on
    // screen at once and the icons fill it in, instead of the first paint waiting behind
    // the icons that arrived meanwhile.
    if (m_list->isVisible()) {
        m_list->doItemsLayout();
        m_list->viewport()->repaint();
    }
}

void AlbumFill::addItems(int budgetMs, int most) {
    if (m_itemPos >= m_itemQueue.size())
        return;
    const int end = int(qMin<qint64>(m_itemQueue.size(), qint64(m_itemPos) + most));
    QElapsedTimer clock;
    clock.start();
    const bool withName = Config::isShowThumbName;
    const QSize size = withName ? QSize(100, 130) : QSize(100, 101);
    m_list->setUpdatesEnabled(false);
    while (m_itemPos < end) {
        const Image& image = m_itemQueue.at(m_itemPos++);
        // Filled before it joins the list, so the list hears of each item once.
        auto* item = new QListWidgetItem();
        const QString name = image.getName();
        item->setToolTip(name);
        if (withName)
            item->setText(name);
        item->setSizeHint(size);
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        m_list->addItem(item);
        m_itemsByName.insert(name, item);
        if ((m_itemPos & 63) == 0 && clock.elapsed() >= budgetMs)
            break;
    }
    m_list->setUpdatesEnabled(true);
    if (m_itemPos >= m_itemQueue.size()) {
        m_itemQueue.clear();
        m_itemPos = 0;
    }
    emit itemsAdded();
}

bool AlbumFill::removeItems(const QStringList& names) {
    const QSet<QString> wanted(names.begin(), names.end());
    // Photos whose items are still to be added are not added.
    int pendingLeft = 0;
    if (m_itemPos < m_itemQueue.size()) {
        QList<Image> rest;
        for (int i = m_itemPos; i < m_itemQueue.size(); ++i) {
            if (!wanted.contains(m_itemQueue.at(i).getName()))
                rest.append(m_itemQueue.at(i));
        }
        m_itemQueue = rest;
        m_itemPos = 0;
        pendingLeft = rest.size();
    }
    emit itemsGone(names);
    int matching = 0;
    for (auto it = m_itemsByName.constBegin(); it != m_itemsByName.constEnd(); ++it) {
        if (wanted.contains(it.key()))
            ++matching;
    }
    // The whole list goes only when every item is named.
    if (matching == m_list->count() && pendingLeft == 0) {
        m_list->clear();
        m_itemsByName.clear();
        return false;
    }
    for (int n = names.size() - 1; n >= 0; --n) {
        QListWidgetItem* item = m_itemsByName.take(names.at(n));
        if (!item)
            continue;
        const int row = m_list->row(item);
        const int last = m_list->count() - 1;
        if (row == last && row != 0)
            m_list->setCurrentRow(0);
        delete m_list->takeItem(row);
    }
    return true;
}

void AlbumFill::fillRows(const QList<Image>& photos) {
    m_rowQueue = photos;
    m_rowPos = 0;
    m_table->removeRows(0, m_table->rowCount());
    // The first rows at once, the rest in batches that leave the event loop free.
    addTableRows(kFirstBatchMs, kFirstBatchCount);
    if (isFilling())
        m_fillTimer->start();
}

void AlbumFill::addTableRows(int budgetMs, int most) {
    if (m_rowPos >= m_rowQueue.size())
        return;
    const int end = int(qMin<qint64>(m_rowQueue.size(), qint64(m_rowPos) + most));
    QElapsedTimer clock;
    clock.start();
    const int from = m_table->rowCount();
    // A batch of rows is added empty, its cells set quietly and announced as one change:
    // a model signal per cell would make the view redo its work for every cell.
    const int batch = qMin(end - m_rowPos, 256);
    int row = from;
    while (m_rowPos < end) {
        const int rows = qMin(end - m_rowPos, batch);
        m_table->setRowCount(row + rows);
        const bool blocked = m_table->blockSignals(true);
        for (int k = 0; k < rows; ++k, ++row) {
            const Image& image = m_rowQueue.at(m_rowPos++);
            const QRect rect = image.getRect();
            m_table->setItem(row, 0, new QStandardItem(image.getName()));
            // An empty cell has no item: it shows the same, and an album's rows cost a
            // quarter as much to make and to take out when most photos have no use,
            // remark or crop.
            if (!image.getUses().isEmpty())
                m_table->setItem(row, 1, new QStandardItem(image.getUses()));
            if (!image.getRemark().isEmpty())
                m_table->setItem(row, 2, new QStandardItem(image.getRemark()));
            if (hasCropText(rect))
                m_table->setItem(row, 3,
                                 new QStandardItem(QStringLiteral("宽：%1||高：%2").arg(rect.width()).arg(rect.height())));
        }
        m_table->blockSignals(blocked);
        if (clock.elapsed() >= budgetMs)
            break;
    }
    if (row > from)
        emit m_table->dataChanged(m_table->index(from, 0), m_table->index(row - 1, 3));
    emit rowsAdded(row);
    if (m_rowPos >= m_rowQueue.size()) {
        m_rowQueue.clear();
        m_rowPos = 0;
        emit rowsDone();
    }
}
