/*
 * Serves a flat list straight from the playlist, with no copy of its own. The playlist's about-to
 * and done signals are turned into Qt's begin and end calls, so views learn of a change in the
 * order the model protocol asks for. Without a playlist there are no rows.
 */
#include "playlistmodel.h"

#include "playertext.h"

#include <QMediaPlaylist>

PlaylistModel::PlaylistModel(QObject* parent) : QAbstractItemModel(parent) {}

int PlaylistModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a row, and rows have no children in a flat model.
    return m_playlist && !parent.isValid() ? m_playlist->mediaCount() : 0;
}

int PlaylistModel::columnCount(const QModelIndex& parent) const {
    return !parent.isValid() ? ColumnCount : 0;
}

QModelIndex PlaylistModel::index(int row, int column, const QModelIndex& parent) const {
    if (!m_playlist || parent.isValid() || row < 0 || row >= m_playlist->mediaCount() || column != 0)
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex PlaylistModel::parent(const QModelIndex&) const {
    return QModelIndex();
}

QVariant PlaylistModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole || !m_playlist || index.model() != this)
        return QVariant();
    return PlayerText::displayName(m_playlist->media(index.row()).request().url());
}

void PlaylistModel::setPlaylist(QMediaPlaylist* playlist) {
    // Cut first, so that setting the same playlist again does not leave doubled connections, which
    // would announce each insertion twice.
    if (m_playlist)
        disconnect(m_playlist, nullptr, this, nullptr);
    beginResetModel();
    m_playlist = playlist;
    if (m_playlist) {
        connect(m_playlist, &QMediaPlaylist::mediaAboutToBeInserted, this, &PlaylistModel::beginInsertItems);
        connect(m_playlist, &QMediaPlaylist::mediaInserted, this, &PlaylistModel::endInsertItems);
        connect(m_playlist, &QMediaPlaylist::mediaAboutToBeRemoved, this, &PlaylistModel::beginRemoveItems);
        connect(m_playlist, &QMediaPlaylist::mediaRemoved, this, &PlaylistModel::endRemoveItems);
        connect(m_playlist, &QMediaPlaylist::mediaChanged, this, &PlaylistModel::changeItems);
    }
    endResetModel();
}

void PlaylistModel::beginInsertItems(int start, int end) {
    // start and end are both included, as Qt's row calls expect: two items put at the head arrive
    // as 0 and 1.
    beginInsertRows(QModelIndex(), start, end);
}

void PlaylistModel::endInsertItems() {
    endInsertRows();
}

void PlaylistModel::beginRemoveItems(int start, int end) {
    beginRemoveRows(QModelIndex(), start, end);
}

void PlaylistModel::endRemoveItems() {
    endRemoveRows();
}

void PlaylistModel::changeItems(int start, int end) {
    emit dataChanged(index(start, 0), index(end, 0));
}
