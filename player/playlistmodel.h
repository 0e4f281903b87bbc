// A one-column item model over a media playlist: one row per item, shown by file
// name, following the playlist's insertions, removals and changes.
#pragma once

#include <QAbstractItemModel>

class QMediaPlaylist;

class PlaylistModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Column { Title = 0, ColumnCount };

    explicit PlaylistModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    QMediaPlaylist* playlist() const { return m_playlist; }
    // Shows this playlist (the model does not own it), or none.
    void setPlaylist(QMediaPlaylist* playlist);

private slots:
    void beginInsertItems(int start, int end);
    void endInsertItems();
    void beginRemoveItems(int start, int end);
    void endRemoveItems();
    void changeItems(int start, int end);

private:
    QMediaPlaylist* m_playlist = nullptr;
};
