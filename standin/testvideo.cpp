/*
 * Makes test videos by assembling gst-launch-1.0 pipelines as text and running each as a child
 * process, then correcting the timing of files whose encoder gives none. makeVideo joins a video
 * source, an encoder, a muxer and, where wanted, a sound branch, and removes the target on
 * failure. restampConstantRate loads the whole MP4, lists its boxes with walk and patches their
 * length fields in memory before it writes the file back.
 */
#include "testvideo.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>

#include <vector>

namespace standin {

namespace {

QString source(const QString& pattern, int frames, int width, int height) {
    return QStringLiteral("videotestsrc num-buffers=%1 pattern=%2 ! video/x-raw,width=%3,height=%4,framerate=25/1 ! ")
        .arg(frames)
        .arg(pattern)
        .arg(width)
        .arg(height);
}

// Audio as long as `frames` video frames at 25 per second (1024 samples a buffer).
QString sound(int frames) {
    // For 75 frames this is 75 * 44100 / 25 / 1024 = 129 whole buffers; the added one covers the
    // cut-off remainder, so the sound asked for is not shorter than the picture.
    return QStringLiteral("audiotestsrc num-buffers=%1 ! audio/x-raw,rate=44100 ! audioconvert ! ")
        .arg(frames * 44100 / 25 / 1024 + 1);
}

bool run(const QString& pipeline) {
    QProcess gst;
    // No shell is involved: splitCommand cuts the text at blanks and keeps a double-quoted part,
    // such as the file location, together.
    gst.start(QStringLiteral("gst-launch-1.0"), QStringList{QStringLiteral("-q")} + QProcess::splitCommand(pipeline));
    return gst.waitForFinished(120000) && gst.exitStatus() == QProcess::NormalExit && gst.exitCode() == 0;
}

quint32 read32(const QByteArray& d, int at) {
    return qFromBigEndian<quint32>(d.constData() + at);
}

void write32(QByteArray& d, int at, quint32 v) {
    qToBigEndian<quint32>(v, d.data() + at);
}

struct Box {
    QByteArray type;
    int at;    // offset of the box's size field
    int size;  // whole box
};

// The boxes under [from, to), descending into the containers on the way to the
// sample tables; false on a box that does not fit.
bool walk(const QByteArray& d, int from, int to, std::vector<Box>& out) {
    static const QList<QByteArray> containers{"moov", "trak", "mdia", "minf", "stbl", "edts"};
    int at = from;
    while (at + 8 <= to) {
        const quint32 size = read32(d, at);
        // Sizes 0 and 1, which MP4 uses for a box running to the end and for a 64-bit size, are
        // refused here too.
        if (size < 8 || size > quint32(to - at))
            return false;
        const QByteArray type = d.mid(at + 4, 4);
        // A box is listed before its children, which gives restampConstantRate the file order it
        // relies on.
        out.push_back({type, at, int(size)});
        if (containers.contains(type) && !walk(d, at + 8, at + int(size), out))
            return false;
        at += int(size);
    }
    return at == to;
}

}  // namespace

bool restampConstantRate(const QString& mp4Path, int fps) {
    QFile file(mp4Path);
    if (fps <= 0 || !file.open(QIODevice::ReadOnly))
        return false;
    QByteArray d = file.readAll();
    file.close();
    std::vector<Box> boxes;
    if (!walk(d, 0, d.size(), boxes))
        return false;

    // Boxes come in file order: mvhd, then per track tkhd, elst, mdhd, …, stts.
    int mvhd = -1;
    int tkhd = -1;
    int elst = -1;
    int mdhd = -1;
    quint64 movieLength = 0;
    quint32 movieScale = 0;
    bool any = false;
    for (const Box& b : boxes) {
        // Version byte 0 means 32-bit times, the only layout for which the offsets below hold.
        if (b.type == "mvhd" && b.size >= 28 && d.at(b.at + 8) == 0) {
            mvhd = b.at;
            movieScale = read32(d, b.at + 20);
        } else if (b.type == "trak") {
            // A new track must not inherit the headers of the one before.
            tkhd = elst = mdhd = -1;
        } else if (b.type == "tkhd" && b.size >= 32 && d.at(b.at + 8) == 0) {
            tkhd = b.at;
        } else if (b.type == "elst" && b.size >= 28 && d.at(b.at + 8) == 0 && read32(d, b.at + 12) >= 1) {
            elst = b.at;
        } else if (b.type == "mdhd" && b.size >= 28 && d.at(b.at + 8) == 0) {
            mdhd = b.at;
        } else if (b.type == "stts" && b.size >= 16) {
            if (mvhd < 0 || tkhd < 0 || mdhd < 0 || movieScale == 0)
                return false;
            const quint32 mediaScale = read32(d, mdhd + 20);
            const quint32 entries = read32(d, b.at + 12);
            // A frame must last a whole number of ticks: a scale of 25000 at 25 fps gives 1000,
            // while a scale of 90 is refused. The 64-bit sum keeps a huge entry count from
            // wrapping past the size check.
            if (mediaScale % quint32(fps) != 0 || quint64(b.size) < 16 + quint64(entries) * 8)
                return false;
            quint64 frames = 0;
            for (quint32 i = 0; i < entries; ++i) {
                frames += read32(d, b.at + 16 + int(i) * 8);
                write32(d, b.at + 20 + int(i) * 8, mediaScale / quint32(fps));
            }
            write32(d, mdhd + 24, quint32(frames * (mediaScale / quint32(fps))));
            // Track and movie lengths count in the movie's scale, not the track's: 75 frames at
            // scale 1000 and 25 fps make 3000.
            const quint64 length = frames * movieScale / quint32(fps);
            write32(d, tkhd + 28, quint32(length));
            if (elst >= 0)
                write32(d, elst + 16, quint32(length));
            movieLength = qMax(movieLength, length);
            any = true;
        }
    }
    if (!any)
        return false;
    write32(d, mvhd + 24, quint32(movieLength));
    // The file is untouched until here, so a false from any check above leaves it as it was.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(d) != d.size())
        return false;
    return file.flush();
}

bool makeVideo(VideoKind kind, const QString& target, int frames, const QString& pattern, int width,
               int height) {
    const QString video = source(pattern, frames, width, height);
    const QString sink = QStringLiteral("filesink location=\"%1\" ").arg(target);
    bool ok = false;
    switch (kind) {
        case VideoKind::Theora:
            ok = run(video + QStringLiteral("theoraenc ! oggmux ! ") + sink);
            break;
        case VideoKind::TheoraVorbis:
            ok = run(QStringLiteral("oggmux name=mux ! ") + sink + video + QStringLiteral("theoraenc ! queue ! mux. ") +
                     sound(frames) + QStringLiteral("vorbisenc ! queue ! mux."));
            break;
        case VideoKind::H264Aac:
            ok = run(QStringLiteral("mp4mux name=mux ! ") + sink + video +
                     QStringLiteral("x264enc ! queue ! mux. ") + sound(frames) +
                     QStringLiteral("avenc_aac ! queue ! mux."));
            break;
        case VideoKind::H264:
            ok = run(video + QStringLiteral("x264enc ! mp4mux ! ") + sink);
            break;
        case VideoKind::Mpeg4Part2:
            // 25 matches the frame rate that source asks for.
            ok = run(video + QStringLiteral("avenc_mpeg4 ! mp4mux ! ") + sink) && restampConstantRate(target, 25);
            break;
    }
    ok = ok && QFileInfo(target).size() > 0;
    if (!ok)
        QFile::remove(target);
    return ok;
}

}  // namespace standin
