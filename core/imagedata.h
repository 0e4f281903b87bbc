// The single store of the open order's photos: one list of records per album, two
// filter lists of the finished album, the current album and the current photo. It
// mirrors the order's album folders: loading lists the folders (it never reads the
// photos' pixels), and the album moves rename files between the folders and move the
// records with them.
//
// The current photo is an index into the current list: the current album's list, and
// for the finished album the list of the current filter (whole, used or unused). It is
// repaired whenever photos are removed, so it never points at a record that is gone.
// Besides the photos of the list, the index may stand at the end of the list (no
// current photo) or, after the full-screen move of the first photo, just before it.
//
// GUI thread only: background jobs get copies of what they need when they are made.
#pragma once

#include "image.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

// The MD5 digest of the text's UTF-8 bytes as 32 lower-case hexadecimal digits.
QString md5Key(const QString& text);

// One file of the rejected album while it is ordered by date.
struct PhotoSortEntry {
    qint64 key = 0;  // modification time, seconds since the epoch
    QString name;
};

// What a listing of the album folders needs, copied on the GUI thread when the listing
// is made: a listing may then run on any thread.
struct AlbumScanInput {
    QStringList folders;        // the five album folders, by album (0 to 4); empty: no order open
    QString orderDir;           // the order's folder: every album is listed beneath it, no link followed
    QStringList ownFolders;     // the folders this client writes into (copies, marks, crops)
    QString rejectedSort;       // Config::taipianSorting
    int photoSort = 0;          // Config::getPhotoSort()
    QString photoMode;          // Config::photoMode
    QList<Image> descriptions;  // ImageData::m_orderPicDescr
    quint64 folderChanges = 0;  // ImageData::folderChanges() when the listing was made
};

// The five album lists as read from the folders, in their load order.
struct AlbumScan {
    QList<Image> lists[5];
    int photoSort = 0;  // the photo sort the listing was made for
    QString photoMode;
    quint64 folderChanges = 0;
};

// A batch of album moves (or raw deletions), made on the GUI thread: every path the work
// needs, copied when it is made, so that the file work may run on any thread.
struct AlbumMoves {
    int source = 0;  // PHOTOTYPE; for deletions the raw album
    int target = 0;  // PHOTOTYPE; -1 for deletions
    QString orderBase;
    QString sourceFolder;
    QString targetFolder;
    QStringList names;         // keys, in the order they are worked through
    QStringList thumbFolders;  // deletions: the folders of the photos' three copies
    QFuture<void> pendingWrite;
    // Set from any thread: the batch ends after the photos being worked on.
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
};

// What a batch did, photo by photo.
struct AlbumMovesDone {
    int source = 0;
    int target = 0;
    QString orderBase;
    QStringList done;                   // moved (or deleted), in order
    QStringList failed;                 // tried and still where they were
    QHash<QString, QString> conflicts;  // failed for a different photo of that name in the target
    QHash<QString, QString> beside;     // failed, and another file took the name meanwhile: the
                                        // free name beside it that the photo now has
    QStringList left;                   // not tried: the batch was stopped
    QThread* ranOn = nullptr;           // the thread the file work ran on
};

// A QObject only to own the replies of its requests (Net::postForm): the store lives as
// long as the program.
class QThreadPool;

class ImageData : public QObject {
public:
    static ImageData* getInstance();

    // The order's photo descriptions (name, mark summary, crop frame and shape), filled
    // by the album panel from the web service; merged into the finished album on load.
    static QList<Image> m_orderPicDescr;

    // The filter of the finished album (a SELETYPE value).
    int m_seleType = SeleAll;

    // ---- loading and ordering ----

    // Reloads every album from its folder and makes the given album current, on its
    // first photo; then orders the lists as the photo sort asks. The same as
    // applyScan(album, scanAlbums(scanInput())).
    void importImage(int album);
    // The three steps of a load, for a listing off the GUI thread: the input is copied
    // on the GUI thread, the folders are listed on any thread (only the folders are
    // read, never the store), and the lists are taken over on the GUI thread.
    static AlbumScanInput scanInput();
    static AlbumScan scanAlbums(const AlbumScanInput& input);
    void applyScan(int album, AlbumScan scan);
    // Counts the moves and deletions of album files: a listing made before one of them
    // no longer tells what the folders hold.
    quint64 folderChanges() const { return m_folderChanges; }
    // Empties the five album lists (not the filter lists); album 0, position at its start.
    void clearAll();
    void setSeleUsedImages(const QList<Image>& images);
    void setSeleUnusedImages(const QList<Image>& images);
    // Stores album and filter and puts the position on the first photo of the list.
    void setType(int album, int filter);
    PHOTOTYPE getType() const { return PHOTOTYPE(m_currentType); }
    QList<Image>& getSeleImages() { return m_seleImages; }
    QList<Image>& getDesignImages() { return m_designImages; }

