#include "imagedata.h"

#include "albumnames.h"
#include "config.h"
#include "fileoperation.h"
#include "formbody.h"
#include "httprequest.h"
#include "logging.h"
#include "msgbox.h"
#include "orderpaths.h"
#include "releaselater.h"
#include "retiredpool.h"
#include "sharefolder.h"

#include <qplatformdefs.h>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <QTextCodec>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#endif

namespace {

// No order is open until a base is set: the working folder is never read as one.
bool orderOpen() {
    return !OrderPaths::orderBase().isEmpty();
}

// The "*.jpg" files of a folder of the open order (matched without regard to case), by
// name without regard to case: regular files only, reached without a link. A missing
// folder gives nothing. Only the folder is read: the photos are never opened.
QStringList sortedJpegNames(const ShareFolder& order, const QString& folder);

#ifdef Q_OS_UNIX
// The names by their lower-case spelling, code unit by code unit, names equal in it by
// their own spelling: the order of QDir::Name | QDir::IgnoreCase. The lower-case keys
// are laid out side by side in one buffer, and a long list is sorted in parts on
// threads of its own and the parts merged.
QStringList sortedByLowerName(const QStringList& names) {
    const int n = names.size();
    std::vector<int> offsets(size_t(n) + 1, 0);
    std::vector<char16_t> keys;
    keys.reserve(size_t(n) * 16);
    for (int i = 0; i < n; ++i) {
        offsets[size_t(i)] = int(keys.size());
        const QString& name = names.at(i);
        bool ascii = true;
        for (const QChar c : name) {
            if (c.unicode() >= 0x80) {
                ascii = false;
                break;
            }
        }
        if (ascii) {
            for (const QChar c : name) {
                const char16_t u = c.unicode();
                keys.push_back(u >= 'A' && u <= 'Z' ? char16_t(u + ('a' - 'A')) : u);
            }
        } else {
            // Lower case may change the length of a name outside ASCII.
            const QString lower = name.toLower();
            for (const QChar c : lower)
                keys.push_back(c.unicode());
        }
    }
    offsets[size_t(n)] = int(keys.size());

    const auto before = [&](int a, int b) {
        const char16_t* ka = keys.data() + offsets[size_t(a)];
        const char16_t* kb = keys.data() + offsets[size_t(b)];
        const int la = offsets[size_t(a) + 1] - offsets[size_t(a)];
        const int lb = offsets[size_t(b) + 1] - offsets[size_t(b)];
        const int common = std::min(la, lb);
        for (int k = 0; k < common; ++k) {
            if (ka[k] != kb[k])
                return ka[k] < kb[k];
        }
        if (la != lb)
            return la < lb;
        return names.at(a) < names.at(b);
    };
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        order[size_t(i)] = i;
    // Parts of at least this many names are worth a thread.
    constexpr int kPartMin = 4096;
    const int parts = qBound(1, std::min(n / kPartMin, QThread::idealThreadCount()), 4);
    if (parts == 1) {
        std::sort(order.begin(), order.end(), before);
    } else {
        std::vector<std::vector<int>::iterator> bounds;
        for (int p = 0; p <= parts; ++p)
            bounds.push_back(order.begin() + qint64(n) * p / parts);
        std::vector<std::thread> threads;
        for (int p = 1; p < parts; ++p)
            threads.emplace_back([&, p] { std::sort(bounds[size_t(p)], bounds[size_t(p) + 1], before); });
        std::sort(bounds[0], bounds[1], before);
        for (std::thread& t : threads)
            t.join();
        for (int p = 1; p < parts; ++p)
            std::inplace_merge(bounds[0], bounds[size_t(p)], bounds[size_t(p) + 1], before);
    }
    QStringList sorted;
    sorted.reserve(n);
    for (const int i : order)
        sorted.append(names.at(i));
    return sorted;
}
#endif

// The photos of an album folder, with their modification times when asked. A photo a move
// cut off left aside goes back under its name first, on this thread, so that the listing
// shows it; so does one another machine is putting back at this moment.
void listAlbumFolder(const ShareFolder& order, const QString& rel, QStringList* names,
                     QVector<qint64>* modified = nullptr) {
    bool unsettled = false;
    order.list(rel, names, QByteArrayLiteral(".jpg"), false, modified, &unsettled);
    for (int again = 0; unsettled && again < 2; ++again) {
        order.removeStaleTemporaries(rel);
        names->clear();
        if (modified)
            modified->clear();
        unsettled = false;
        order.list(rel, names, QByteArrayLiteral(".jpg"), false, modified, &unsettled);
    }
}

// Made from one pass over the folder beneath the
// order's folder: a listing through QDir makes a file record per entry and sorts those, which
// for an album of tens of thousands of photos costs far more than reading the folder. Hidden
// names and anything that is not a regular file are left out: a link is no photo, whatever it
// leads to, and an album folder that is a link lists nothing. The order is that of the
// lower-case names, code unit by code unit (names equal in it come by their own spelling).
QStringList sortedJpegNames(const ShareFolder& order, const QString& folder) {
    QStringList names;
    QString rel;
    if (!order.relative(folder, &rel))
        return names;
    listAlbumFolder(order, rel, &names);
#ifdef Q_OS_UNIX
    return sortedByLowerName(names);
#else
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
#endif
}

// Reorders a list by the keys given per record, keys ascending; records with equal
// keys keep their order, and no record is ever dropped.
void orderByKeys(QList<Image>& list, const QStringList& keys) {
    std::vector<int> order(list.size());
    for (int i = 0; i < list.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) {
        return keys.at(a).compare(keys.at(b), Qt::CaseInsensitive) < 0;
    });
    QList<Image> sorted;
    sorted.reserve(list.size());
    for (int i : order)
        sorted.append(list.at(i));
    list.swap(sorted);
}

