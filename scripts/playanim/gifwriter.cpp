/*
 * Encodes stored frames as a looping animated GIF, built in memory before it is written to disk.
 * One palette is made from all frames together; each frame is then mapped to palette indices,
 * compressed with LZW and wrapped in its blocks. Index 0 is kept for transparent pixels, so drawn
 * colours start at 1. Add the frames before encoding, all in the size of the first, because that
 * size goes into every image descriptor.
 */
#include "gifwriter.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

constexpr int kTransparent = 0;

// Keeps the top five bits of each channel, so near colours share a key: (200, 100, 50) gives 25,
// 12, 6 and the key 25990.
int key15(QRgb c) {
    return ((qRed(c) >> 3) << 10) | ((qGreen(c) >> 3) << 5) | (qBlue(c) >> 3);
}

// GIF stores its 16-bit numbers low byte first; higher bits of v are dropped, so values must lie
// in 0 to 65535.
void putWord(QByteArray& out, int v) {
    out.append(char(v & 0xff));
    out.append(char((v >> 8) & 0xff));
}

// Packs variable-width codes least significant bit first, as GIF wants.
class BitSink {
public:
    void write(int code, int width) {
        // At most 7 bits wait between calls and a code has at most 12, so 32 bits are enough.
        // Writing 256 in 9 bits emits byte 0 and leaves a single 1 bit, which the next code is
        // placed above.
        m_acc |= quint32(code) << m_bits;
        m_bits += width;
        while (m_bits >= 8) {
            m_bytes.append(char(m_acc & 0xff));
            m_acc >>= 8;
            m_bits -= 8;
        }
    }
    QByteArray finish() {
        // The last partial byte goes out with zeros in its unused high bits.
        if (m_bits > 0)
            m_bytes.append(char(m_acc & 0xff));
        m_acc = 0;
        m_bits = 0;
        return m_bytes;
    }

private:
    QByteArray m_bytes;
    quint32 m_acc = 0;
    int m_bits = 0;
};

}  // namespace

void GifWriter::addFrame(const QImage& frame, int delayCs) {
    // The palette and index loops read scan lines as QRgb, which needs 32-bit pixels with colours
    // not premultiplied by alpha.
    m_frames.append({frame.convertToFormat(QImage::Format_ARGB32), delayCs});
}

// Popularity palette over 15-bit colour buckets: flat cartoon drawings have few
// colours, so the most used 255 buckets (their mean colour) cover them well.
QVector<QRgb> GifWriter::buildPalette() const {
    struct Bucket {
        qint64 r = 0, g = 0, b = 0, n = 0;
    };
    QHash<int, Bucket> buckets;
    for (const Frame& f : m_frames) {
        for (int y = 0; y < f.image.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(f.image.constScanLine(y));
            for (int x = 0; x < f.image.width(); ++x) {
                const QRgb c = line[x];
                // The same threshold as in indexFrame: pixels that will become transparent must
                // not take up palette places.
                if (qAlpha(c) < 128)
                    continue;
                Bucket& b = buckets[key15(c)];
                b.r += qRed(c);
                b.g += qGreen(c);
                b.b += qBlue(c);
                ++b.n;
            }
        }
    }
    std::vector<Bucket> sorted;
    sorted.reserve(buckets.size());
    for (auto it = buckets.cbegin(); it != buckets.cend(); ++it)
        sorted.push_back(it.value());
    std::stable_sort(sorted.begin(), sorted.end(), [](const Bucket& a, const Bucket& b) {
        // Equal counts are ordered by mean colour. Hash iteration order is not fixed, so without
        // this the palette could differ between runs on the same frames.
        if (a.n != b.n)
            return a.n > b.n;
        return (a.r / a.n) * 65536 + (a.g / a.n) * 256 + (a.b / a.n) <
               (b.r / b.n) * 65536 + (b.g / b.n) * 256 + (b.b / b.n);
    });
    QVector<QRgb> palette(256, qRgb(0, 0, 0));
    for (int i = 0; i < 255 && i < int(sorted.size()); ++i) {
        const Bucket& b = sorted[size_t(i)];
        // Shifted by one to leave index 0 free; slots without a bucket stay black.
        palette[i + 1] = qRgb(int(b.r / b.n), int(b.g / b.n), int(b.b / b.n));
    }
    return palette;
}

QByteArray GifWriter::indexFrame(const QImage& image, const QVector<QRgb>& palette) {
    // Caches the palette search per 15-bit key. The first pixel seen with a key decides the index
    // for the later ones in this image.
    QHash<int, int> nearest;
    QByteArray out;
    out.reserve(image.width() * image.height());
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x];
            if (qAlpha(c) < 128) {
                out.append(char(kTransparent));
                continue;
            }
            const int k = key15(c);
            auto it = nearest.constFind(k);
            if (it == nearest.constEnd()) {
                int best = 1;
                int bestDist = INT_MAX;
                for (int i = 1; i < palette.size(); ++i) {
                    const int dr = qRed(palette[i]) - qRed(c);
                    const int dg = qGreen(palette[i]) - qGreen(c);
                    const int db = qBlue(palette[i]) - qBlue(c);
                    // Squared distance weighted by channel, green most and blue least. The strict
                    // comparison below lets the lowest index win a tie.
                    const int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
                    if (d < bestDist) {
                        bestDist = d;
                        best = i;
                    }
                }
                it = nearest.insert(k, best);
            }
            out.append(char(it.value()));
        }
    }
    return out;
}

