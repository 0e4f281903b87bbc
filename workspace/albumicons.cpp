#include "albumicons.h"

#include "imagedata.h"
#include "releaselater.h"
#include "retiredpool.h"
#include "thumbnailthread.h"

#include <QListWidget>
#include <QScrollBar>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

namespace {

// Rows taken as "on screen" while the icon list is hidden (the table is shown).
constexpr int kHiddenWindow = 60;
// Icons held for items away from the screen: at about 40 KB each, some 40 MB.
constexpr int kIconCacheSize = 1000;
// Icon job states of the whole-list batch.
enum IconJobState : quint8 { IconIdle = 0, IconRunning = 1, IconDone = 2, IconRerun = 3 };

}  // namespace

// ---------------------------------------------------------------- icon sinks

PhotoIconSink::PhotoIconSink(AlbumIcons* icons, const QList<Image>& photos, int first, bool counted)
    : m_icons(icons), m_photos(photos), m_first(first), m_counted(counted) {}

QString PhotoIconSink::nameAt(int index) const {
    const int i = index - m_first;
    return i >= 0 && i < m_photos.size() ? m_photos.at(i).getName() : QString();
}

void PhotoIconSink::updateThumbIcon(int index, QPixmap pic, int type) {
    m_icons->deliver(this, index, pic, type);
}

// ---------------------------------------------------------------- the icons

AlbumIcons::AlbumIcons(QListWidget* list, ItemOf itemOf, QObject* parent)
    : QObject(parent), m_list(list), m_itemOf(std::move(itemOf)), m_pool(new QThreadPool(this)),
      m_singleSinks(new QObject(this)) {
    // One core is left to the GUI thread, which places every icon as it arrives.
    const int cores = QThread::idealThreadCount();
    m_pool->setMaxThreadCount(cores > 2 ? cores - 1 : qMax(1, cores));
    m_cache.setMaxCost(kIconCacheSize);
}

AlbumIcons::~AlbumIcons() {
    stop();
}

void AlbumIcons::stop() {
    // Queued icon jobs are dropped and their receivers go, so the running ones deliver
    // to nobody; they are not waited for. A running job still writes its thumbnails
    // whole (every write replaces its file only once it is complete), and the pool goes
    // once its jobs have ended.
    if (!m_pool)
        return;
    dropJobs();
    retirePool(m_pool);
    m_pool = nullptr;
    releaseOffThread(std::move(m_photos));
    m_photos = QList<Image>();
    m_state.clear();
    m_first.clear();
    releaseOffThread(std::move(m_index));
    m_index = QHash<QString, int>();
    m_cache.clear();
}

void AlbumIcons::dropJobs() {
    if (m_pool)
        m_pool->clear();
    delete m_batch.data();
    qDeleteAll(m_singleSinks->children());
}

void AlbumIcons::startBatch(const QList<Image>& photos) {
    // Only the panel's own jobs are dropped; the batch they were made for goes with
    // them, so a job still running delivers to nobody.
    dropJobs();
    m_cache.clear();
    m_stale.clear();
    // One job per photo, made as the pool can take them: those of the items near the
    // screen first, then the others in list order. Nothing here walks the whole list:
    // the work before the first paint stays that of the items on screen.
    // The old album's records may be the last copy of them: they go on a worker.
    releaseOffThread(std::move(m_index));
    m_index = QHash<QString, int>();
    releaseOffThread(std::move(m_photos));
    m_photos = photos;
    m_state = QVector<quint8>(photos.size(), IconIdle);
    m_next = 0;
    m_running = 0;
    m_first.clear();
    m_batch = new PhotoIconSink(this, m_photos, 0, true);
    m_batch->setParent(this);
}

void AlbumIcons::forgetItems() {
    m_withIcon.clear();
}

void AlbumIcons::forgetItem(const QString& name) {
    m_withIcon.remove(name);
}

void AlbumIcons::forgetGoneItems() {
    for (auto it = m_withIcon.begin(); it != m_withIcon.end();) {
        if (m_itemOf(*it))
            ++it;
        else
            it = m_withIcon.erase(it);
    }
}

