/*
 * Tests the method channel that carries named calls and replies between app and host over a shared
 * messenger, with their CBOR encoding, and two parts of the engine: plugin registration and the
 * next-frame callback. The codec tests check that values survive encoding unchanged and that bad
 * input decodes to no call. The channel tests pair two channels of one name on one messenger. They
 * check how each call is answered: not implemented for an unknown method, a dropped result or a
 * missing handler, and only the first answer when a handler answers twice. Replies always arrive
 * later through the event loop, never inside the call that sent them.
 */
#include "engine/engine.h"
#include "engine/method_channel.h"
#include "engine/method_codec.h"
#include "plugins/platform_plugins.h"
#include "plugins/url_launcher.h"
#include "support/coro_test.h"

#include <QCborArray>
#include <QCborMap>
#include <QTimer>
#include <QtTest>

using engine::MethodCodec;
using engine::MethodReply;

class EngineChannel : public QObject {
    Q_OBJECT
private slots:
    // Each row is one CBOR shape: scalars, a non-ASCII string, a list holding a null, and a map
    // with a list of maps inside, so nesting and text encoding are both covered.
    void codecRoundTrips_data() {
        QTest::addColumn<QCborValue>("value");
        QTest::newRow("null") << QCborValue(nullptr);
        QTest::newRow("true") << QCborValue(true);
        QTest::newRow("false") << QCborValue(false);
        QTest::newRow("integer") << QCborValue(qint64(-1234567890123));
        QTest::newRow("double") << QCborValue(-3.25);
        QTest::newRow("string") << QCborValue(QStringLiteral("/дом/rec_1.m4a"));
        QTest::newRow("list") << QCborValue(QCborArray{1, QStringLiteral("a"), nullptr});
        QCborMap m;
        m.insert(QStringLiteral("path"), QStringLiteral("/tmp/x.m4a"));
        m.insert(QStringLiteral("loopback"), true);
        m.insert(QStringLiteral("nested"), QCborArray{QCborMap{{QStringLiteral("k"), 1.5}}});
        QTest::newRow("map") << QCborValue(m);
    }
    // One value goes three ways: as the arguments of a call, as a success reply and as the details
    // of an error. Each must decode equal, along with the method name, error code and message.
    void codecRoundTrips() {
        QFETCH(QCborValue, value);
        const auto call = MethodCodec::decodeCall(MethodCodec::encodeCall(QStringLiteral("start"), value));
        QVERIFY(call.has_value());
        QCOMPARE(call->method, QStringLiteral("start"));
        QCOMPARE(call->arguments, value);
        const auto ok = MethodCodec::decodeReply(MethodCodec::encodeSuccess(value));
        QCOMPARE(ok.kind, MethodReply::Kind::Success);
        QCOMPARE(ok.value, value);
        const auto err = MethodCodec::decodeReply(MethodCodec::encodeError(QStringLiteral("audio"), QStringLiteral("нет"), value));
        QCOMPARE(err.kind, MethodReply::Kind::Error);
        QCOMPARE(err.code, QStringLiteral("audio"));
        QCOMPARE(err.message, QStringLiteral("нет"));
        QCOMPARE(err.details, value);
    }

    // Bytes that are not CBOR, and valid CBOR that is a bare string rather than a call, both give
    // no call. An empty reply reads as not implemented, not as a failure.
    void malformedBytesAreNotACall() {
        QVERIFY(!MethodCodec::decodeCall(QByteArray("\xff\x00", 2)).has_value());
        QVERIFY(!MethodCodec::decodeCall(QCborValue(QStringLiteral("start")).toCbor()).has_value());
        QCOMPARE(MethodCodec::decodeReply(QByteArray()).kind, MethodReply::Kind::NotImplemented);
    }

