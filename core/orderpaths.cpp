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

bool setFolder(QString& member, const QString& path) {
    if (path.isEmpty())
        return false;
    member = path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
    return true;
}

}  // namespace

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
    path.chop(1);
    QFileInfo info(path);
    if (info.isSymLink())
        return false;
    if (!info.exists()) {
#ifdef Q_OS_UNIX
        if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0)
            return false;
#else
        if (!QDir().mkpath(path))
            return false;
#endif
    }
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
