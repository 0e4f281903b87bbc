// The names the windows show for the albums of an order (照片, 成品, 汰片, 设计, 设计汰片)
// and for the two views of the finished album (已选, 未选): on the album buttons, in the
// album label, in questions and in the texts of failed moves. The folder names, which
// end in "/", are OrderPaths' own.
#pragma once

#include <QString>

namespace AlbumNames {

// The name of an album (PHOTOTYPE or PHOTOMODEL value); "" for any other value.
QString name(int album);
// The name of what the album panel shows: the album's name, or for the finished album
// with its used or unused filter (SELETYPE) the name of that view.
QString shownName(int album, int filter);

}  // namespace AlbumNames
