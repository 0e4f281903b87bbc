// The sound output of the video player. GStreamer's automatic audio sink tries the sound
// server, then the sound devices, and when none answers it plays into a silent sink but
// prints the first failure ("Failed to connect: Connection refused") for every video.
// Where nothing can play sound, the player is given a silent sink of its own that keeps
// the stream's time, so a video and a sound-only file still play at their pace.
#pragma once

#include <QByteArray>
#include <QString>

namespace AudioOutput {

// The environment variable that names the player's audio sink element.
constexpr const char* kSinkVariable = "QT_GSTREAMER_PLAYBIN_AUDIOSINK";

// A sink that renders nothing, keeps to the clock and connects to nothing.
constexpr const char* kSilentSink = "testsink";

// What decides where sound can go.
struct Probe {
    QByteArray chosenSink;     // the sink variable as already set (by the user or a test)
    QByteArray pulseServer;    // PULSE_SERVER
    bool pulseSocket = false;  // a sound server answers on its local socket
    bool soundDevice = false;  // the machine has a sound device of its own
};

// The sink to set, or an empty array to leave the automatic choice (and a sink already
// chosen) alone.
QByteArray sinkFor(const Probe& probe);

// The probe of this machine: the environment, the sound server's sockets below
// runtimeDir (the user's runtime folder, /run/user/<uid> when it is not set) and the
// system-wide one, and the ALSA and OSS devices.
Probe probeMachine(const QString& runtimeDir);

// Sets the sink for this process when it is needed; called once before the first player.
void choose();

}  // namespace AudioOutput
