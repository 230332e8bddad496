/*
 * Measures how long an MP4-family audio file plays by walking its box structure rather than
 * decoding the audio. audioSeconds scans the top-level boxes on disk and reads moov into memory to
 * pick a track and its timescale. For fragmented files it sums the sample durations that each moof
 * describes, counting a fragment only when an mdat follows it. The in-memory parsers go through
 * the bounds-checked Bytes reader and eachBox. audioWholeSeconds runs the scan on a worker thread
 * and rounds the result down.
 */
#include "app/data/delivery/audio_length.h"

#include <QByteArray>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <functional>
#include <qcoro/qcorofuture.h>

namespace app {
namespace {

// Boxes that describe samples are small; anything larger is not a file of ours and is not read into memory.
constexpr qint64 kMaxMoovBytes = 16 * 1024 * 1024;
// A moof larger than this cap is passed over without being read.
constexpr qint64 kMaxMoofBytes = 4 * 1024 * 1024;

// Packs four characters big-endian, e.g. "moov" becomes 0x6D6F6F76, the value a box header holds.
constexpr quint32 tag(const char (&s)[5]) {
    return (quint32(quint8(s[0])) << 24) | (quint32(quint8(s[1])) << 16) | (quint32(quint8(s[2])) << 8) |
           quint32(quint8(s[3]));
}

// Big-endian reads that answer 0 past the end, so a short box reads as empty rather than out of bounds.
struct Bytes {
    const QByteArray& b;
    // A negative position or length fails the check.
    [[nodiscard]] bool has(qint64 at, qint64 n) const { return at >= 0 && n >= 0 && at + n <= b.size(); }
    [[nodiscard]] quint8 u8(qint64 at) const { return has(at, 1) ? quint8(b.at(at)) : 0; }
    [[nodiscard]] quint32 u32(qint64 at) const {
        if (!has(at, 4)) return 0;
        const auto* p = reinterpret_cast<const uchar*>(b.constData() + at);
        return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
    }
    // The two halves are read separately, so a value running past the end keeps only its in-range
    // high word.
    [[nodiscard]] quint64 u64(qint64 at) const { return (quint64(u32(at)) << 32) | u32(at + 4); }
};

// Calls fn(type, body start, body end) for each box laid end to end in [from, to).
void eachBox(const Bytes& in, qint64 from, qint64 to, const std::function<void(quint32, qint64, qint64)>& fn) {
    qint64 at = from;
    // The walk stops once fewer than 8 header bytes remain in the range or in the buffer.
    while (in.has(at, 8) && at + 8 <= to) {
        qint64 size = in.u32(at);
        qint64 header = 8;
        if (size == 1) {
            if (!in.has(at, 16)) return;
            // A 64-bit size is clamped to one more than the space left, so an oversized value
            // fails the bounds check below instead of overflowing.
            size = qint64(std::min<quint64>(in.u64(at + 8), quint64(to - at) + 1));
            header = 16;
        } else if (size == 0) {
            size = to - at;
        }
        // A size smaller than its header would not move at forward, and a size past the range
        // would overrun, so both end the walk.
        if (size < header || at + size > to) return;
        fn(in.u32(at + 4), at + header, at + size);
        at += size;
    }
}

quint64 saturatingAdd(quint64 a, quint64 b) {
    quint64 r = 0;
    // Clamps to the largest value instead of wrapping around.
    return __builtin_add_overflow(a, b, &r) ? ~quint64(0) : r;
}

struct Track {
    quint32 id = 0;
    quint32 timescale = 0;
    quint64 duration = 0;  // in the header; 0 for a fragmented file
    bool audio = false;
};

struct Movie {
    Track track;
    bool fragmented = false;
    quint32 defaultDuration = 0;  // the fragments' default sample duration for the track
};

Track readTrak(const Bytes& in, qint64 from, qint64 to) {
    Track t;
    eachBox(in, from, to, [&](quint32 type, qint64 b, qint64 e) {
        if (type == tag("tkhd")) {
            // Version 1 has 64-bit times, which moves the track id from offset 12 to offset 20
            // after the version-and-flags word.
            t.id = in.u32(b + (in.u8(b) == 1 ? 20 : 12));
        } else if (type == tag("mdia")) {
            eachBox(in, b, e, [&](quint32 inner, qint64 ib, qint64) {
                if (inner == tag("mdhd")) {
                    const bool wide = in.u8(ib) == 1;
                    t.timescale = in.u32(ib + (wide ? 20 : 12));
                    // In version 1 the timescale is at offset 20 and a 64-bit duration at 24; in
                    // version 0 they are at 12 and 16.
                    t.duration = wide ? in.u64(ib + 24) : in.u32(ib + 16);
                } else if (inner == tag("hdlr")) {
                    // The handler type follows version/flags and pre_defined, at offset 8.
                    t.audio = in.u32(ib + 8) == tag("soun");
                }
            });
        }
    });
    return t;
}

Movie readMoov(const QByteArray& body) {
    const Bytes in{body};
    Movie m;
    bool chosen = false;
    QList<std::pair<quint32, quint32>> trex;  // track id, default sample duration
    eachBox(in, 0, body.size(), [&](quint32 type, qint64 b, qint64 e) {
        if (type == tag("trak")) {
            const Track t = readTrak(in, b, e);
            // The first sound track, else the first track of all.
            if (!chosen || (t.audio && !m.track.audio)) m.track = t;
            chosen = true;
        } else if (type == tag("mvex")) {
            m.fragmented = true;
            eachBox(in, b, e, [&](quint32 inner, qint64 ib, qint64) {
                // Track id is at offset 4 and default sample duration at 12, after version/flags
                // and the description index.
                if (inner == tag("trex")) trex.append({in.u32(ib + 4), in.u32(ib + 12)});
            });
        }
    });
    // Matched after the walk because mvex may come before or after the chosen trak; if several
    // trex entries name the track, the last one wins.
    for (const auto& [id, d] : trex)
        if (id == m.track.id) m.defaultDuration = d;
    return m;
}

// The ticks of the track's samples that one fragment describes.
quint64 readMoof(const QByteArray& body, const Movie& movie) {
    const Bytes in{body};
    quint64 ticks = 0;
    eachBox(in, 0, body.size(), [&](quint32 type, qint64 b, qint64 e) {
        if (type != tag("traf")) return;
        bool ours = false;
        // Each traf starts from the movie's default, which its tfhd may override.
        quint32 defaultDuration = movie.defaultDuration;
        eachBox(in, b, e, [&](quint32 inner, qint64 ib, qint64 ie) {
            if (inner == tag("tfhd")) {
                const quint32 flags = in.u32(ib) & 0xffffff;
                // The truns that follow are counted only when this tfhd names the chosen track, so
                // tfhd has to come before them.
                ours = in.u32(ib + 4) == movie.track.id;
                qint64 at = ib + 8;
                if (flags & 0x01) at += 8;  // base data offset
                if (flags & 0x02) at += 4;  // sample description index
                // Optional fields are skipped by their flags to reach the default sample duration.
                if (flags & 0x08) defaultDuration = in.u32(at);
            } else if (inner == tag("trun") && ours) {
                const quint32 flags = in.u32(ib) & 0xffffff;
                const quint32 count = in.u32(ib + 4);
                qint64 at = ib + 8;
                if (flags & 0x01) at += 4;  // data offset
                if (flags & 0x04) at += 4;  // first sample flags
                // Without per-sample durations, the ticks are count times the default; e.g. 10
                // samples of 1024 add 10240.
                if (!(flags & 0x100)) {
                    ticks = saturatingAdd(ticks, quint64(count) * defaultDuration);
                    return;
                }
                // Each sample entry holds 4 bytes for each field present; e.g. flags 0x300
                // (duration and size) give 8 bytes.
                const qint64 stride = 4 * (1 + ((flags & 0x200) ? 1 : 0) + ((flags & 0x400) ? 1 : 0) + ((flags & 0x800) ? 1 : 0));
                // The loop stops at the traf's end even when count claims more samples.
                for (quint32 i = 0; i < count && at + 4 <= ie; ++i, at += stride) ticks = saturatingAdd(ticks, in.u32(at));
            }
        });
    });
    return ticks;
}

}  // namespace

std::optional<double> audioSeconds(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const qint64 end = file.size();
    std::optional<Movie> movie;
    quint64 fragmentTicks = 0;
    // A fragment's ticks, counted once its samples are all on disk.
    quint64 pending = 0;
    bool hasPending = false;
    qint64 at = 0;
    bool first = true;
    while (at + 8 <= end) {
        if (!file.seek(at)) return std::nullopt;
        // Sixteen bytes cover a header with its 64-bit size; near the end fewer come back, and the
        // missing bytes read as zero.
        const QByteArray head = file.read(16);
        const Bytes h{head};
        qint64 size = h.u32(0);
        const quint32 type = h.u32(4);
        qint64 header = 8;
        if (size == 1) {
            // A 64-bit size whose field is cut off ends the scan.
            if (head.size() < 16) break;
            size = qint64(std::min<quint64>(h.u64(8), quint64(end - at) + 1));
            header = 16;
        } else if (size == 0) {
            size = end - at;
        }
        // A file that does not open with ftyp is not measured at all.
        if (first && type != tag("ftyp")) return std::nullopt;
        first = false;
        if (size < header || at + size > end) break;  // cut short: what came before is the file's sound
        const qint64 bodySize = size - header;
        // A later moov replaces an earlier one; an oversized moov is skipped and gives no header.
        if (type == tag("moov") && bodySize <= kMaxMoovBytes) {
            file.seek(at + header);
            movie = readMoov(file.read(bodySize));
        } else if (type == tag("moof") && movie && bodySize <= kMaxMoofBytes) {
            file.seek(at + header);
            // A second moof with no mdat in between overwrites the first one's pending count.
            pending = readMoof(file.read(bodySize), *movie);
            hasPending = true;
        } else if (type == tag("mdat") && hasPending) {
            fragmentTicks = saturatingAdd(fragmentTicks, pending);
            hasPending = false;
        }
        at += size;
    }
    // A missing header or a zero timescale gives no answer instead of a division by zero.
    if (!movie || movie->track.timescale == 0) return std::nullopt;
    const quint64 ticks = movie->fragmented ? fragmentTicks : movie->track.duration;
    // e.g. 480000 ticks at timescale 48000 give 10.0 seconds.
    return double(ticks) / double(movie->track.timescale);
}

QCoro::Task<std::optional<qint64>> audioWholeSeconds(QString path) {
    // The future lives in a variable: GCC 12 mishandles temporaries inside a co_await expression.
    QFuture<std::optional<double>> reading = QtConcurrent::run([path] { return audioSeconds(path); });
    const std::optional<double> seconds = co_await reading;
    // Non-finite, negative, or above 1e12 counts as unknown; otherwise e.g. 12.9 becomes 12.
    if (!seconds || !std::isfinite(*seconds) || *seconds < 0 || *seconds > 1e12) co_return std::nullopt;
    co_return static_cast<qint64>(std::floor(*seconds));
}

}  // namespace app
