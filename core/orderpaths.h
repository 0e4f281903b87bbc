// The folder layout of the open order and the few program-wide folders beside it.
// Every folder path is formed at the call from the current base, so setting a new
// order base moves every folder derived from it at once. Each folder path ends in
// "/", so a photo's name can be glued to it directly.
#pragma once

#include <QString>
#include <QStringList>

class OrderPaths {
public:
    OrderPaths() = delete;

    // The folder of the open order. A missing trailing "/" is added; an empty path is
    // refused (false, the previous base stays), so the working folder is never taken
    // for an order. Callers pass a local path (server paths go through ServerPath first).
    static bool setOrderBase(const QString& path);
    static QString orderBase() { return m_orderBase; }
    // Root of the room-effect template folders; the same rules as the order base.
    static bool setTemplateBase(const QString& path);
    static QString templateBase() { return m_templateBase; }
    // Working folder of the production sheet being made; the same rules.
    static bool setSheetDir(const QString& path);
    static QString sheetDir() { return m_sheetDir; }

    // The client's temporary folder: per user, fixed when the program starts, ending
    // in "/". Not created by this call.
    static QString tempDir() { return m_tempDir; }
    // Creates the temporary folder when missing, with owner-only permissions, and
    // makes sure an existing one is a real folder of this user (not a symbolic link)
    // with owner-only permissions. False when the folder cannot be used safely.
    static bool makeTempDir();

    // The folders of an album (0 raw, 1 finished, 2 rejected, 3 design, 4 rejected
    // design; any other value counts as raw): its own folder and its thumbnail folders
    // of 1000, 200 and 2250 pixels. The finished and rejected albums share one set of
    // thumbnail folders, as do the two design albums. The one table of these names.
    static QString albumDir(int album);
    // The name of an album's own folder, ending in "/", without the order base: what
    // albumDir glues to the current base, for a caller that checks another base.
    static QString albumFolderName(int album);
    static QString albumThumbDir(int album);
    static QString albumThumb100Dir(int album);
    static QString albumThumb2250Dir(int album);
    // The three thumbnail folders of the album's family: 200, 1000 and 2250 pixels.
    static QStringList albumThumbDirs(int album);

    // The order folders.
    static QString originalDir() { return albumDir(0); }
    static QString thumbDir() { return albumThumbDir(0); }
    static QString thumb100Dir() { return albumThumb100Dir(0); }
    static QString thumb2250Dir() { return albumThumb2250Dir(0); }
    static QString designDir() { return albumDir(3); }
    static QString designThumbDir() { return albumThumbDir(3); }
    static QString designThumb100Dir() { return albumThumb100Dir(3); }
    static QString designThumb2250Dir() { return albumThumb2250Dir(3); }
    static QString designRejectedDir() { return albumDir(4); }
    static QString fineDir() { return albumDir(1); }
    static QString fineThumbDir() { return albumThumbDir(1); }
    static QString fineThumb100Dir() { return albumThumb100Dir(1); }
    static QString fineThumb2250Dir() { return albumThumb2250Dir(1); }
    static QString rejectedDir() { return albumDir(2); }
    static QString marksDir() { return m_orderBase + QStringLiteral("marks/"); }
    static QString cropsDir() { return m_orderBase + QStringLiteral("crops/"); }

    // The template folders, by room type 0 bedroom, 1 living room, 2 other.
    static QString bedroomTemplateDir() { return m_templateBase + QStringLiteral("模板/卧室/"); }
    static QString livingRoomTemplateDir() { return m_templateBase + QStringLiteral("模板/客厅/"); }
    static QString otherTemplateDir() { return m_templateBase + QStringLiteral("模板/其他/"); }

private:
    static QString m_orderBase;
    static QString m_templateBase;
    static QString m_tempDir;
    static QString m_sheetDir;
};
