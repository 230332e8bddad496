#pragma once
// Checks a recorded file from outside, as a user's tools see it: ffprobe for the stream, ffmpeg to decode, and a
// Goertzel filter per 100-ms window for which tone each channel carries.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <cmath>
#include <cstring>
#include <vector>

namespace check {

struct Probe {
    bool ok = false;
    QString codec;
    QString format;
    int sampleRate = 0;
    int channels = 0;
};

inline Probe probe(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"),
                                        QStringLiteral("json"), QStringLiteral("-show_streams"),
                                        QStringLiteral("-show_format"), file});
    Probe r;
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return r;
    const auto doc = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    const auto streams = doc.value(QStringLiteral("streams")).toArray();
    if (streams.isEmpty()) return r;
    const auto s = streams.first().toObject();
    r.codec = s.value(QStringLiteral("codec_name")).toString();
    r.sampleRate = s.value(QStringLiteral("sample_rate")).toString().toInt();
    r.channels = s.value(QStringLiteral("channels")).toInt();
    r.format = doc.value(QStringLiteral("format")).toObject().value(QStringLiteral("format_name")).toString();
    r.ok = true;
    return r;
}

// The decoded samples, one vector per channel; empty when the file cannot be decoded.
inline std::vector<std::vector<float>> decode(const QString& file, int channels) {
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file,
                                       QStringLiteral("-f"), QStringLiteral("f32le"), QStringLiteral("-ac"),
                                       QString::number(channels), QStringLiteral("-")});
    std::vector<std::vector<float>> out(static_cast<std::size_t>(channels));
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return {};
    const QByteArray raw = p.readAllStandardOutput();
    const std::size_t frames = static_cast<std::size_t>(raw.size()) / (4u * static_cast<std::size_t>(channels));
    for (auto& c : out) c.resize(frames);
    const char* d = raw.constData();
    for (std::size_t i = 0; i < frames; ++i)
        for (std::size_t c = 0; c < out.size(); ++c) std::memcpy(&out[c][i], d + (i * out.size() + c) * 4, 4);
    return out;
}

inline double seconds(const std::vector<std::vector<float>>& ch) { return ch.empty() ? 0.0 : ch[0].size() / 48000.0; }

// The amplitude of one frequency in a window.
inline double goertzel(const float* x, std::size_t n, double hz) {
    const double w = 2.0 * M_PI * hz / 48000.0;
    const double k = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double s = x[i] + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    return 2.0 * std::sqrt(std::max(0.0, power)) / static_cast<double>(n);
}

inline constexpr std::size_t kWindow = 4800;  // 100 ms

// Whether the window of 100 ms at x carries `hz` clearly and `other` not.
inline bool carries(const float* x, double hz, double other) {
    const double a = goertzel(x, kWindow, hz);
    return a > 0.05 && a > 10 * goertzel(x, kWindow, other);
}

// The share of 100-ms windows after skipSeconds in which the channel carries `hz` clearly and `other` not.
inline double toneShare(const std::vector<float>& x, double hz, double other, double skipSeconds = 0.3) {
    std::size_t total = 0, good = 0;
    for (std::size_t at = static_cast<std::size_t>(skipSeconds * 48000); at + kWindow <= x.size(); at += kWindow) {
        ++total;
        if (carries(x.data() + at, hz, other)) ++good;
    }
    return total ? static_cast<double>(good) / static_cast<double>(total) : 0.0;
}

// One mark per 100-ms window after skipSeconds: "+" when the left channel carries `left` and the right `right`,
// "x" when not; so a failure shows where in the file it lies.
inline QString windowMap(const std::vector<std::vector<float>>& ch, double left, double right, double skipSeconds) {
    if (ch.size() < 2) return QStringLiteral("x");
    QString marks;
    for (std::size_t at = static_cast<std::size_t>(skipSeconds * 48000); at + kWindow <= ch[0].size(); at += kWindow)
        marks += carries(ch[0].data() + at, left, right) && carries(ch[1].data() + at, right, left) ? QLatin1Char('+')
                                                                                                    : QLatin1Char('x');
    return marks.isEmpty() ? QStringLiteral("x") : marks;
}

inline double rms(const std::vector<float>& x) {
    double s = 0;
    for (float v : x) s += double(v) * v;
    return x.empty() ? 0.0 : std::sqrt(s / static_cast<double>(x.size()));
}

}  // namespace check
