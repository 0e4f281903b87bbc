/*
 * Maps an album number, and for the finished album its filter too, to a fixed Chinese label;
 * shownName settles the two filtered views itself and leaves the rest to name.
 */
#include "albumnames.h"

#include "image.h"

namespace AlbumNames {

QString name(int album) {
    switch (album) {
        case All:
            return QStringLiteral("照片");
        case SELE:
            return QStringLiteral("成品");
        case UNUSED:
            return QStringLiteral("汰片");
        case DESIGN:
            return QStringLiteral("设计");
        case DESIGNDELETED:
            return QStringLiteral("设计汰片");
        // The null string is also empty, so isEmpty recognises an unknown album.
        default:
            return QString();
    }
}

QString shownName(int album, int filter) {
    if (album == SELE && filter == SeleUsed)
        return QStringLiteral("已选");
    if (album == SELE && filter == SeleUnused)
        return QStringLiteral("未选");
    return name(album);
}

}  // namespace AlbumNames