void orderByMd5(QList<Image>& list) {
    QStringList keys;
    keys.reserve(list.size());
    for (const Image& image : list)
        keys.append(md5Key(image.getName()));
    orderByKeys(list, keys);
}

}  // namespace

QString md5Key(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

ImageData* ImageData::m_instance = nullptr;
QList<Image> ImageData::m_orderPicDescr;

ImageData* ImageData::getInstance() {
    if (!m_instance)
        m_instance = new ImageData();
    return m_instance;
}

// ---------------------------------------------------------------- lists

QList<Image>& ImageData::mainList(int album) {
    return const_cast<QList<Image>&>(static_cast<const ImageData*>(this)->mainList(album));
}

const QList<Image>& ImageData::mainList(int album) const {
    switch (album) {
        case SELE:
            return m_seleImages;
        case UNUSED:
            return m_unusedImages;
        case DESIGN:
            return m_designImages;
        case DESIGNDELETED:
            return m_designDeletedImages;
        default:
            return m_allImages;
    }
}

QList<Image>& ImageData::filterList(int filter) {
    return const_cast<QList<Image>&>(static_cast<const ImageData*>(this)->filterList(filter));
}

const QList<Image>& ImageData::filterList(int filter) const {
    switch (filter) {
        case SeleUsed:
            return m_seleUsedImages;
        case SeleUnused:
            return m_seleUnusedImages;
        default:
            return m_seleImages;
    }
}

const QList<Image>& ImageData::currentList() const {
    return m_currentType == SELE ? filterList(m_seleType) : mainList(m_currentType);
}

bool ImageData::isCurrentList(const QList<Image>& list) const {
    return &list == &currentList();
}

QList<Image>& ImageData::getCurrentList() {
    return mainList(m_currentType);
}

QList<Image>& ImageData::getCurrentSubList(int filter) {
    return m_currentType == SELE ? filterList(filter) : mainList(m_currentType);
}

// ---------------------------------------------------------------- loading

namespace {

// One album's records, read from its folder (only the folder, never the photos).
QList<Image> scanAlbum(int album, const AlbumScanInput& input) {
    QList<Image> list;
    if (input.folders.size() <= album)
        return list;
    const QString folder = input.folders.at(album);
    const ShareFolder order(input.orderDir);

    QStringList entries;
    if (album == UNUSED && input.rejectedSort == QStringLiteral("创建日期排序")) {
        // Newest first; files of the same second keep their folder order.
        QStringList names;
        QVector<qint64> modified;
        QString rel;
        if (order.relative(folder, &rel))
            listAlbumFolder(order, rel, &names, &modified);
        QHash<QString, qint64> times;
        times.reserve(names.size());
        for (int i = 0; i < names.size(); ++i)
            times.insert(names.at(i), modified.at(i));
#ifdef Q_OS_UNIX
        names = sortedByLowerName(names);
#endif
        std::vector<PhotoSortEntry> sorted;
        sorted.reserve(names.size());
        for (const QString& name : qAsConst(names))
            sorted.push_back({times.value(name), name});
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const PhotoSortEntry& a, const PhotoSortEntry& b) { return a.key > b.key; });
        for (const PhotoSortEntry& entry : sorted)
            entries.append(entry.name);
    } else {
        entries = sortedJpegNames(order, folder);
    }

    // Descriptions by name; when several carry a name, the last one wins.
    QHash<QString, int> descriptions;
    if (album == SELE) {
        for (int i = 0; i < input.descriptions.size(); ++i)
            descriptions.insert(input.descriptions.at(i).getName(), i);
    }

    list.reserve(entries.size());
    // A name whose suffix is written "jpg" is its own key. Two files are one photo only
    // when one of them writes the suffix otherwise: without such a file no name needs
    // to be checked against the others.
    const QString lowerSuffix = QStringLiteral(".jpg");
    bool mixedSuffix = false;
    for (const QString& entry : qAsConst(entries)) {
        if (!entry.endsWith(lowerSuffix)) {
            mixedSuffix = true;
            break;
        }
    }
    QSet<QString> seen;
    if (mixedSuffix)
        seen.reserve(entries.size());
    for (const QString& entry : qAsConst(entries)) {
        const QString key = entry.endsWith(lowerSuffix) ? entry : FileOperation::fileNameLowerSuffix(entry);
        // On a case-sensitive file system a folder may hold IMG_1.jpg and IMG_1.JPG; both
        // are the one photo IMG_1.jpg, listed once.
        if (mixedSuffix) {
            if (seen.contains(key)) {
                qCDebug(lcCore) << "duplicate photo name in" << folder << entry;
                continue;
            }
            seen.insert(key);
        }
        Image image;
        image.setType(album);
        image.setName(key);
        if (album == SELE) {
            const auto found = descriptions.constFind(key);
            if (found != descriptions.constEnd()) {
                const Image& descr = input.descriptions.at(found.value());
                image.setRemark(descr.getRemark());
                image.setRect(descr.getRect(), descr.getShape());
            }
        }
        list.append(image);
    }

    if (album == UNUSED && input.rejectedSort == QStringLiteral("固定规则乱序"))
        orderByMd5(list);
    return list;
}

