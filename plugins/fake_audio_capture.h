#pragma once
// The audio-recording and permissions plugins for tests and the screenshot tool: a capture that records nothing and
// delivers what the test feeds it, and a microphone permission the test sets.
#include "plugins/audio_recording.h"
#include "plugins/permissions.h"

#include <QPointer>
#include <QtEndian>
#include <cmath>

namespace plugins {

class FakeAudioCapture : public AudioCapture {
public:
    using AudioCapture::AudioCapture;

    bool start() override {
        ++starts;
        if (failStart) return false;
        active_ = true;
        return true;
    }
    void stop() override {
        ++stops;
        active_ = false;
    }
    [[nodiscard]] bool active() const override { return active_; }

    // Delivers samples as the device would (only while started).
    void feed(const QByteArray& pcm) {
        if (active_) emit samples(pcm);
    }
    // ms of a steady tone whose peak is dbfs (below -150: silence), 16 kHz mono 16-bit.
    static QByteArray tone(double dbfs, int ms) {
        const int n = 16 * ms;
        const double peak = dbfs < -150 ? 0.0 : 32767.0 * std::pow(10.0, dbfs / 20.0);
        QByteArray out(n * 2, Qt::Uninitialized);
        for (int i = 0; i < n; ++i) {
            const auto v = qint16(std::lround(peak * std::sin(2.0 * M_PI * 440.0 * i / 16000.0)));
            qToLittleEndian(v, out.data() + 2 * i);
        }
        return out;
    }

    bool failStart = false;
    int starts = 0;
    int stops = 0;

private:
    bool active_ = false;
};

class FakeAudioRecording : public AudioRecording {
public:
    AudioCapture* createCapture(QObject* parent) override {
        auto* c = new FakeAudioCapture(parent);
        c->failStart = failStart;
        last = c;
        ++created;
        return c;
    }
    // The capture made last, while it lives.
    QPointer<FakeAudioCapture> last;
    int created = 0;
    bool failStart = false;
};

class FakePermissions : public Permissions {
public:
    QCoro::Task<bool> requestMicrophone() override {
        ++asked;
        co_return microphone;
    }
    bool microphone = true;
    int asked = 0;
};

}  // namespace plugins