    // The finished list by use count, most used first; equal counts keep their order.
    void sortSeleByUseCount();
    // Shuffles the raw, finished, design, unused and used lists (never the rejected ones).
    void shuffleLists();
    // Orders the same five lists by the MD5 of the names: the same on every load and
    // every workstation. The position goes to the first photo. With albumsOrdered the
    // raw, finished and design lists are taken as already in that order (a listing,
    // scanAlbums, orders them off the GUI thread) and only the filter lists are ordered.
    void fixedRuleOrder(bool albumsOrdered = false);

    int allCount() const { return m_allImages.size(); }
    int seleCount() const { return m_seleImages.size(); }
    int unusedCount() const { return m_unusedImages.size(); }
    int designCount() const { return m_designImages.size(); }
    int designDeletedCount() const { return m_designDeletedImages.size(); }
    // The size of a filter's list; 0 for a value that is no filter.
    int seleSubCount(int filter) const;
    // The photos in "成品/" and "汰片/", counted in the lists: no share is asked. The lists
    // mirror the folders (the regular "*.jpg" files; no link, no hidden name, no temporary):
    // every listing fills them and every move or deletion the store applies keeps them so.
    int fineFileCount() const;
    int unusedFileCount() const;

    // ---- the current photo and stepping ----

    // The current album's main list (for the finished album the whole list).
    QList<Image>& getCurrentList();
    // For the finished album the filter's list, for any other album its main list.
    QList<Image>& getCurrentSubList(int filter);
    // The current record itself, to read or change; nullptr when there is none.
    Image* getIterator();
    // The index of the current photo in the current list; -1 when there is none.
    int getCurrentIndex() const;
    // A copy of the current record; an empty record when there is none.
    Image getCurrentImage() const;
    // A copy of the finished photo of that name in the filter's list (exact match on
    // the key); an empty record when there is none.
    Image findImage(const QString& name, int filter = SeleAll) const;
    // A copy of the photo of that name (exact match on the key) in an album's main list
    // (a PHOTOTYPE value); an empty record when there is none.
    Image findInAlbum(const QString& name, int album) const;
    // The record at index of the filter's list of the finished album; nullptr outside it.
    Image* iteratorAt(int index, int filter);

    // The photo at index of the current list (for the finished album, the filter's list,
    // which becomes the current filter); an index past the end leaves no current photo,
    // a negative one counts as 0. For the finished album an unknown filter changes nothing.
    void setCurrentIndex(int index, int filter);
    // Makes the finished photo of that name, found in the filter's list, current.
    bool setIterator(const QString& name, int filter);
    void first();
    void last();
    // Steps within the current list; from the last photo to the first and back.
    void next();
    void previous();
    bool isFirst() const;
    bool isLast() const;
    // next(), then whether the new current photo is the one named startName (the photo
    // where a slide show began). True at once for an empty list.
    bool nextIsStart(const QString& startName);

    // ---- album moves ----
    // Each takes photo names (keys) and returns the names actually moved, in order. A
    // move is done only when the file is in the target folder and gone from the source;
    // otherwise a box tells which photo failed and its record stays where it was.

