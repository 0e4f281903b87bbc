/*
 * Forms the order's folder paths from one base and a table indexed by album number, and prepares
 * the client's temporary folder. The bases are process-wide statics that start empty, so
 * setOrderBase must succeed before an album path is asked for; until then the paths come out
 * relative. The temporary path is instead fixed at start-up, and makeTempDir has to be called
 * before files are written there.
 */
#include "orderpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// The system's temporary folder is shared by every user on a studio workstation
// running Linux, so the client's folder carries the user id there.
QString userTempDir() {
#ifdef Q_OS_UNIX
    return QDir::tempPath() + QStringLiteral("/ravtek-") + QString::number(::getuid()) + QLatin1Char('/');
#else
    return QDir::tempPath() + QStringLiteral("/ravtek/");
#endif
}

// Shared by the three setters. On an empty path the member is left untouched, and a path already
// ending in "/" gets no second one.
bool setFolder(QString& member, const QString& path) {
    if (path.isEmpty())
        return false;
    member = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    return true;
}

// The folder names of each album, by album number.
struct AlbumFolders {
    const char* album;
    const char* thumb;      // 1000 pixels
    const char* thumb100;   // 200 pixels
    const char* thumb2250;  // 2250 pixels
};

// The row's position is the album number, so the order of rows must not change. With the base
// "/o/", album 2 has its photos in "/o/汰片/" and its 200 pixel thumbnails in "/o/成品缩略图100/".
const AlbumFolders kAlbumFolders[] = {
    {"照片/", "thumbnail/", "thumbnail100/", "thumbnail2250/"},
    {"成品/", "成品缩略图/", "成品缩略图100/", "成品缩略图2250/"},
    {"汰片/", "成品缩略图/", "成品缩略图100/", "成品缩略图2250/"},
    {"设计/", "设计缩略图/", "设计缩略图100/", "设计缩略图2250/"},
    {"设计汰片/", "设计缩略图/", "设计缩略图100/", "设计缩略图2250/"},
};

const AlbumFolders& foldersOf(int album) {
    const int count = int(sizeof(kAlbumFolders) / sizeof(kAlbumFolders[0]));
    return kAlbumFolders[album >= 0 && album < count ? album : 0];
}

}  // namespace

QString OrderPaths::albumDir(int album) {
    return m_orderBase + albumFolderName(album);
}

QString OrderPaths::albumFolderName(int album) {
    return QString::fromUtf8(foldersOf(album).album);
}

QString OrderPaths::albumThumbDir(int album) {
    return m_orderBase + QString::fromUtf8(foldersOf(album).thumb);
}

QString OrderPaths::albumThumb100Dir(int album) {
    return m_orderBase + QString::fromUtf8(foldersOf(album).thumb100);
}

QString OrderPaths::albumThumb2250Dir(int album) {
    return m_orderBase + QString::fromUtf8(foldersOf(album).thumb2250);
}

QStringList OrderPaths::albumThumbDirs(int album) {
    return {albumThumb100Dir(album), albumThumbDir(album), albumThumb2250Dir(album)};
}

QString OrderPaths::m_orderBase;
QString OrderPaths::m_templateBase;
QString OrderPaths::m_tempDir = userTempDir();
QString OrderPaths::m_sheetDir;

bool OrderPaths::setOrderBase(const QString& path) {
    return setFolder(m_orderBase, path);
}

bool OrderPaths::setTemplateBase(const QString& path) {
    return setFolder(m_templateBase, path);
}

bool OrderPaths::setSheetDir(const QString& path) {
    return setFolder(m_sheetDir, path);
}

bool OrderPaths::makeTempDir() {
    QString path = m_tempDir;
    // The closing "/" has to go: with it the system would follow a symbolic link, and the link
    // test below would look at the target.
    path.chop(1);
    QFileInfo info(path);
    // Tested before exists(), which is false for a link whose target is missing.
    if (info.isSymLink())
        return false;
    if (!info.exists()) {
#ifdef Q_OS_UNIX
        // Owner-only from the moment it is created. mkdir also fails if something has appeared
        // under that name since the test above.
        if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0)
            return false;
#else
        if (!QDir().mkpath(path))
            return false;
#endif
    }
    // QFileInfo caches what it read, so without this a folder just created would still count as
    // missing.
    info.refresh();
    if (!info.isDir() || info.isSymLink())
        return false;
#ifdef Q_OS_UNIX
    if (info.ownerId() != ::getuid())
        return false;
#endif
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                           QFileDevice::WriteUser | QFileDevice::ExeUser);
}
