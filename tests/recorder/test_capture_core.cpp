// The pure capture core with synthetic packets: conversion, down-mix, resampling, the gate, mixing and the level.
#include "host/recorder-core/capture_core.h"

#include <QtTest>
#include <cmath>
#include <cstring>

using namespace kelvora;

namespace {

// Fills n samples with a sine of amplitude 0.8 at hz for the given rate, so the peaks stay below
// full scale and no clamping enters comparisons that use it.
std::vector<float> ramp(std::size_t n, double hz, double rate) {
    std::vector<float> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<float>(0.8 * std::sin(2 * M_PI * hz * i / rate));
    return v;
}

// Builds a queue of n equal samples, the form in which BatchMixer::mix takes its sources.
std::deque<float> queueOf(std::size_t n, float value) { return std::deque<float>(n, value); }

}  // namespace

class CaptureCore : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the raw bytes of one sample, its width and whether it is float. The integer
    // rows are read low byte first and scaled to the width's full range: s24 0x400000 is 4194304 /
    // 8388608 = 0.5. A width the conversion does not handle yields 0.0 rather than failing.
    void convertsEachSampleWidth_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("bits");
        QTest::addColumn<bool>("isFloat");
        QTest::addColumn<double>("expected");
        const float half = 0.5f;
        QTest::newRow("float32 as it is") << QByteArray(reinterpret_cast<const char*>(&half), 4) << 32 << true << 0.5;
        QTest::newRow("s16 full negative") << QByteArray("\x00\x80", 2) << 16 << false << -1.0;
        QTest::newRow("s16 half") << QByteArray("\x00\x40", 2) << 16 << false << 0.5;
        QTest::newRow("s32 quarter") << QByteArray("\x00\x00\x00\x20", 4) << 32 << false << 0.25;
        QTest::newRow("s24 packed half") << QByteArray("\x00\x00\x40", 3) << 24 << false << 0.5;
        QTest::newRow("s24 packed negative") << QByteArray("\x00\x00\xc0", 3) << 24 << false << -0.5;
        QTest::newRow("unknown width is silence") << QByteArray("\x7f", 1) << 8 << false << 0.0;
    }
    void convertsEachSampleWidth() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, bits);
        QFETCH(bool, isFloat);
        QFETCH(double, expected);
        // One channel, so the bytes hold exactly one sample at the width under test.
        const DeviceFormat f{1, 48000, bits, isFloat};
        QCOMPARE(convertSample(reinterpret_cast<const uint8_t*>(bytes.constData()), f), static_cast<float>(expected));
    }

    void downmixAveragesChannelsAndSilentPacketsAreZeros() {
        const int16_t stereo[] = {16384, 0, -32768, -32768};  // frame 1: 0.5 and 0; frame 2: -1 and -1
        std::vector<float> out;
        // Each frame's channels are averaged: (0.5 + 0) / 2 = 0.25 and (-1 + -1) / 2 = -1.
        downmix(stereo, 2, DeviceFormat{2, 44100, 16, false}, out);
        QCOMPARE(out, (std::vector<float>{0.25f, -1.0f}));
        // A null buffer stands for a silent packet. Its frame count of 3 still yields three zeros,
        // and out is replaced rather than appended to, since the two earlier values are gone.
        downmix(nullptr, 3, DeviceFormat{2, 44100, 16, false}, out);
        QCOMPARE(out, (std::vector<float>{0.0f, 0.0f, 0.0f}));
    }

    // Covers rates below and above 48 kHz, with packet sizes that do and do not divide the second
    // evenly, so fractional positions must carry across packet joins.
    void resamplerGives48000PerSecondWithoutSeams_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("packet");
        QTest::newRow("44.1 kHz in 10-ms packets") << 44100 << 441;
        QTest::newRow("44.1 kHz in odd packets") << 44100 << 337;
        QTest::newRow("96 kHz in 10-ms packets") << 96000 << 960;
        QTest::newRow("16 kHz in 10-ms packets") << 16000 << 160;
    }
    void resamplerGives48000PerSecondWithoutSeams() {
        QFETCH(int, rate);
        QFETCH(int, packet);
        const auto input = ramp(static_cast<std::size_t>(rate), 440, rate);  // one second
        CaptureStream chunked;
        chunked.sampleRate = rate;
        // The last packet is shortened to whatever remains of the second.
        for (std::size_t at = 0; at < input.size(); at += static_cast<std::size_t>(packet))
            chunked.appendResampled(input.data() + at, std::min<std::size_t>(static_cast<std::size_t>(packet), input.size() - at));
        CaptureStream whole;
        whole.sampleRate = rate;
        whole.appendResampled(input);
        // One second of input at any rate must give 48000 outputs, give or take one for the
        // fractional position left at the end.
        QVERIFY2(std::abs(static_cast<long>(chunked.pending.size()) - 48000) <= 1,
                 qPrintable(QString::number(chunked.pending.size())));
        // Chunked and whole feeding must agree in count before they are compared sample by sample.
        QCOMPARE(chunked.pending.size(), whole.pending.size());
        // No seam at packet joins: the interpolation continues as if the second were one packet.
        for (std::size_t i = 0; i < whole.pending.size(); ++i)
            QVERIFY2(std::abs(chunked.pending[i] - whole.pending[i]) < 1e-6f, qPrintable(QString::number(i)));
    }

    void resamplerRunsOneInputSampleBehind() {
        CaptureStream s;
        s.sampleRate = 24000;  // step 0.5
        const std::vector<float> in{1.0f, 3.0f};
        s.appendResampled(in);
        // p = 0: between lastSample (0) and s[0]; p = 0.5; p = 1: s[0]; p = 1.5.
        QCOMPARE(std::vector<float>(s.pending.begin(), s.pending.end()), (std::vector<float>{0.0f, 0.5f, 1.0f, 2.0f}));
        QCOMPARE(s.lastSample, 3.0f);
        // Four outputs advance p to 2.0, the input's length, so the position rewinds to 0 against
        // the new lastSample of 3.0, where the next packet's interpolation begins.
        QCOMPARE(s.resamplePos, 0.0);
        // An empty packet yields no output and keeps the carried state.
        s.appendResampled(std::vector<float>{});  // nothing changes
        QCOMPARE(s.pending.size(), std::size_t(4));
        QCOMPARE(s.lastSample, 3.0f);
    }

    void fortyEightKilohertzPassesThroughUnchanged() {
        CaptureStream s;
        // At 48 kHz the samples are copied as they are: neither resamplePos nor lastSample moves,
        // although the ramp's last sample is not zero.
        const auto in = ramp(480, 1000, 48000);
        s.appendResampled(in);
        QCOMPARE(std::vector<float>(s.pending.begin(), s.pending.end()), in);
        QCOMPARE(s.resamplePos, 0.0);
        QCOMPARE(s.lastSample, 0.0f);
    }

    // Scaling is by 32767, so 0.5 gives 16383.5, which rounds away from zero, and both ends are
    // held at ±32767.
    void clampsAndRoundsTo16Bits_data() {
        QTest::addColumn<float>("in");
        QTest::addColumn<int>("out");
        QTest::newRow("1.3 clamps to 32767") << 1.3f << 32767;
        QTest::newRow("-1.3 clamps to -32767, never -32768") << -1.3f << -32767;
        QTest::newRow("half rounds away from zero") << 0.5f << 16384;  // 16383.5
        QTest::newRow("negative half") << -0.5f << -16384;
        QTest::newRow("zero") << 0.0f << 0;
    }
    void clampsAndRoundsTo16Bits() {
        QFETCH(float, in);
        QFETCH(int, out);
        QCOMPARE(int(toPcm16(in)), out);
    }

    void levelOfSilenceAndFullScale() {
        BatchMixer mono(1);
        std::vector<int16_t> out;
        // Digital silence reports the -160 dB floor rather than minus infinity.
        auto silent = queueOf(96000, 0.0f);  // two seconds of digital silence
        QCOMPARE(mono.mix(&silent, nullptr, out).levelDb, -160.0);
        std::deque<float> square;
        // A ±1 square with 24-sample half periods has an RMS of exactly 1, hence 0 dB. All 4800
        // frames go into one batch.
        for (int i = 0; i < 4800; ++i) square.push_back((i / 24) % 2 ? 1.0f : -1.0f);
        const auto b = mono.mix(&square, nullptr, out);
        QCOMPARE(b.frames, std::size_t(4800));
        QCOMPARE(b.levelDb, 0.0);
        // With no samples counted, the level function gives the same floor.
        QCOMPARE(levelDb(0.0, 0), -160.0);
    }

    void stereoKeepsSourcesApartAndMonoSumsThem() {
        std::vector<int16_t> out;
        // Stereo puts the microphone on the left and the system sound on the right, interleaved
        // per frame.
        BatchMixer stereo(2);
        auto mic = queueOf(2400, 1.3f);
        auto sys = queueOf(2400, -0.5f);
        auto b = stereo.mix(&mic, &sys, out);
        QCOMPARE(b.frames, std::size_t(2400));
        // 1.3 is clamped to 32767 on the left, and -0.5 scales to -16383.5, which rounds to
        // -16384, on the right.
        QCOMPARE(out[0], int16_t(32767));
        QCOMPARE(out[1], int16_t(-16384));
        BatchMixer mono(1);
        auto only = queueOf(10, 0.25f);
        mono.mix(&only, nullptr, out);
        QCOMPARE(out.size(), std::size_t(10));
        QCOMPARE(out[0], int16_t(8192));  // 8191.75
        // Mono of the system sound alone: the loopback drives the batch.
        auto sysOnly = queueOf(7, 0.5f);
        // With no microphone queue, the batch length comes from the loopback queue, which is
        // drained completely.
        QCOMPARE(mono.mix(nullptr, &sysOnly, out).frames, std::size_t(7));
        QVERIFY(sysOnly.empty());
    }

    void lateLoopbackStaysSilentUntil2400Wait() {
        BatchMixer m(2);
        std::vector<int16_t> out;
        auto mic = queueOf(480, 0.1f);
        auto sys = queueOf(2399, 0.5f);
        // The 2399 queued system samples are one short of the 2400 the gate waits for, so the
        // right channel is silent and the queue is left untouched.
        m.mix(&mic, &sys, out);
        QVERIFY(!m.gateOpen());
        QCOMPARE(out[1], int16_t(0));
        QCOMPARE(sys.size(), std::size_t(2399));  // nothing taken while closed
        mic = queueOf(480, 0.1f);
        sys.push_back(0.5f);  // 2400 now wait
        // The 2400th sample opens the gate. The batch follows the 480 microphone frames and takes
        // that many from the loopback, leaving 1920.
        m.mix(&mic, &sys, out);
        QVERIFY(m.gateOpen());
        QCOMPARE(out[1], int16_t(16384));
        QCOMPARE(sys.size(), std::size_t(2400 - 480));
    }

    void loopbackRunningDryClosesTheGateForTheRestOfTheBatch() {
        BatchMixer m(2);
        std::vector<int16_t> out;
        auto mic = queueOf(480, 0.0f);
        auto sys = queueOf(2400, 0.5f);
        m.mix(&mic, &sys, out);  // opens, takes 480
        mic = queueOf(2000, 0.0f);
        // The microphone now asks for 2000 frames, but only 1920 system samples remain.
        m.mix(&mic, &sys, out);  // 1920 left: runs dry at frame 1920
        QVERIFY(!m.gateOpen());
        // Frame 1919 is the last with loopback sound. From frame 1920 to the batch's end at 1999,
        // the right channel is zero.
        QCOMPARE(out[2 * 1919 + 1], int16_t(16384));
        QCOMPARE(out[2 * 1920 + 1], int16_t(0));
        QCOMPARE(out[2 * 1999 + 1], int16_t(0));
        // Following passes stay silent on the right until 2400 wait again.
        mic = queueOf(480, 0.0f);
        sys = queueOf(1000, 0.5f);
        // 1000 queued is still below 2400, so the gate stays closed.
        m.mix(&mic, &sys, out);
        QCOMPARE(out[1], int16_t(0));
        QVERIFY(!m.gateOpen());
    }

    void loopbackBacklogIsCapped() {
        BatchMixer m(2);
        std::vector<int16_t> out;
        auto mic = queueOf(480, 0.0f);
        std::deque<float> sys;
        for (int i = 0; i < 30000; ++i) sys.push_back(static_cast<float>(i) / 30000.0f);
        // 30000 − 14880 of the oldest samples are discarded first and the newest are kept, so
        // sys.back() is still the last value pushed.
        m.mix(&mic, &sys, out);
        // The oldest were dropped down to count + 14400, then the batch took count.
        QCOMPARE(sys.size(), std::size_t(14400));
        QCOMPARE(sys.back(), 29999.0f / 30000.0f);
    }

    void stalledMicrophoneDoesNotLetSystemSoundPileUp() {
        BatchMixer m(2);
        std::vector<int16_t> out;
        std::deque<float> mic;  // delivers nothing
        auto sys = queueOf(50000, 0.5f);
        // An empty microphone queue makes a zero-frame batch, yet the loopback is still trimmed,
        // to 0 + 14400.
        QCOMPARE(m.mix(&mic, &sys, out).frames, std::size_t(0));
        QCOMPARE(sys.size(), std::size_t(14400));
        // Once the microphone is given up, the system sound drives the batches; the left channel stays silent.
        const auto b = m.mix(nullptr, &sys, out);
        // All 14400 capped samples go out in one batch, since 14400 is at least the 2400 the gate
        // needs.
        QCOMPARE(b.frames, std::size_t(14400));
        QCOMPARE(out[0], int16_t(0));
        QCOMPARE(out[1], int16_t(16384));
    }

    void emptyPassLeavesNothing() {
        BatchMixer m(1);
        std::vector<int16_t> out;
        std::deque<float> mic;
        // An empty queue and no queues at all both give zero frames.
        QCOMPARE(m.mix(&mic, nullptr, out).frames, std::size_t(0));
        QCOMPARE(m.mix(nullptr, nullptr, out).frames, std::size_t(0));
    }
};

QTEST_GUILESS_MAIN(CaptureCore)
#include "test_capture_core.moc"