// The fixed-rule order of the photo sort applies to these albums of a listing.
bool fixedRuleAlbum(int album) {
    return album == All || album == SELE || album == DESIGN;
}

bool fixedRuleSort(const AlbumScanInput& input) {
    return input.photoSort == 2 && input.photoMode == QStringLiteral("2");
}

}  // namespace

AlbumScanInput ImageData::scanInput() {
    AlbumScanInput input;
    if (orderOpen()) {
        input.orderDir = OrderPaths::orderBase();
        for (int album : {int(All), int(SELE), int(UNUSED), int(DESIGN), int(DESIGNDELETED)}) {
            input.folders.append(OrderPaths::albumDir(album));
            input.ownFolders << OrderPaths::albumThumbDirs(album);
        }
        input.ownFolders << OrderPaths::marksDir() << OrderPaths::cropsDir();
    }
    input.rejectedSort = Config::taipianSorting;
    input.photoSort = Config::getPhotoSort();
    input.photoMode = Config::photoMode;
    input.descriptions = m_orderPicDescr;
    input.folderChanges = getInstance()->m_folderChanges;
    return input;
}

AlbumScan ImageData::scanAlbums(const AlbumScanInput& input) {
    if (!input.orderDir.isEmpty()) {
        // What a write killed in the middle left in the order's folders goes once stale: on a
        // pool thread of its own, so the albums are not listed later for it. A photo a move
        // left aside in an album is put back by the album's listing itself.
        QThreadPool::globalInstance()->start(
            [orderDir = input.orderDir, folders = input.folders + input.ownFolders]() {
                const ShareFolder order(orderDir);
                QString rel;
                for (const QString& folder : folders) {
                    if (order.relative(folder, &rel))
                        order.removeStaleTemporaries(rel);
                }
            });
    }
    AlbumScan scan;
    scan.folderChanges = input.folderChanges;
    scan.photoSort = input.photoSort;
    scan.photoMode = input.photoMode;
    const bool fixedRule = fixedRuleSort(input);
    for (int album = All; album <= DESIGNDELETED; ++album) {
        scan.lists[album] = scanAlbum(album, input);
        // The costly part of the fixed-rule order (a digest per name) is done here, off
        // the GUI thread.
        if (fixedRule && fixedRuleAlbum(album))
            orderByMd5(scan.lists[album]);
    }
    return scan;
}

void ImageData::applyScan(int album, AlbumScan scan) {
    for (int a = All; a <= DESIGNDELETED; ++a)
        mainList(a).swap(scan.lists[a]);
    // The albums' earlier records, now in the listing, go on a worker: freeing an album
    // of tens of thousands would hold up the new album's first paint.
    for (QList<Image>& earlier : scan.lists)
        releaseOffThread(std::move(earlier));

    setType(album, SeleAll);

    if (scan.photoSort == 2) {
        // The fixed-rule album lists came ordered from the listing.
        if (scan.photoMode == QStringLiteral("2"))
            fixedRuleOrder(true);
        else
            shuffleLists();
    }
}

void ImageData::importImage(int album) {
    applyScan(album, scanAlbums(scanInput()));
}

void ImageData::clearAll() {
    m_allImages.clear();
    m_seleImages.clear();
    m_unusedImages.clear();
    m_designImages.clear();
    m_designDeletedImages.clear();
    m_currentType = All;
    m_iterator = 0;
}

void ImageData::setSeleUsedImages(const QList<Image>& images) {
    m_seleUsedImages = images;
    if (isCurrentList(m_seleUsedImages))
        m_iterator = qBound(-1, m_iterator, m_seleUsedImages.size());
}

void ImageData::setSeleUnusedImages(const QList<Image>& images) {
    m_seleUnusedImages = images;
    if (isCurrentList(m_seleUnusedImages))
        m_iterator = qBound(-1, m_iterator, m_seleUnusedImages.size());
}

void ImageData::setType(int album, int filter) {
    m_currentType = album;
    m_seleType = filter;
    m_iterator = 0;
    setCurrentIndex(0, filter);
}

void ImageData::sortSeleByUseCount() {
    if (m_seleImages.isEmpty())
        return;
    std::vector<std::pair<int, int>> counts;  // (use count, index)
    counts.reserve(m_seleImages.size());
    for (int i = 0; i < m_seleImages.size(); ++i)
        counts.emplace_back(m_seleImages.at(i).useCount(), i);
    std::stable_sort(
        counts.begin(), counts.end(),
        [](const std::pair<int, int>& a, const std::pair<int, int>& b) { return a.first > b.first; });
    QList<Image> sorted;
    sorted.reserve(m_seleImages.size());
    for (const auto& c : counts)
        sorted.append(m_seleImages.at(c.second));
    m_seleImages.swap(sorted);
}