void AlbumIcons::startSingle(const Image& image, int position, bool forced) {
    if (!m_pool)
        return;  // stopped for good
    auto* sink = new PhotoIconSink(this, QList<Image>{image}, position, false);
    sink->setParent(m_singleSinks);
    auto* job = forced ? new ThumbnailThread(image, position, sink, ThumbJobKind::PhotoIconRefreshJob)
                       : new ThumbnailThread(image, position, sink);
    ThumbnailThread::start(m_pool, job);
}

void AlbumIcons::deliver(PhotoIconSink* sink, int index, const QPixmap& pic, int type) {
    if (sink->isCounted() && sink != m_batch.data())
        return;  // a replaced batch
    if (!sink->isCounted())
        sink->deleteLater();  // a single job delivers once
    // An icon made for a photo of another album than the loaded one is dropped.
    if (type != ImageData::getInstance()->getType())
        return;
    // So is one for an index outside the batch it claims to belong to.
    const QString name = sink->nameAt(index);
    if (name.isEmpty())
        return;
    // Its files are made again, or the job said why not: a later batch takes the copies.
    if (sink->isCounted() && m_remake.remove(name) && !pic.isNull())
        emit filesRemade(name);
    // A batch job that read the copy before the photo was turned brings an old icon:
    // it only counts.
    const bool stale = sink->isCounted() && m_stale.remove(name);
    if (!pic.isNull() && !stale)
        m_cache.insert(name, new QPixmap(pic));
    QListWidgetItem* item = stale ? nullptr : m_itemOf(name);
    // A single job places its icon wherever the item is; a batch job only near the
    // screen (the others come from the cache when their items come near).
    const int row = item ? m_list->row(item) : -1;
    const bool near = !sink->isCounted() || (row >= m_nearFirst && row <= m_nearLast);
    if (item && near) {
        item->setIcon(QIcon(pic));
        m_withIcon.insert(name);
    } else if (item) {
        scheduleWindow();
    }
    if (!sink->isCounted())
        return;
    const quint8 state = m_state.value(index, IconDone);
    if (index >= 0 && index < m_state.size())
        m_state[index] = IconDone;
    m_running = qMax(0, m_running - 1);
    feedJobs();
    if (state == IconRerun)
        return;  // counted when it first came
    // Every job of the batch counts once, placed or not (its photo may have been moved
    // out meanwhile), so the count always reaches the total.
    emit batchIconCounted();
}

void AlbumIcons::takeTurnedIcon(const QString& name, const QPixmap& pic) {
    if (pic.isNull())
        return;
    // Kept whichever view is shown: an item away from the screen, or every item while
    // the table is shown, takes it from here when the icon list comes near it.
    m_cache.insert(name, new QPixmap(pic));
    // The icon job of the rebuild may still be reading the copy made before the turn:
    // what it brings is older than this icon.
    QListWidgetItem* item = m_itemOf(name);
    const int index = indexOf(name, item ? m_list->row(item) : -1);
    if (index >= 0 && index < m_state.size() &&
        (m_state.at(index) == IconRunning || m_state.at(index) == IconRerun))
        m_stale.insert(name);
    // The item of that photo, wherever it stands; none when the panel does not show it.
    if (!item)
        return;
    const int row = m_list->row(item);
    if (m_withIcon.contains(name) || (row >= m_nearFirst && row <= m_nearLast)) {
        item->setIcon(QIcon(pic));
        m_withIcon.insert(name);
    }
}

