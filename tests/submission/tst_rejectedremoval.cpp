// Emptying the rejected folder while someone with write access to the share swaps it, or
// one of its subfolders, for a link to a folder outside the order, again and again:
// whatever the removal lists, it removes only through the folder it really is in, so the
// files outside stay byte for byte.
#include "submission/rejectedremoval.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestRejectedRemoval : public QObject {
    Q_OBJECT

private slots:
    void swappedFolderLeadsNowhereOutside_data();
    void swappedFolderLeadsNowhereOutside();
};

void TestRejectedRemoval::swappedFolderLeadsNowhereOutside_data() {
    // The folder below the order's folder that trades places with a link to the outside.
    QTest::addColumn<QString>("swapped");
    QTest::newRow("a subfolder") << "汰片/sub";
    QTest::newRow("the rejected folder") << "汰片";
}

void TestRejectedRemoval::swappedFolderLeadsNowhereOutside() {
    QFETCH(QString, swapped);
    constexpr int kFiles = 20;
    constexpr int kRounds = 150;
    QTemporaryDir order;
    QTemporaryDir elsewhere;
    QVERIFY(order.isValid() && elsewhere.isValid());
    const QString rejected = order.path() + "/汰片/";
    const QString outside = elsewhere.path() + "/";
    const QString folder = order.path() + "/" + swapped;
    QVERIFY(QDir().mkpath(folder));
    for (int i = 0; i < kFiles; ++i)
        QVERIFY(writeBytes(outside + QString("p%1.jpg").arg(i), "outside " + QByteArray::number(i)));
    // The link that the folder keeps trading places with, beside it.
    const QString link = folder.left(folder.lastIndexOf('/') + 1) + "swap";
    QVERIFY(QFile::link(elsewhere.path(), link));
    const QByteArray sub = QFile::encodeName(folder);
    const QByteArray swap = QFile::encodeName(link);

    std::atomic<bool> stop{false};
    std::atomic<int> swaps{0};
    std::thread swapper([&]() {
        while (!stop) {
            if (::syscall(SYS_renameat2, AT_FDCWD, sub.constData(), AT_FDCWD, swap.constData(),
                          RENAME_EXCHANGE) == 0)
                ++swaps;
        }
    });

    int removed = 0;
    for (int round = 0; round < kRounds; ++round) {
        // Whichever name the real folder stands under now, it gets its photos again,
        // written through the folder itself (never through the link).
        for (const QByteArray& name : {sub, swap}) {
            const int dir = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (dir < 0)
                continue;
            for (int i = 0; i < kFiles; ++i) {
                const int fd = ::openat(dir, QByteArray("p" + QByteArray::number(i) + ".jpg").constData(),
                                        O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
                if (fd >= 0) {
                    const ssize_t written = ::write(fd, "rejected", 8);
                    Q_UNUSED(written);
                    ::close(fd);
                }
            }
            ::close(dir);
        }
        removed += RejectedRemoval::removeFiles(rejected, {}).removed.size();
    }
    stop = true;
    swapper.join();

    QVERIFY(swaps > 0);
    QVERIFY(removed > 0);
    for (int i = 0; i < kFiles; ++i)
        QCOMPARE(readBytes(outside + QString("p%1.jpg").arg(i)), "outside " + QByteArray::number(i));
    QCOMPARE(QDir(outside).entryList(QDir::Files).size(), kFiles);
}

QTEST_GUILESS_MAIN(TestRejectedRemoval)
#include "tst_rejectedremoval.moc"
