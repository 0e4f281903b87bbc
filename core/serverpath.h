#ifndef KESTRIMO_CORE_SERVERPATH_H
#define KESTRIMO_CORE_SERVERPATH_H

#include <QString>

// The one place where paths from the web service (order folders, template root, video files, N8
// store folders) become local paths. They are often Windows paths: a drive ("D:\photos\...") or a
// share ("\\server\share\..."). Every "\" becomes "/", and a prefix map turns shares and drives into
// the folders where they are mounted here. POSIX paths pass unchanged unless a mapping names them.
//
// The map is kept in the client's own INI file, section [ServerPaths], one mapping per line:
//
//     [ServerPaths]
//     \\fileserver\photos = /mnt/photos
//     D: = /srv/studio-d
//
// A prefix matches without regard to case, at a folder boundary ("\\fs\photos" does not match
// "\\fs\photos2\..."), with "\" and "/" alike; the longest matching prefix wins. Lines starting with
// ";" or "#" are comments. The file is UTF-8 text. Other sections (such as [N8]) belong to other
// parts of the client and are left alone here.
class ServerPath {
public:
    ServerPath() = delete;

    // A server path as a local path: separators turned to "/", then the longest mapped prefix
    // replaced by its mount point. Empty in, empty out.
    static QString toLocal(const QString& serverPath);

    // toLocal with a trailing "/", for folders that get names glued to them. Empty in, empty out.
    static QString folder(const QString& serverPath);

    // Whether a local path can name a folder of the studio's: absolute and without ".." among its
    // parts. An empty or relative path would be read, and written, under the working folder.
    static bool isUsableFolder(const QString& localPath);

    // The client's INI file. By default "Kestrimo/kestrimo.ini" in the user's generic configuration
    // folder (QStandardPaths::GenericConfigLocation, ~/.config on Linux): a fixed place that does not
    // depend on the application's or organisation's name as set at start.
    static QString configFile();

    // Points the path layer at another INI file (tests); an empty path restores the default.
    static void setConfigFile(const QString& path);
};

#endif  // KESTRIMO_CORE_SERVERPATH_H