void ImageData::shuffleLists() {
    QRandomGenerator random(quint32(QDateTime::currentSecsSinceEpoch()));
    for (QList<Image>* list :
         {&m_allImages, &m_seleImages, &m_designImages, &m_seleUnusedImages, &m_seleUsedImages}) {
        const int n = list->size();
        if (n == 0)
            continue;
        for (int round = 0; round < n; ++round) {
            const int a = int(random.generate() % quint32(n));
            int b = int(random.generate() % quint32(n));
            // A pair drawn close together is replaced by one eight places apart.
            if (a - b >= -7 && a - b <= 7)
                b = (a + 8) % n;
            list->swapItemsAt(a, b);
        }
    }
}

void ImageData::fixedRuleOrder(bool albumsOrdered) {
    for (QList<Image>* list :
         {&m_allImages, &m_seleImages, &m_designImages, &m_seleUnusedImages, &m_seleUsedImages}) {
        if (albumsOrdered && (list == &m_allImages || list == &m_seleImages || list == &m_designImages))
            continue;
        if (!list->isEmpty())
            orderByMd5(*list);
    }
    first();
}

int ImageData::seleSubCount(int filter) const {
    switch (filter) {
        case SeleAll:
            return m_seleImages.size();
        case SeleUsed:
            return m_seleUsedImages.size();
        case SeleUnused:
            return m_seleUnusedImages.size();
        default:
            return 0;
    }
}

int ImageData::fineFileCount() const {
    return m_seleImages.size();
}

int ImageData::unusedFileCount() const {
    return m_unusedImages.size();
}

void ImageData::addMovedRecord(int album, const QString& name, const Image& left) {
    if (album < All || album > DESIGNDELETED)
        return;
    QList<Image>& list = mainList(album);
    // A listing made while the move ran may have seen the photo in its new album already.
    if (indexOfName(list, name) >= 0)
        return;
    Image image = left.getName() == name ? left : Image();
    image.setType(album);
    image.setName(name);
    if (album == SELE) {
        for (const Image& descr : qAsConst(m_orderPicDescr)) {
            if (descr.getName() == name) {
                image.setRemark(descr.getRemark());
                image.setRect(descr.getRect(), descr.getShape());
            }
        }
    }
    // The move stamped the file with the current time: in the date order it is the newest.
    // Elsewhere it stands last until the album is listed again.
    const bool newestFirst = album == UNUSED && Config::taipianSorting == QStringLiteral("创建日期排序");
    const int at = newestFirst ? 0 : list.size();
    list.insert(at, image);
    if (isCurrentList(list) && at <= m_iterator)
        ++m_iterator;
}

// ---------------------------------------------------------------- position

Image* ImageData::getIterator() {
    QList<Image>& list = const_cast<QList<Image>&>(currentList());
    if (m_iterator < 0 || m_iterator >= list.size())
        return nullptr;
    return &list[m_iterator];
}

int ImageData::getCurrentIndex() const {
    const QList<Image>& list = currentList();
    return (m_iterator >= 0 && m_iterator < list.size()) ? m_iterator : -1;
}

Image ImageData::getCurrentImage() const {
    const QList<Image>& list = currentList();
    return (m_iterator >= 0 && m_iterator < list.size()) ? list.at(m_iterator) : Image();
}

Image ImageData::findImage(const QString& name, int filter) const {
    const QList<Image>& list = filterList(filter);
    const int i = indexOfName(list, name);
    return i < 0 ? Image() : list.at(i);
}

Image ImageData::findInAlbum(const QString& name, int album) const {
    const QList<Image>& list = mainList(album);
    const int i = indexOfName(list, name);
    return i < 0 ? Image() : list.at(i);
}

Image* ImageData::iteratorAt(int index, int filter) {
    QList<Image>& list = filterList(filter);
    if (index < 0 || index >= list.size())
        return nullptr;
    return &list[index];
}

void ImageData::setCurrentIndex(int index, int filter) {
    if (m_currentType == SELE) {
        if (filter != SeleAll && filter != SeleUsed && filter != SeleUnused)
            return;
        m_seleType = filter;
    }
    const int size = currentList().size();
    m_iterator = index < 0 ? 0 : qMin(index, size);
}

bool ImageData::setIterator(const QString& name, int filter) {
    const int i = indexOfName(filterList(filter), name);
    if (i < 0)
        return false;
    qCDebug(lcCore) << "设置迭代器" << i;
    setType(SELE, SeleAll);
    qCDebug(lcCore) << "设置迭代器1";
    setCurrentIndex(i, filter);
    qCDebug(lcCore) << "设置迭代器2";
    return true;
}

void ImageData::first() {
    m_iterator = 0;
}

void ImageData::last() {
    m_iterator = qMax(0, currentList().size() - 1);
}

void ImageData::next() {
    const int size = currentList().size();
    if (size == 0)
        return;
    m_iterator = (m_iterator < -1 || m_iterator >= size - 1) ? 0 : m_iterator + 1;
}

void ImageData::previous() {
    const int size = currentList().size();
    if (size == 0)
        return;
    m_iterator = (m_iterator <= 0 || m_iterator >= size) ? size - 1 : m_iterator - 1;
}

bool ImageData::isFirst() const {
    return currentList().isEmpty() || m_iterator == 0;
}

bool ImageData::isLast() const {
    const int size = currentList().size();
    return size == 0 || m_iterator == size - 1;
}

