/*
 * Turns paths from the service into local ones by swapping separators and replacing the longest
 * matching prefix from an INI file. The parsed map sits in one process-wide State behind a mutex,
 * and toLocal checks the file's path, time and size on each non-empty call before using it. An
 * edit to the file is therefore picked up without a restart, and a path no mapping covers comes
 * back with only its separators changed.
 */
#include "serverpath.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QVector>

#include <algorithm>

namespace {

struct Mapping {
    QString prefix;  // "/" separators, no trailing "/"
    QString mount;   // local folder, no trailing "/" (unless it is "/")
};

struct State {
    QMutex mutex;
    QString configOverride;
    // What the cached map was read from, so that an edited file is read again.
    QString loadedFrom;
    QDateTime loadedModified;
    qint64 loadedSize = -1;
    bool loaded = false;
    QVector<Mapping> mappings;  // longest prefix first
};

State& state() {
    static State s;
    return s;
}

QString slashes(QString path) {
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

// Blanks outside the quotes go, those inside stay, so quoting keeps a folder name that begins or
// ends with a blank.
QString unquoted(QString text) {
    text = text.trimmed();
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"'))) {
        text = text.mid(1, text.size() - 2);
    }
    return text;
}

QVector<Mapping> readMappings(const QString& file) {
    QVector<Mapping> result;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        return result;
    }
    QString text = QString::fromUtf8(in.readAll());
    if (text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1);
    }
    bool inSection = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString section = line.mid(1, line.size() - 2).trimmed();
            inSection = section.compare(QLatin1String("ServerPaths"), Qt::CaseInsensitive) == 0;
            continue;
        }
        // The first "=" ends the prefix, so a mount folder may itself contain "=".
        const int eq = line.indexOf(QLatin1Char('='));
        if (!inSection || eq <= 0) {
            continue;
        }
        QString prefix = slashes(unquoted(line.left(eq)));
        QString mount = slashes(unquoted(line.mid(eq + 1)));
        while (prefix.endsWith(QLatin1Char('/'))) {
            prefix.chop(1);
        }
        while (mount.size() > 1 && mount.endsWith(QLatin1Char('/'))) {
            mount.chop(1);
        }
        // A prefix of "/" alone has been chopped to nothing by now; kept, an empty prefix would
        // match every path that starts with "/".
        if (prefix.isEmpty() || mount.isEmpty()) {
            continue;
        }
        result.append({prefix, mount});
    }
    // toLocal takes the first match, so this order is what makes the longest prefix win. The sort
    // is stable: of two lines with the same prefix, the earlier one counts.
    std::stable_sort(result.begin(), result.end(),
                     [](const Mapping& a, const Mapping& b) { return a.prefix.size() > b.prefix.size(); });
    return result;
}

QString defaultConfigFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Kestrimo/kestrimo.ini");
}

// The current map, read again when the file has changed since it was last read. Caller holds the lock.
const QVector<Mapping>& currentMappings(State& s) {
    const QString file = s.configOverride.isEmpty() ? defaultConfigFile() : s.configOverride;
    const QFileInfo info(file);
    const QDateTime modified = info.exists() ? info.lastModified() : QDateTime();
    const qint64 size = info.exists() ? info.size() : -1;
    // A missing file has a null time and size -1, so its empty map is cached too, until the file
    // appears. The reference returned points into State and holds only while the lock does.
    if (!s.loaded || s.loadedFrom != file || s.loadedModified != modified || s.loadedSize != size) {
        s.mappings = readMappings(file);
        s.loadedFrom = file;
        s.loadedModified = modified;
        s.loadedSize = size;
        s.loaded = true;
    }
    return s.mappings;
}

}  // namespace

QString ServerPath::toLocal(const QString& serverPath) {
    if (serverPath.isEmpty()) {
        return QString();
    }
    const QString path = slashes(serverPath);
    State& s = state();
    QMutexLocker lock(&s.mutex);
    for (const Mapping& m : currentMappings(s)) {
        const int n = m.prefix.size();
        if (path.size() < n || !path.startsWith(m.prefix, Qt::CaseInsensitive)) {
            continue;
        }
        // With prefix "//fs/photos" (11 characters), "//fs/photos/a.jpg" has "/" at index 11 and
        // passes, leaving "/a.jpg" to follow the mount.
        if (path.size() > n && path.at(n) != QLatin1Char('/')) {
            continue;  // "\\fs\photos" does not cover "\\fs\photos2"
        }
        const QString rest = path.mid(n);
        // Only the mount "/" still ends in a slash: "D:/a" mapped to it gives "/a", not "//a".
        if (m.mount.endsWith(QLatin1Char('/')) && rest.startsWith(QLatin1Char('/'))) {
            return m.mount + rest.mid(1);
        }
        return m.mount + rest;
    }
    return path;
}

QString ServerPath::folder(const QString& serverPath) {
    QString local = toLocal(serverPath);
    if (!local.isEmpty() && !local.endsWith(QLatin1Char('/'))) {
        local += QLatin1Char('/');
    }
    return local;
}

bool ServerPath::isUsableFolder(const QString& localPath) {
    if (localPath.trimmed().isEmpty() || !QDir::isAbsolutePath(localPath)) {
        return false;
    }
    // Whole parts are compared, so a folder named "a..b" passes. The disk is not consulted: the
    // folder need not exist.
    return !slashes(localPath).split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

QString ServerPath::configFile() {
    State& s = state();
    QMutexLocker lock(&s.mutex);
    return s.configOverride.isEmpty() ? defaultConfigFile() : s.configOverride;
}

void ServerPath::setConfigFile(const QString& path) {
    State& s = state();
    QMutexLocker lock(&s.mutex);
    s.configOverride = path;
    // Forces a fresh read at the next lookup, even when the same path is set again.
    s.loaded = false;
}
