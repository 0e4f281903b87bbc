// The folder layout of the open order and the few program-wide folders beside it.
// Every folder path is formed at the call from the current base, so setting a new
// order base moves every folder derived from it at once. Each folder path ends in
// "/", so a photo's name can be glued to it directly.
#pragma once

#include <QString>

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

    // The order folders.
    static QString originalDir() { return m_orderBase + QStringLiteral("照片/"); }
    static QString thumbDir() { return m_orderBase + QStringLiteral("thumbnail/"); }
    static QString thumb100Dir() { return m_orderBase + QStringLiteral("thumbnail100/"); }
    static QString thumb2250Dir() { return m_orderBase + QStringLiteral("thumbnail2250/"); }
    static QString designDir() { return m_orderBase + QStringLiteral("设计/"); }
    static QString designThumbDir() { return m_orderBase + QStringLiteral("设计缩略图/"); }
    static QString designThumb100Dir() { return m_orderBase + QStringLiteral("设计缩略图100/"); }
    static QString designThumb2250Dir() { return m_orderBase + QStringLiteral("设计缩略图2250/"); }
    static QString designRejectedDir() { return m_orderBase + QStringLiteral("设计汰片/"); }
    static QString fineDir() { return m_orderBase + QStringLiteral("成品/"); }
    static QString fineThumbDir() { return m_orderBase + QStringLiteral("成品缩略图/"); }
    static QString fineThumb100Dir() { return m_orderBase + QStringLiteral("成品缩略图100/"); }
    static QString fineThumb2250Dir() { return m_orderBase + QStringLiteral("成品缩略图2250/"); }
    static QString rejectedDir() { return m_orderBase + QStringLiteral("汰片/"); }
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
