// The player's sound output: where a sound server or a sound device can take the sound,
// GStreamer's automatic choice stays; where nothing can, the silent sink that keeps the
// stream's time is chosen, so no connection warning is printed for every video.
#include "audiooutput.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QtTest>

class TestAudioOutput : public QObject {
    Q_OBJECT
private slots:
    void sinkChoice_data();
    void sinkChoice();
    void serverFoundByItsSocket();
};

void TestAudioOutput::sinkChoice_data() {
    QTest::addColumn<QByteArray>("chosen");
    QTest::addColumn<QByteArray>("server");
    QTest::addColumn<bool>("socket");
    QTest::addColumn<bool>("device");
    QTest::addColumn<QByteArray>("sink");
    const QByteArray silent(AudioOutput::kSilentSink);
    QTest::newRow("nothing to play on") << QByteArray() << QByteArray() << false << false << silent;
    QTest::newRow("sound server socket") << QByteArray() << QByteArray() << true << false << QByteArray();
    QTest::newRow("remote sound server")
        << QByteArray() << QByteArray("tcp:studio-pc") << false << false << QByteArray();
    QTest::newRow("sound card") << QByteArray() << QByteArray() << false << true << QByteArray();
    QTest::newRow("sink chosen already")
        << QByteArray("fakesink") << QByteArray() << false << false << QByteArray();
}

void TestAudioOutput::sinkChoice() {
    QFETCH(QByteArray, chosen);
    QFETCH(QByteArray, server);
    QFETCH(bool, socket);
    QFETCH(bool, device);
    QFETCH(QByteArray, sink);
    AudioOutput::Probe probe;
    probe.chosenSink = chosen;
    probe.pulseServer = server;
    probe.pulseSocket = socket;
    probe.soundDevice = device;
    QCOMPARE(AudioOutput::sinkFor(probe), sink);
}

// A server counts when it answers on its socket in the user's runtime folder; a socket
// file left behind, or a plain file of that name, does not.
void TestAudioOutput::serverFoundByItsSocket() {
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    QVERIFY(QDir(runtime.path()).mkdir("pulse"));
    const QString path = runtime.path() + "/pulse/native";
    QVERIFY(!AudioOutput::probeMachine(runtime.path()).pulseSocket);
    {
        QFile stale(path);
        QVERIFY(stale.open(QIODevice::WriteOnly));
    }
    QVERIFY(!AudioOutput::probeMachine(runtime.path()).pulseSocket);
    QVERIFY(QFile::remove(path));
    QLocalServer server;
    server.setSocketOptions(QLocalServer::UserAccessOption);
    QVERIFY2(server.listen(path), qPrintable(server.errorString()));
    QVERIFY(AudioOutput::probeMachine(runtime.path()).pulseSocket);
    server.close();
}

QTEST_GUILESS_MAIN(TestAudioOutput)
#include "tst_audiooutput.moc"