bool ImageData::nextIsStart(const QString& startName) {
    if (currentList().isEmpty())
        return true;
    next();
    return getCurrentImage().getName() == startName;
}

// ---------------------------------------------------------------- moves

void ImageData::removeRecord(QList<Image>& list, int index, bool fullScreenRepair) {
    const bool current = isCurrentList(list);
    list.removeAt(index);
    if (!current)
        return;
    if (index < m_iterator) {
        --m_iterator;
    } else if (index == m_iterator) {
        if (fullScreenRepair) {
            // The next step must show the photo that took the moved one's place: stand
            // just before it. When the moved photo was the last, stand on the new last
            // photo (the view wraps to the first and turns back to the last).
            if (list.isEmpty())
                m_iterator = 0;
            else if (index >= list.size())
                m_iterator = list.size() - 1;
            else
                m_iterator = index - 1;
            qCDebug(lcCore) << "修复后的" << m_iterator;
        }
        // Otherwise the photo that followed takes the place (or the end of the list).
    }
    m_iterator = qBound(-1, m_iterator, list.size());
}

void ImageData::waitForPendingWrite() {
    // A task not started yet runs here at once; a running one is waited for.
    if (m_pendingWrite.isRunning())
        m_pendingWrite.waitForFinished();
}

namespace {

// An album folder of a batch as a path below the order's folder: false when it is not below
// it or is (or lies behind) a link. made tells whether it exists already.
bool batchFolder(const ShareFolder& order, const QString& folder, QString* rel, bool* made = nullptr) {
    if (folder.isEmpty() || !order.relative(folder, rel) || rel->isEmpty())
        return false;
    struct stat st {};
    const ShareFolder::Status status = order.stat(*rel, &st);
    if (made)
        *made = status == ShareFolder::Ok;
    return status == ShareFolder::Missing || (status == ShareFolder::Ok && S_ISDIR(st.st_mode));
}

// The files in a folder of the order, listed once for a whole batch; empty when it cannot be
// read. A link is never listed.
QStringList folderEntries(const ShareFolder& order, const QString& rel) {
    QStringList names;
    order.list(rel, &names, QByteArray(), true);
    return names;
}

// A folder's names, looked up without regard to case, from one listing.
class FolderNames {
public:
    explicit FolderNames(const QStringList& names) {
        for (const QString& name : names)
            add(name);
    }
    void add(const QString& name) {
        m_exact.insert(name);
        m_byLower[name.toLower()].append(name);
    }
    void remove(const QString& name) {
        m_exact.remove(name);
        QStringList& same = m_byLower[name.toLower()];
        same.removeAll(name);
    }
    // Every entry spelled like name in any letter case.
    QStringList spellings(const QString& name) const { return m_byLower.value(name.toLower()); }
    // The entry that name stands for, as FileOperation::resolveCaseInsensitive picks it:
    // the exact name, then the usual spellings (upper-case suffix, all upper, all lower),
    // then the smallest of the others in byte order; empty when there is none.
    QString resolve(const QString& name) const {
        if (m_exact.contains(name))
            return name;
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        QStringList guesses;
        if (dot >= 0)
            guesses << name.left(dot + 1) + name.mid(dot + 1).toUpper();
        guesses << name.toUpper() << name.toLower();
        for (const QString& guess : qAsConst(guesses)) {
            if (m_exact.contains(guess))
                return guess;
        }
        QStringList same = spellings(name);
        if (same.isEmpty())
            return QString();
        std::sort(same.begin(), same.end());
        return same.first();
    }

private:
    QSet<QString> m_exact;
    QHash<QString, QStringList> m_byLower;
};

// The box text of a failed move: "成品a.jpg移至汰片失败" and the note the move's kind adds.
QString moveFailText(int source, int target, const QString& name) {
    QString text = AlbumNames::name(source) + name + QStringLiteral("移至") + AlbumNames::name(target) +
                   QStringLiteral("失败");
    if (source == SELE && target == UNUSED)
        text += QStringLiteral("，请检查是否有其他软件使用");
    return text;
}

}  // namespace

AlbumMoves ImageData::prepareMoves(const QStringList& names, int source, int target) {
    AlbumMoves batch;
    batch.source = source;
    batch.target = target;
    batch.orderBase = OrderPaths::orderBase();
    batch.sourceFolder = OrderPaths::albumDir(source);
    batch.targetFolder = OrderPaths::albumDir(target);
    batch.pendingWrite = m_pendingWrite;
    const QList<Image>& sourceList = mainList(source);
    for (const QString& name : names) {
        if (indexOfName(sourceList, name) >= 0 && !batch.names.contains(name))
            batch.names.append(name);
    }
    // A listing made from now until the report is applied may have seen any part of it.
    ++m_folderChanges;
    return batch;
}