void AlbumIcons::feedJobs() {
    if (!m_batch || !m_pool)
        return;
    const int most = 4 * qMax(1, m_pool->maxThreadCount());
    while (m_running < most) {
        int index = -1;
        while (!m_first.isEmpty() && index < 0) {
            const int wanted = m_first.takeFirst();
            const quint8 state = m_state.value(wanted, IconRunning);
            if (state == IconIdle || (state == IconDone && !m_cache.contains(m_photos.at(wanted).getName())))
                index = wanted;
        }
        while (index < 0 && m_next < m_photos.size()) {
            if (m_state.at(m_next) == IconIdle)
                index = m_next;
            ++m_next;
        }
        if (index < 0)
            return;
        m_state[index] = m_state.at(index) == IconIdle ? IconRunning : IconRerun;
        ++m_running;
        const Image& photo = m_photos.at(index);
        const ThumbJobKind::Kind kind = m_remake.contains(photo.getName()) ? ThumbJobKind::PhotoIconRefreshJob
                                                                           : ThumbJobKind::PhotoIconJob;
        ThumbnailThread::start(m_pool, new ThumbnailThread(photo, index, m_batch.data(), kind));
    }
}

void AlbumIcons::scheduleWindow() {
    if (m_windowPending)
        return;
    m_windowPending = true;
    QPointer<AlbumIcons> self(this);
    QTimer::singleShot(0, this, [self]() {
        if (!self)
            return;
        self->m_windowPending = false;
        self->updateWindow();
    });
}

void AlbumIcons::visibleRows(int* first, int* last) const {
    const int count = m_list->count();
    *first = 0;
    *last = qMin(count, kHiddenWindow) - 1;
    if (count == 0 || !m_list->isVisible())
        return;
    // Items flow left to right and then down, so their tops grow with the row: the rows
    // on screen are found by halving.
    const int height = m_list->viewport()->height();
    const auto below = [this](int row, int y) { return m_list->visualItemRect(m_list->item(row)).bottom() < y; };
    int lo = 0;
    int hi = count;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (below(mid, 0))
            lo = mid + 1;
        else
            hi = mid;
    }
    *first = qMin(lo, count - 1);
    lo = *first;
    hi = count;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (m_list->visualItemRect(m_list->item(mid)).top() <= height)
            lo = mid + 1;
        else
            hi = mid;
    }
    *last = qMax(*first, lo - 1);
}

void AlbumIcons::updateWindow() {
    const int count = m_list->count();
    int first = 0;
    int last = -1;
    visibleRows(&first, &last);
    const int page = qMax(1, last - first + 1);
    // The rows on screen and a page ahead get their icons; icons are taken off items
    // more than two pages away.
    const int nearFirst = qMax(0, first - page);
    const int nearLast = qMin(count - 1, last + page);
    m_nearFirst = nearFirst;
    m_nearLast = nearLast;
    const int keepFirst = first - 2 * page;
    const int keepLast = last + 2 * page;

    for (auto it = m_withIcon.begin(); it != m_withIcon.end();) {
        QListWidgetItem* item = m_itemOf(*it);
        const int row = item ? m_list->row(item) : -1;
        if (row >= keepFirst && row <= keepLast && row >= 0) {
            ++it;
            continue;
        }
        if (item)
            item->setIcon(QIcon());
        it = m_withIcon.erase(it);
    }

    m_first.clear();
    // On screen first, then the page below, then the page above.
    QVector<int> rows;
    for (int r = first; r <= last && r < count; ++r)
        rows.append(r);
    for (int r = last + 1; r <= nearLast; ++r)
        rows.append(r);
    for (int r = first - 1; r >= nearFirst; --r)
        rows.append(r);
    for (int r : qAsConst(rows)) {
        QListWidgetItem* item = m_list->item(r);
        if (!item)
            continue;
        const QString name = item->toolTip();
        if (m_withIcon.contains(name))
            continue;
        if (const QPixmap* cached = m_cache.object(name)) {
            item->setIcon(QIcon(*cached));
            m_withIcon.insert(name);
        } else {
            const int index = indexOf(name, r);
            if (index >= 0)
                m_first.append(index);
        }
    }
    feedJobs();
}

int AlbumIcons::indexOf(const QString& name, int row) {
    if (row >= 0 && row < m_photos.size() && m_photos.at(row).getName() == name)
        return row;
    if (m_index.isEmpty() && !m_photos.isEmpty()) {
        m_index.reserve(m_photos.size());
        for (int i = 0; i < m_photos.size(); ++i)
            m_index.insert(m_photos.at(i).getName(), i);
    }
    return m_index.value(name, -1);
}
