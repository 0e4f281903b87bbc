/*
 * The switch in of() is the one table: fromName() searches its names and windowTitle() prints
 * them, so a changed row reaches both, while backgroundPath() turns a row's background value into
 * a file of the photo.
 */
#include "viewmode.h"

#include "image.h"

namespace ViewModes {

Mode of(int mode) {
    switch (mode) {
        case 0:
            return {QStringLiteral("缩略图+原图"), true, OriginalFile};
        case 1:
            return {QStringLiteral("只原图"), false, OriginalFile};
        case 2:
            return {QStringLiteral("只缩略图"), true, NoBackground};
        case 3:
            // The 1000-pixel copy is the small picture: nothing larger follows.
            return {QStringLiteral("缩略图+小图"), true, NoBackground};
        case 4:
            return {QStringLiteral("缩略图+中图"), true, MediumCopy};
        case 5:
            // Modes 0 and 5 differ only in their name; both load the original file afterwards.
            return {QStringLiteral("缩略图+大图"), true, OriginalFile};
        default:
            return {QString(), true, NoBackground};
    }
}

int fromName(const QString& name) {
    if (name.isEmpty())
        return -1;
    // The bound must follow the last case in of(), or a new mode's name gives -1. "只缩略图" fails at
    // 0 and 1 and returns 2.
    for (int mode = 0; mode <= 5; ++mode) {
        if (of(mode).name == name)
            return mode;
    }
    return -1;
}

QString backgroundPath(const Image& photo, int background) {
    switch (background) {
        case MediumCopy:
            return photo.thumb2250Path();
        case OriginalFile:
            return photo.filePath();
        default:
            return QString();
    }
}

QString windowTitle(int mode) {
    QString title = QStringLiteral("Morvane软件-影楼选片系统");
    const QString name = of(mode).name;
    // Mode 7, say, has no name, so its title carries no empty brackets.
    if (!name.isEmpty())
        title += QLatin1Char('(') + name + QLatin1Char(')');
    return title;
}

}  // namespace ViewModes