AlbumMovesDone ImageData::runMoves(const AlbumMoves& batch) {
    AlbumMovesDone report;
    report.source = batch.source;
    report.target = batch.target;
    report.orderBase = batch.orderBase;
    report.ranOn = QThread::currentThread();
    if (batch.names.isEmpty())
        return report;
    // A turn being written goes first, so it is never written back into an album its
    // photo has just left, nor lost.
    QFuture<void> pending = batch.pendingWrite;
    if (pending.isRunning())
        pending.waitForFinished();
    // An album folder that is a link, inside the order or out of it, is not looked into:
    // every move fails. Both folders are opened once for the whole batch and every move acts
    // through them; each is listed once, and the listing is kept up to date as photos go:
    // no move lists a folder of its own.
    const ShareFolder order(batch.orderBase);
    QString sourceRel;
    QString targetRel;
    bool targetMade = false;
    if (!order.isOpen() || !batchFolder(order, batch.sourceFolder, &sourceRel) ||
        !batchFolder(order, batch.targetFolder, &targetRel, &targetMade)) {
        report.failed = batch.names;
        return report;
    }
    if (!targetMade)
        order.makeFolder(targetRel);
    const ShareFolder sourceFolder(order, sourceRel);
    const ShareFolder targetFolder(order, targetRel);
    if (!sourceFolder.isOpen() || !targetFolder.isOpen()) {
        report.failed = batch.names;
        return report;
    }
    FolderNames sourceNames(folderEntries(sourceFolder, QString()));
    FolderNames targetNames(folderEntries(targetFolder, QString()));
    // A few moves are under way at once: the share serves several side by side, and the look
    // at each photo before its rename goes out while another photo's rename is under way
    // (the system renames from folder to folder one at a time). The listings are shared
    // under a lock.
    enum Outcome { NotTried, Moved, NotMoved };
    const int count = batch.names.size();
    std::vector<Outcome> outcomes(size_t(count), NotTried);
    QHash<int, QString> conflicts;
    QHash<int, QString> beside;
    QMutex lock;
    // Names alike but for letter case go one after the other, in the batch's order, by one
    // mover: the second must see the first where it now lies (its twin, never overwritten).
    QVector<QVector<int>> groups;
    {
        QHash<QString, int> groupOf;
        for (int i = 0; i < count; ++i) {
            const QString key = batch.names.at(i).toLower();
            auto found = groupOf.find(key);
            if (found == groupOf.end()) {
                found = groupOf.insert(key, groups.size());
                groups.append(QVector<int>());
            }
            groups[found.value()].append(i);
        }
    }
    const auto moveOne = [&](int i) {
        const QString& name = batch.names.at(i);
        ShareFolder::KnownTarget known;
        QString diskName;
        QString targetName;
        {
            QMutexLocker locked(&lock);
            // The file on disk may differ in case from the key (IMG_1.JPG for IMG_1.jpg); it
            // keeps its own name, and a file of the same name in any case in the target
            // folder is the one it replaces.
            diskName = sourceNames.resolve(name);
            if (diskName.isEmpty())
                diskName = name;
            targetName = targetNames.resolve(diskName);
            if (targetName.isEmpty())
                targetName = diskName;
            // A different photo under the same name in any letter case (IMG_1.jpg beside
            // IMG_1.JPG on a case-sensitive disk) is never overwritten: both stay. Nothing
            // leaves the order's folder: a folder swapped for a link makes the move fail.
            known.spellings = targetNames.spellings(diskName);
        }
        known.folderMade = true;
        const ShareFolder::Status status =
            sourceFolder.move(diskName, targetName, true, &targetFolder, &known);
        QMutexLocker locked(&lock);
        if (status == ShareFolder::Ok) {
            sourceNames.remove(diskName);
            targetNames.add(targetName);
            outcomes[size_t(i)] = Moved;
        } else {
            outcomes[size_t(i)] = NotMoved;
            if (status == ShareFolder::Conflict)
                conflicts.insert(i, batch.sourceFolder + diskName + QLatin1Char('\n') + batch.targetFolder +
                                        known.conflict);
            if (!known.besideAs.isEmpty())
                beside.insert(i, known.besideAs);
        }
    };
    std::atomic<int> next{0};
    const auto mover = [&]() {
        for (int g = next++; g < groups.size(); g = next++) {
            for (const int i : qAsConst(groups.at(g))) {
                if (batch.stop->load())
                    break;
                moveOne(i);
            }
        }
    };
    constexpr int movers = 4;
    std::vector<std::thread> helpers;
    for (int h = 1; h < qMin(movers, groups.size()); ++h)
        helpers.emplace_back(mover);
    mover();
    for (std::thread& helper : helpers)
        helper.join();
    for (int i = 0; i < count; ++i) {
        const QString& name = batch.names.at(i);
        if (outcomes[size_t(i)] == Moved)
            report.done.append(name);
        else if (outcomes[size_t(i)] == NotMoved)
            report.failed.append(name);
        else
            report.left.append(name);
        if (conflicts.contains(i))
            report.conflicts.insert(name, conflicts.value(i));
        if (beside.contains(i))
            report.beside.insert(name, beside.value(i));
    }
    return report;
}