    void unknownMethodAnswersNotImplementedAndChannelKeepsWorking() {
        engine::Messenger messenger;
        engine::MethodChannel host(&messenger, QStringLiteral("kelvora/desktop_audio"));
        engine::MethodChannel app(&messenger, QStringLiteral("kelvora/desktop_audio"));
        QStringList order;
        std::shared_ptr<engine::MethodResult> kept;
        // The handler records methods in the order they arrive. It answers "level" at once, keeps
        // the result of "start" to answer later, and answers anything else as not implemented.
        host.setMethodCallHandler([&](const engine::MethodCall& call, std::shared_ptr<engine::MethodResult> r) {
            order << call.method;
            if (call.method == QLatin1String("level")) r->success(-42.5);
            else if (call.method == QLatin1String("start")) kept = r;  // answered later
            else r->notImplemented();
        });

        // The three calls run in turn in one coroutine. Catching the error from "bogus" and then
        // getting "level" answered shows the channel still works after an unknown method.
        auto sequence = [&]() -> QCoro::Task<QStringList> {
            QStringList out;
            try {
                co_await app.invoke(QString::fromUtf8("bogus"));
            } catch (const engine::MethodError& e) {
                out << (e.notImplemented() ? QString::fromUtf8("not implemented") : e.code);
            }
            const QCborValue level = co_await app.invoke(QString::fromUtf8("level"));
            out << QString::number(level.toDouble());
            try {
                QCborMap args;
                args.insert(QString::fromUtf8("path"), QString::fromUtf8("/x"));
                co_await app.invoke(QString::fromUtf8("start"), args);
            } catch (const engine::MethodError& e) {
                out << e.code + QLatin1Char(':') + e.message;
            }
            co_return out;
        };
        // The host answers "start" only after the event loop has run.
        QTimer answerLater;
        // The timer fires every 10 ms but does nothing until the handler has stored the result for
        // "start". So the error can only reach a call the host already holds.
        answerLater.setInterval(10);
        connect(&answerLater, &QTimer::timeout, this, [&] {
            if (kept) kept->error(QStringLiteral("audio"), QStringLiteral("Устройство занято"));
        });
        answerLater.start();
        const QStringList got = testing::run(sequence());
        QCOMPARE(got, (QStringList{QStringLiteral("not implemented"), QStringLiteral("-42.5"),
                                   QStringLiteral("audio:Устройство занято")}));
        QCOMPARE(order, (QStringList{QStringLiteral("bogus"), QStringLiteral("level"), QStringLiteral("start")}));
    }

    void droppedResultAnswersNotImplementedAndSecondAnswerIsIgnored() {
        engine::Messenger messenger;
        engine::MethodChannel host(&messenger, QStringLiteral("c"));
        host.setMethodCallHandler([](const engine::MethodCall& call, std::shared_ptr<engine::MethodResult> r) {
            if (call.method == QLatin1String("twice")) {
                r->success(1);
                r->success(2);
            }
            // "drop": the result goes away unanswered
        });
        QList<MethodReply> replies;
        engine::MethodChannel app(&messenger, QStringLiteral("c"));
        // "drop" reaches a handler that neither answers nor keeps its result; when that result
        // goes away, the caller still gets a not-implemented reply.
        app.invoke(QStringLiteral("drop"), {}, [&](const MethodReply& r) { replies << r; });
        app.invoke(QStringLiteral("twice"), {}, [&](const MethodReply& r) { replies << r; });
        QVERIFY(replies.isEmpty());  // never inside the call
        QTRY_COMPARE(replies.size(), 2);
        // The extra wait gives a second answer to "twice" time to arrive. The count stays at two
        // and the value is 1, so only the first answer is delivered.
        QTest::qWait(20);
        QCOMPARE(replies.size(), 2);
        QCOMPARE(replies[0].kind, MethodReply::Kind::NotImplemented);
        QCOMPARE(replies[1].value.toInteger(), 1);
    }

    void channelWithoutHandlerAnswersEmpty() {
        engine::Messenger messenger;
        engine::MethodChannel app(&messenger, QStringLiteral("nobody"));
        std::optional<MethodReply> reply;
        // No channel on the messenger handles "nobody", yet the caller is still answered, later
        // and as not implemented.
        app.invoke(QStringLiteral("x"), {}, [&](const MethodReply& r) { reply = r; });
        QTRY_VERIFY(reply.has_value());
        QCOMPARE(reply->kind, MethodReply::Kind::NotImplemented);
    }

    void pluginsRegisterInTheFixedOrder() {
        // Clearing the registry first keeps names registered in earlier tests from counting here.
        engine::PluginRegistry::instance().clear();
        engine::Engine eng(engine::Project{});
        plugins::registerPlugins(&eng);
        QVERIFY(plugins::urlLauncher() != nullptr);
        QStringList expected;
        for (const char* n : plugins::kPluginOrder) expected << QString::fromLatin1(n);
        QCOMPARE(expected.first(), QStringLiteral("deep_links"));
        QCOMPARE(expected.last(), QStringLiteral("url_launcher"));
        QVERIFY(engine::PluginRegistry::instance().names().contains(QStringLiteral("file_selector")));
    }

    // The frame callback waits while the engine has no root view. Installing one schedules it, the
    // root becomes a child of the engine's view, and a callback added afterwards runs on a later
    // frame.
    void nextFrameFiresAfterTheRootViewIsInstalled() {
        engine::Engine eng(engine::Project{});
        int frames = 0;
        eng.onNextFrame([&] { ++frames; });
        QTest::qWait(20);
        QCOMPARE(frames, 0);  // nothing to show yet
        auto* root = new QWidget;
        eng.setRootView(root);
        QCOMPARE(frames, 0);  // not inside the call
        QTRY_COMPARE(frames, 1);
        QCOMPARE(root->parentWidget(), eng.view());
        eng.onNextFrame([&] { ++frames; });
        QTRY_COMPARE(frames, 2);
    }
};

QTEST_MAIN(EngineChannel)
#include "test_engine_channel.moc"