// GIF flavour of LZW: a clear code first, the code width grows as the table fills,
// the table restarts at 4095 entries, and the width of the end code follows the
// entry the decoder adds for the last data code.
QByteArray GifWriter::lzw(const QByteArray& indices, int minCodeSize) {
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    // A flat table indexed by prefix * 256 + byte, with -1 for a string not yet known. Single
    // bytes are their own codes, so they need no entry.
    std::vector<int> next(4096 * 256, -1);  // (prefix code, byte) -> code
    auto resetTable = [&]() { std::fill(next.begin(), next.end(), -1); };

    BitSink sink;
    int codeSize = minCodeSize + 1;
    int maxCode = endCode;
    sink.write(clearCode, codeSize);
    if (indices.isEmpty()) {
        sink.write(endCode, codeSize);
        return sink.finish();
    }
    // cur is the code of the longest known string not yet written. For indices 5, 5, 5 with 8-bit
    // codes: 5 is written and the pair becomes 258, the next 5 extends cur to 258, and 258 is
    // written after the loop.
    int cur = quint8(indices.at(0));
    for (int i = 1; i < indices.size(); ++i) {
        const int k = quint8(indices.at(i));
        const int found = next[size_t(cur) * 256 + size_t(k)];
        if (found >= 0) {
            cur = found;
            continue;
        }
        sink.write(cur, codeSize);
        next[size_t(cur) * 256 + size_t(k)] = ++maxCode;
        // The decoder adds its entries one code later than this loop, so the width grows when the
        // new entry itself no longer fits: adding 512 switches from 9 to 10 bits. Growing at 511
        // would put the two out of step.
        if (maxCode >= (1 << codeSize) && codeSize < 12)
            ++codeSize;
        if (maxCode == 4095) {
            // The clear code still goes out at the old width, since the decoder returns to the
            // starting width only after reading it.
            sink.write(clearCode, codeSize);
            resetTable();
            codeSize = minCodeSize + 1;
            maxCode = endCode;
        }
        cur = k;
    }
    sink.write(cur, codeSize);
    // No entry is added here for the last code, but the decoder adds one, hence the + 1: with
    // maxCode 511 at 9 bits, the end code takes 10.
    if (maxCode + 1 >= (1 << codeSize) && codeSize < 12)
        ++codeSize;
    sink.write(endCode, codeSize);
    return sink.finish();
}

QByteArray GifWriter::encode() const {
    if (m_frames.isEmpty())
        return QByteArray();
    const int w = m_frames.first().image.width();
    const int h = m_frames.first().image.height();
    const QVector<QRgb> palette = buildPalette();

    QByteArray out("GIF89a");
    putWord(out, w);
    putWord(out, h);
    out.append(char(0xF7));  // global table of 256 colours, 8 bits per channel
    out.append(char(kTransparent));
    out.append(char(0));
    for (QRgb c : palette) {
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    // Loop for ever.
    out.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01", 16);
    putWord(out, 0);
    out.append(char(0));

    for (const Frame& f : m_frames) {
        // Graphic control: restore to background after each frame, index 0 transparent.
        out.append("\x21\xF9\x04", 3);
        // Disposal method 2 sits in bits 2 to 4 and the transparency flag in bit 0, giving 9.
        // Without the disposal, earlier frames would show through transparent pixels.
        out.append(char((2 << 2) | 1));
        // The delay is in hundredths of a second, so 10 shows the frame for a tenth of a second.
        putWord(out, f.delayCs);
        out.append(char(kTransparent));
        out.append(char(0));
        // Image descriptor: the whole canvas, no local table.
        out.append(char(0x2C));
        putWord(out, 0);
        putWord(out, 0);
        putWord(out, w);
        putWord(out, h);
        out.append(char(0));
        // The LZW minimum code size, which must equal the 8 passed to lzw below; the decoder
        // derives the clear code and first width from it.
        out.append(char(8));
        const QByteArray data = lzw(indexFrame(f.image, palette), 8);
        // Data is cut into blocks led by a one-byte length, so 600 bytes become 255, 255 and 90.
        // The zero byte after the loop ends the image data.
        for (int pos = 0; pos < data.size(); pos += 255) {
            const QByteArray block = data.mid(pos, 255);
            out.append(char(block.size()));
            out.append(block);
        }
        out.append(char(0));
    }
    out.append(char(0x3B));
    return out;
}

bool GifWriter::save(const QString& path) const {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray data = encode();
    // Flushing belongs to the result because buffered data may fail only when it is handed to the
    // system.
    return file.write(data) == data.size() && file.flush();
}