QStringList ImageData::applyMoves(const AlbumMovesDone& report, bool tell, bool fullScreenRepair) {
    ++m_folderChanges;
    // The lists hold another order by now: the report is of no record here.
    if (report.orderBase != OrderPaths::orderBase())
        return QStringList();
    QList<Image>& sourceList = mainList(report.source);
    const bool syncUnused = report.source == SELE && report.target == UNUSED;
    QStringList moved;
    for (const QString& name : report.done) {
        if (syncUnused) {
            const int unused = indexOfName(m_seleUnusedImages, name);
            if (unused >= 0)
                removeRecord(m_seleUnusedImages, unused, fullScreenRepair);
        }
        const int index = indexOfName(sourceList, name);
        const Image left = index >= 0 ? sourceList.at(index) : Image();
        if (index >= 0)
            removeRecord(sourceList, index, fullScreenRepair);
        addMovedRecord(report.target, name, left);
        moved.append(name);
    }
    if (tell) {
        for (const QString& name : report.failed) {
            QString text = moveFailText(report.source, report.target, name);
            const QString paths = report.conflicts.value(name);
            if (!paths.isEmpty())
                text += QStringLiteral("：目标文件夹中已有另一张同名照片\n") + paths;
            const QString besideAs = report.beside.value(name);
            if (!besideAs.isEmpty())
                text += QStringLiteral("\n其间另一个文件占用了原名，照片现名为 ") + besideAs;
            MsgBox::information(nullptr, QStringLiteral("警告"), text, QMessageBox::Yes, QMessageBox::Yes);
        }
    }
    return moved;
}

AlbumMoves ImageData::prepareDeletes(const QStringList& names) {
    AlbumMoves batch;
    batch.source = All;
    batch.target = -1;
    batch.orderBase = OrderPaths::orderBase();
    batch.sourceFolder = OrderPaths::originalDir();
    batch.pendingWrite = m_pendingWrite;
    for (const QString& name : names) {
        const int index = indexOfName(m_allImages, name);
        if (index < 0 || batch.names.contains(name))
            continue;
        batch.names.append(name);
        const Image& image = m_allImages.at(index);
        for (const QString& thumb : {image.thumbPath(), image.thumb100Path(), image.thumb2250Path()}) {
            const QString folder = QFileInfo(thumb).path() + QLatin1Char('/');
            if (!batch.thumbFolders.contains(folder))
                batch.thumbFolders.append(folder);
        }
    }
    ++m_folderChanges;
    return batch;
}

AlbumMovesDone ImageData::runDeletes(const AlbumMoves& batch) {
    AlbumMovesDone report;
    report.source = batch.source;
    report.target = batch.target;
    report.orderBase = batch.orderBase;
    report.ranOn = QThread::currentThread();
    if (batch.names.isEmpty())
        return report;
    QFuture<void> pending = batch.pendingWrite;
    if (pending.isRunning())
        pending.waitForFinished();
    // One share folder for the batch; each folder is listed once. A folder that is a link is
    // not looked into: nothing is removed through it.
    const ShareFolder order(batch.orderBase);
    QString originalsRel;
    const bool originalsOk = order.isOpen() && batchFolder(order, batch.sourceFolder, &originalsRel);
    FolderNames originals(originalsOk ? folderEntries(order, originalsRel) : QStringList());
    std::vector<FolderNames> thumbs;
    QStringList thumbRels;
    for (const QString& folder : batch.thumbFolders) {
        QString rel;
        const bool ok = order.isOpen() && batchFolder(order, folder, &rel);
        thumbRels.append(ok ? rel : QString());
        thumbs.emplace_back(ok ? folderEntries(order, rel) : QStringList());
    }
    for (int i = 0; i < batch.names.size(); ++i) {
        const QString& name = batch.names.at(i);
        if (batch.stop->load()) {
            report.left = batch.names.mid(i);
            break;
        }
        // Nothing is removed through a folder that is a link, nor one swapped for a link.
        // The listing holds files only: a name it lacks is tried as it is, so that what
        // else stands there (a folder) makes the delete fail.
        QString diskName = originals.resolve(name);
        if (diskName.isEmpty())
            diskName = name;
        const ShareFolder::Status removed =
            originalsOk ? order.remove(originalsRel + QLatin1Char('/') + diskName) : ShareFolder::Failed;
        const bool gone = removed == ShareFolder::Ok || removed == ShareFolder::Missing;
        for (size_t t = 0; t < thumbs.size(); ++t) {
            const QString thumb = thumbs[t].resolve(name);
            if (!thumb.isEmpty() &&
                order.remove(thumbRels.at(int(t)) + QLatin1Char('/') + thumb) == ShareFolder::Ok)
                thumbs[t].remove(thumb);
        }
        if (gone) {
            originals.remove(diskName);
            report.done.append(name);
        } else {
            report.failed.append(name);
        }
    }
    return report;
}

QStringList ImageData::applyDeletes(const AlbumMovesDone& report, bool tell) {
    ++m_folderChanges;
    if (report.orderBase != OrderPaths::orderBase())
        return QStringList();
    QStringList deleted;
    for (const QString& name : report.done) {
        const int index = indexOfName(m_allImages, name);
        if (index >= 0)
            removeRecord(m_allImages, index, false);
        deleted.append(name);
    }
    if (tell) {
        for (const QString& name : report.failed)
            MsgBox::information(nullptr, QStringLiteral("警告"),
                                QStringLiteral("照片") + name + QStringLiteral("删除失败，请重试"),
                                QMessageBox::Yes, QMessageBox::Yes);
    }
    return deleted;
}

QThreadPool* ImageData::batchPool() {
    if (!m_batchPool) {
        m_batchPool = new QThreadPool(this);
        m_batchPool->setMaxThreadCount(1);
        // The store lasts as long as the program: a batch of moves under way at the end
        // ends (after the photo it is at, once its window has gone) before the program.
        finishAtExit(m_batchPool);
    }
    return m_batchPool;
}

