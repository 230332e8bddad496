#pragma once
// A recording file of a known length, written by the host's own writer: fragments of a second, a quiet tone.
#include "host/recorder-core/ffmpeg_aac_writer.h"

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <cmath>
#include <vector>

namespace testing {

inline QString writeM4a(const QString& path, double seconds) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    auto writer = kelvora::makeFfmpegAacWriter();
    if (!writer->open(path.toStdString(), 2)) qFatal("cannot write %s", qPrintable(path));
    constexpr std::size_t kPacket = 480;  // 10 ms, as the capture thread hands them over
    const auto total = static_cast<std::size_t>(std::llround(seconds * 48000));
    std::vector<int16_t> samples(kPacket * 2);
    for (std::size_t done = 0; done < total; done += kPacket) {
        const std::size_t n = std::min(kPacket, total - done);
        for (std::size_t i = 0; i < n; ++i)
            samples[2 * i] = samples[2 * i + 1] = int16_t(3000 * std::sin(double(done + i) * 0.0576));
        writer->write(samples.data(), n, int64_t(done));
    }
    writer->finalize();
    return path;
}

}  // namespace testing
