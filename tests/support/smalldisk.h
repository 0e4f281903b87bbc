// A small tmpfs that a test mounts for itself, to run writes and moves onto a disk that
// is full or nearly full, or onto another file system. Mounting needs the right to mount
// (CI runs as root); without it mount() fails and says why, so the test can skip.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

class SmallDisk {
public:
    SmallDisk() = default;
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // Mounts a tmpfs of the given size on a fresh folder, or on the existing folder at.
    // False, with the reason in why, when the folder or the mount cannot be made.
    bool mount(qint64 bytes, QString* why, const QString& at = QString());
    // The mount point, without a trailing "/".
    QString path() const { return m_at; }

    // Bytes still free on the disk.
    qint64 freeBytes() const;
    // Takes space with a filler file until at most leave bytes stay free (0: the disk is
    // full, even the last page taken). False when the filler cannot be written.
    bool fill(qint64 leave);
    // Gives the filler's space back.
    void release();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_at;
    bool m_mounted = false;
};
