/*
 * Decides whether the player needs a silent sink and, if so, names it in the environment. choose
 * collects the facts with probeMachine, has sinkFor judge them without touching the machine, and
 * stores the answer. The variable has to be set before a player reads it.
 */
#include "audiooutput.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>

#include <unistd.h>

namespace AudioOutput {

namespace {

// Whether something accepts connections on the local socket: a socket file left behind
// by a server that ended refuses them.
bool answers(const QString& path) {
    if (!QFileInfo(path).exists())
        return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    // Blocks for at most half a second per socket; a path that does not exist never gets this far.
    const bool connected = socket.waitForConnected(500);
    socket.abort();
    return connected;
}

}  // namespace

QByteArray sinkFor(const Probe& probe) {
    // One sign of sound is enough to keep the automatic choice.
    if (!probe.chosenSink.isEmpty() || !probe.pulseServer.isEmpty() || probe.pulseSocket || probe.soundDevice)
        return QByteArray();
    return QByteArray(kSilentSink);
}

Probe probeMachine(const QString& runtimeDir) {
    Probe probe;
    probe.chosenSink = qgetenv(kSinkVariable);
    probe.pulseServer = qgetenv("PULSE_SERVER");
    const QString userRuntime =
        runtimeDir.isEmpty() ? QStringLiteral("/run/user/%1").arg(::getuid()) : runtimeDir;
    for (const QString& path :
         {userRuntime + QStringLiteral("/pulse/native"), QStringLiteral("/run/pulse/native"),
          QStringLiteral("/var/run/pulse/native")}) {
        if (answers(path)) {
            probe.pulseSocket = true;
            break;
        }
    }
    const QStringList playback =
        QDir(QStringLiteral("/dev/snd")).entryList(QStringList{QStringLiteral("pcmC*p")}, QDir::System);
    probe.soundDevice = !playback.isEmpty() || QFileInfo::exists(QStringLiteral("/dev/dsp"));
    return probe;
}

void choose() {
    const QByteArray sink = sinkFor(probeMachine(QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"))));
    // An empty answer is not written, so a sink already named in the variable stays in place.
    if (!sink.isEmpty())
        qputenv(kSinkVariable, sink);
}

}  // namespace AudioOutput