    QStringList fineImageToDeleted(const QStringList& names);
    // The same, with the position left so that next() shows the photo that followed
    // the moved current photo (the full-screen view steps on after a move).
    QStringList fullScreenViewfineImageToDeleted(const QStringList& names);
    QStringList deletedImageToFine(const QStringList& names);
    QStringList deletedDesignImageToDesign(const QStringList& names);
    // Moves design photos to "设计汰片/", then tells the web service (del_photo).
    QStringList deleteDesignImage(const QStringList& names);
    // Tells the web service (del_photo) which design photos were moved to "设计汰片/".
    void postDesignDeleted(const QStringList& moved);
    // Deletes raw photos for good, with their three thumbnails.
    void deleteImage(const QStringList& names);
    // The same moves in three steps, for a batch whose file work runs off the GUI thread:
    // prepareMoves copies what the batch needs (GUI thread; only photos of the source
    // album's list are taken), runMoves does the file work (any thread; each folder is
    // listed once for the whole batch, never per photo), applyMoves moves the moved
    // photos' records from the source list to the target's and tells each failure in its
    // box (GUI thread, tell false: no box). A report of an order no longer open changes
    // nothing. A listing made between prepareMoves and applyMoves does not count as
    // telling what the folders hold (folderChanges).
    AlbumMoves prepareMoves(const QStringList& names, int source, int target);
    static AlbumMovesDone runMoves(const AlbumMoves& batch);
    QStringList applyMoves(const AlbumMovesDone& report, bool tell = true, bool fullScreenRepair = false);
    // The same for deleting raw photos with their three copies.
    AlbumMoves prepareDeletes(const QStringList& names);
    static AlbumMovesDone runDeletes(const AlbumMoves& batch);
    QStringList applyDeletes(const AlbumMovesDone& report, bool tell = true);
    // Runs a batch (deletion: runDeletes, otherwise runMoves) on the store's own worker, one
    // batch after the other, and hands its report to handle on the GUI thread while receiver
    // lives; handle applies it. Once receiver is gone the store applies the report itself,
    // without a box, so the lists still tell what the folders hold. Nothing waits for the
    // worker: a window may close while its batch runs.
    void startBatch(const AlbumMoves& batch, bool deletion, QObject* receiver,
                    const std::function<void(const AlbumMovesDone&)>& handle);
    // The worker of startBatch.
    QThreadPool* batchPool();
    // The delete key of a view that shows one photo (the large and the full-screen view):
    // the finished photo goes to 汰片, a design photo (design) to 设计汰片, through
    // startBatch. handle gets the report while view lives; once it has gone the store
    // applies the report, and the service still hears of a design photo moved.
    void startViewDelete(const QString& name, bool design, QObject* view,
                         const std::function<void(const AlbumMovesDone&)>& handle);

    // The files the photo upload sends: the 1000-pixel copies of the finished photos,
    // then the marked and the cropped copies. A folder that really lies inside the order's
    // folder is named by its real path, so the upload can read its files with
    // UntrustedFile::RealFolders; a folder linked elsewhere keeps the path it was named by,
    // and such a read refuses its files: nothing outside the order is ever sent.
    QStringList uploadFileList() const;
    // The same list from the folders copied on the GUI thread (uploadFolders), for a worker:
    // order, finished, finished copies, marks, crops.
    static QStringList uploadFolders();
    static QStringList uploadFileList(const QStringList& folders);
    // A folder of the order (one of uploadFolders) as uploadFileList names the files in it: by
    // its real path when it lies inside the order, so an order reached through a link (in any
    // folder above it) lists its files under the link's target. Reads the share: for a worker.
    static QString uploadFolder(const QString& order, const QString& folder);

    // A photo file being rewritten in the background (a rotation save). Every move and
    // delete waits for it first, so the turned file is never written back into an album
    // its photo has just left, nor lost.
    void setPendingWrite(const QFuture<void>& write) { m_pendingWrite = write; }
    void waitForPendingWrite();

private:
    ImageData() = default;
    ImageData(const ImageData&) = delete;
    ImageData& operator=(const ImageData&) = delete;

    QList<Image>& mainList(int album);
    const QList<Image>& mainList(int album) const;
    QList<Image>& filterList(int filter);
    const QList<Image>& filterList(int filter) const;
    const QList<Image>& currentList() const;
    bool isCurrentList(const QList<Image>& list) const;
    void removeRecord(QList<Image>& list, int index, bool fullScreenRepair);
    // A photo moved into album gets its record there (unless it has one already): the one it
    // had in the album it left (its crop and marks go with it), when it had one.
    void addMovedRecord(int album, const QString& name, const Image& left = Image());
    // Moves the named photos between album folders on the calling thread; a failed one is
    // told in a box that names both albums. A move never leaves the order's folder: an
    // album folder linked elsewhere makes the move fail, both files as they were.
    QStringList moveImages(const QStringList& names, int source, int target, bool fullScreenRepair);

    static ImageData* m_instance;

    QList<Image> m_allImages;
    QList<Image> m_seleImages;
    QList<Image> m_seleUsedImages;
    QList<Image> m_seleUnusedImages;
    QList<Image> m_unusedImages;
    QList<Image> m_designImages;
    QList<Image> m_designDeletedImages;
    int m_currentType = All;
    int m_iterator = 0;  // index into the current list: -1 before the first photo, size at the end
    QFuture<void> m_pendingWrite;
    quint64 m_folderChanges = 0;
    QThreadPool* m_batchPool = nullptr;
};
