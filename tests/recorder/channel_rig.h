/*
 * Builds a recorder from the given platform and puts two method channels of the same name on one
 * in-process messenger, so that calls sent through `app` reach `host`, whose handler passes them
 * with the recorder to handleDesktopAudioCall. Teardown clears that handler before the recorder is
 * destroyed.
 */
#pragma once
// The host's side of the desktop audio channel on an in-process messenger, as the host window wires it.
#include "engine/method_channel.h"
#include "host/recorder/desktop_audio_channel.h"

#include <QCborMap>
#include <QtTest>
#include <memory>

struct ChannelRig {
    explicit ChannelRig(kelvora::CapturePlatform platform)
        : recorder(std::make_unique<kelvora::DesktopAudioRecorder>(std::move(platform))),
          host(&messenger, QString::fromLatin1(kelvora::kDesktopAudioChannel)),
          app(&messenger, QString::fromLatin1(kelvora::kDesktopAudioChannel)) {
        host.setMethodCallHandler([this](const engine::MethodCall& call, std::shared_ptr<engine::MethodResult> r) {
            kelvora::handleDesktopAudioCall(*recorder, call, std::move(r));
        });
    }
    ~ChannelRig() {
        // Cleared first, so that no call arriving during teardown reaches a recorder that reset
        // has already destroyed.
        host.setMethodCallHandler({});
        recorder.reset();
    }

    // Sends one call and waits for its reply.
    engine::MethodReply call(const QString& method, const QCborValue& args = {}, int timeoutMs = 10000) {
        bool done = false;
        engine::MethodReply reply;
        app.invoke(method, args, [&](const engine::MethodReply& r) {
            reply = r;
            done = true;
        });
        // On timeout this only warns and returns a default-constructed reply, leaving the check to
        // the caller.
        if (!QTest::qWaitFor([&] { return done; }, timeoutMs)) qWarning("no reply to %s", qPrintable(method));
        return reply;
    }

    static QCborValue startArgs(const QString& path, bool loopback = true) {
        QCborMap m;
        m.insert(QStringLiteral("path"), path);
        m.insert(QStringLiteral("loopback"), loopback);
        return QCborValue(m);
    }

    // Declared first, so it is built before both channels that take its address and is destroyed
    // after them.
    engine::Messenger messenger;
    std::unique_ptr<kelvora::DesktopAudioRecorder> recorder;
    engine::MethodChannel host;
    engine::MethodChannel app;
};