void ImageData::startBatch(const AlbumMoves& batch, bool deletion, QObject* receiver,
                           const std::function<void(const AlbumMovesDone&)>& handle) {
    const QPointer<QObject> guard(receiver);
    batchPool()->start([this, batch, deletion, guard, handle]() {
        const AlbumMovesDone report = deletion ? runDeletes(batch) : runMoves(batch);
        QMetaObject::invokeMethod(
            this,
            [this, report, deletion, guard, handle]() {
                if (guard) {
                    handle(report);
                } else if (deletion) {
                    applyDeletes(report, false);
                } else {
                    applyMoves(report, false);
                }
            },
            Qt::QueuedConnection);
    });
}

void ImageData::startViewDelete(const QString& name, bool design, QObject* view,
                                const std::function<void(const AlbumMovesDone&)>& handle) {
    const AlbumMoves batch =
        design ? prepareMoves({name}, DESIGN, DESIGNDELETED) : prepareMoves({name}, SELE, UNUSED);
    const QPointer<QObject> guard(view);
    startBatch(batch, false, this, [this, guard, design, handle](const AlbumMovesDone& report) {
        if (guard) {
            handle(report);
            return;
        }
        const QStringList moved = applyMoves(report, false);
        if (design)
            postDesignDeleted(moved);
    });
}

QStringList ImageData::moveImages(const QStringList& names, int source, int target, bool fullScreenRepair) {
    return applyMoves(runMoves(prepareMoves(names, source, target)), true, fullScreenRepair);
}

QStringList ImageData::fineImageToDeleted(const QStringList& names) {
    return moveImages(names, SELE, UNUSED, false);
}

QStringList ImageData::fullScreenViewfineImageToDeleted(const QStringList& names) {
    return moveImages(names, SELE, UNUSED, true);
}

QStringList ImageData::deletedImageToFine(const QStringList& names) {
    return moveImages(names, UNUSED, SELE, false);
}

QStringList ImageData::deletedDesignImageToDesign(const QStringList& names) {
    return moveImages(names, DESIGNDELETED, DESIGN, false);
}

QStringList ImageData::deleteDesignImage(const QStringList& names) {
    const QStringList moved = moveImages(names, DESIGN, DESIGNDELETED, false);
    postDesignDeleted(moved);
    return moved;
}

void ImageData::postDesignDeleted(const QStringList& moved) {
    qCDebug(lcCore) << "要删除的图片是：" << moved;

    // The web service is told whatever happened to the moves; its answer changes nothing.
    FormBody body = FormBody::forOrder({OrderField::Uid, OrderField::CompanyId, OrderField::ShopId});
    body.add("imgs_name", moved.join(QLatin1Char(',')))
        .add(OrderField::OrderId)
        .add(OrderField::OrderPhotoId)
        .add(OrderField::OrderSampleInfoId)
        .add(OrderField::Version)
        .add(OrderField::Token);
    QNetworkReply* reply = Net::postForm(this, Config::urlDelPhoto, body, "del_img_url==", "postData==");
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

void ImageData::deleteImage(const QStringList& names) {
    applyDeletes(runDeletes(prepareDeletes(names)));
}

// Otherwise (a link planted on the share) the folder keeps the path it was named by.
QString ImageData::uploadFolder(const QString& order, const QString& folder) {
    // The check takes the folder of a path: that of a name inside this folder.
    if (!FileOperation::isInside(order, folder + QStringLiteral("name")))
        return folder;
    const QString real = QFileInfo(folder).canonicalFilePath();
    return real.isEmpty() ? folder : real + QLatin1Char('/');
}

QStringList ImageData::uploadFileList() const {
    return uploadFileList(uploadFolders());
}

QStringList ImageData::uploadFolders() {
    return {OrderPaths::orderBase(), OrderPaths::fineDir(), OrderPaths::fineThumbDir(),
            OrderPaths::marksDir(), OrderPaths::cropsDir()};
}

QStringList ImageData::uploadFileList(const QStringList& folders) {
    QStringList files;
    if (folders.size() != 5 || folders.at(0).isEmpty())
        return files;
    const ShareFolder order(folders.at(0));
    // The 1000-pixel copy of each finished photo, named by the photo's key.
    const QString fineThumbs = uploadFolder(folders.at(0), folders.at(2));
    for (const QString& entry : sortedJpegNames(order, folders.at(1)))
        files.append(fineThumbs + FileOperation::fileNameLowerSuffix(entry));
    // The marked pictures and crop previews. Such a folder that is a link (or lies behind one)
    // is no folder of the order: nothing in it is listed, and the folder itself goes into the
    // list as one entry, which the upload refuses to read (a link), so that the run tells a
    // failure instead of ending as a success without them.
    for (const QString& folder : {folders.at(3), folders.at(4)}) {
        QString rel;
        QStringList names;
        if (!order.relative(folder, &rel))
            continue;
        if (order.list(rel, &names, QByteArrayLiteral(".jpg")) == ShareFolder::LinkMet) {
            files.append(folder.endsWith(QLatin1Char('/')) ? folder.chopped(1) : folder);
            continue;
        }
        const QString real = uploadFolder(folders.at(0), folder);
        for (const QString& entry : sortedByLowerName(names))
            files.append(real + entry);
    }
    return files;
}
