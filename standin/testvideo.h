// Short test videos made with gst-launch-1.0, for the sample studio and the tests: the
// kinds a studio's trial and final videos come in.
#pragma once

#include <QString>

namespace standin {

enum class VideoKind {
    Theora,         // Ogg/Theora, no sound
    TheoraVorbis,   // Ogg/Theora with Vorbis sound
    H264Aac,        // MP4: H.264 with AAC sound
    H264,           // MP4: H.264, no sound
    Mpeg4Part2,     // MP4: MPEG-4 Part 2 video, no sound
};

// Writes a video of the given kind at target: 320x240 (or the given size) at 25 frames a
// second, `frames` frames long, with the videotestsrc pattern named. False when a
// needed GStreamer element is missing or the pipeline fails; no file is left then.
bool makeVideo(VideoKind kind, const QString& target, int frames = 75, const QString& pattern = "smpte",
               int width = 320, int height = 240);

// Gives every video frame of an MP4 written by mp4mux from an encoder that set no
// timestamps the same duration (1/fps), and the track and movie the matching length.
// The libav MPEG-4 Part 2 encoder of Debian 12's GStreamer loses its timestamps, so its
// files otherwise last one frame. Only boxes of unchanged size are rewritten. False when
// the file is not such an MP4.
bool restampConstantRate(const QString& mp4Path, int fps);

}  // namespace standin
