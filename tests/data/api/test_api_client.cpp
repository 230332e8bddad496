// The application API client against the fake API server: request forms, the failure texts and the deadline.
#include "app/data/api/api.h"
#include "core/config.h"
#include "fakes/fake_api.h"
#include "support/backend_rig.h"
#include "support/coro_test.h"
#include "support/endless_reply.h"

#include <QJsonDocument>
#include <QtTest>

using app::Api;
using namespace std::chrono_literals;

namespace {

// Turns the absence of a failure into a fixed text, so a QCOMPARE on an unexpected success shows a
// readable mismatch.
template <typename T>
QString failureOf(QCoro::Task<T> task) {
    return testing::failureOf(std::move(task)).value_or(QStringLiteral("<no failure>"));
}

}  // namespace

// One fake API server serves all tests; it starts listening once in initTestCase, and init clears
// its recorded requests before each test.
class ApiClientTest : public QObject {
    Q_OBJECT
    fakes::FakeApi api_;

    // Body of the last recorded request as a JSON object; a body that is not a JSON object gives
    // an empty one.
    QJsonObject lastBody() const { return QJsonDocument::fromJson(api_.last()->body).object(); }

private slots:
    void initTestCase() {
        QVERIFY(api_.listen());
        // All tests reach the fake through the global config; tests that point it elsewhere
        // restore it.
        core::mutableConfig().apiUrl = api_.url();
    }
    void init() {
        api_.clear();
        // Restores the deadlines to 30 s and 300 s before each test, undoing the shorter one set
        // in aLateReplyIsATimeOut.
        Api::setDeadlines(30s, 300s);
    }

    // Every text starts with Exception:. A string detail is shown as it is, and a list or number
    // detail as compact JSON. A null or missing detail, or a body that is not JSON, gives the
    // generic server error with the status. 201 and 204 fail as well.
    void failureTexts_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::newRow("detail of a refusal") << 403 << QByteArray(R"({"detail":"Нет доступа"})") << "Exception: Нет доступа";
        QTest::newRow("null detail") << 403 << QByteArray(R"({"detail":null})") << "Exception: Ошибка сервера 403";
        QTest::newRow("empty object") << 403 << QByteArray("{}") << "Exception: Ошибка сервера 403";
        QTest::newRow("HTML page") << 502 << QByteArray("<html><body>Bad gateway</body></html>") << "Exception: Ошибка сервера 502";
        QTest::newRow("server error") << 500 << QByteArray("") << "Exception: Ошибка сервера 500";
        QTest::newRow("detail that is a list") << 422 << QByteArray(R"({"detail":[{"msg":"x"}]})") << R"(Exception: [{"msg":"x"}])";
        QTest::newRow("number detail") << 400 << QByteArray(R"({"detail":7})") << "Exception: 7";
        QTest::newRow("created is no success") << 201 << QByteArray(R"({"answer":"a"})") << "Exception: Ошибка сервера 201";
        QTest::newRow("no content is no success") << 204 << QByteArray() << "Exception: Ошибка сервера 204";
    }
    void failureTexts() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        api_.setReply("/chat", status, body);
        QCOMPARE(failureOf(Api::post("/chat", QJsonObject{{"question", "q"}})), text);
    }

    // Status 200 alone is not enough: an array body or a body that is not JSON also fails.
    void aSuccessMustBeAnObject() {
        api_.setReply("/admin/stats", 200, "[1,2]");
        QVERIFY(failureOf(Api::adminStats()).startsWith("Exception: "));
        api_.setReply("/admin/stats", 200, "not json");
        QVERIFY(failureOf(Api::adminStats()).startsWith("Exception: "));
    }

    // A chat reply without answer fails, a missing or null text from voice/stt reads as an empty
    // string, a prepare list with a non-object item fails, and a calendar url that is not a string
    // fails.
    void requiredReplyFields() {
        api_.setReply("/chat", 200, R"({"reply":"x"})");
        QVERIFY(failureOf(Api::chat(std::nullopt, std::nullopt, "q", {})).startsWith("Exception: "));
        api_.setReply("/voice/stt", 200, "{}");
        QCOMPARE(testing::run(Api::voiceStt("AAAA")), QString());
        api_.setReply("/voice/stt", 200, R"({"text":null})");
        QCOMPARE(testing::run(Api::voiceStt("AAAA")), QString());
        api_.setReply("/prepare", 200, R"({"items":[{"q":1},2]})");
        QVERIFY(failureOf(Api::prepare("quiz", std::nullopt, std::nullopt, "", 10)).startsWith("Exception: "));
        api_.setReply("/calendar/link", 200, R"({"url":5})");
        QVERIFY(failureOf(Api::calendarLink()).startsWith("Exception: "));
    }

    // QJsonObject::keys returns the keys sorted, so the list shows exactly the three sent keys,
    // with the nullopt argument left out rather than sent as null.
    void requestsCarryTheirKeysAndOmitTheMissingOnes() {
        const QString answer = testing::run(Api::chat(QString("r1"), std::nullopt, "Что решили?", QJsonArray{QJsonObject{{"role", "user"}, {"content", "x"}}}));
        QCOMPARE(answer, QStringLiteral("Ответ на вопрос: Что решили?"));
        auto body = lastBody();
        QCOMPARE(body.keys(), (QStringList{"history", "question", "recording_id"}));
        QCOMPARE(api_.last()->headers.value("content-type"), QByteArray("application/json"));

        // A voice turn from default input still sends lang, practice and an empty audio, but none
        // of the optional keys.
        testing::run(Api::voiceTurn({}));
        body = lastBody();
        QCOMPARE(body.value("lang").toString(), QStringLiteral("ru"));
        QCOMPARE(body.value("practice").toBool(true), false);
        QCOMPARE(body.value("audio").toString(), QString());
        QVERIFY(!body.contains("english") && !body.contains("text") && !body.contains("folder_id"));

        // The fake returns as many items as requested, here 15; recording_id is absent because it
        // was nullopt.
        const auto items = testing::run(Api::prepare("cards", std::nullopt, QString("f1"), "", 15));
        QCOMPARE(items.size(), 15);
        body = lastBody();
        QVERIFY(body.contains("tickets") && !body.contains("recording_id"));
        QCOMPARE(body.value("folder_id").toString(), QStringLiteral("f1"));

        // app_version comes from the config, not from the caller.
        testing::run(Api::support("Не работает", "Windows 11"));
        QCOMPARE(lastBody().value("app_version").toString(), core::config().appVersion);
        testing::run(Api::englishFinish({}, 42));
        QCOMPARE(lastBody().value("mode").toString(), QStringLiteral("talk"));
        QCOMPARE(lastBody().value("seconds").toInt(), 42);
        QVERIFY(!testing::run(Api::calendarLink(Api::CalendarLink::Reset)).isEmpty());
        QCOMPARE(lastBody().value("reset").toBool(), true);
    }

    // The search goes in the q query parameter, form-encoded so a space becomes + and non-ASCII
    // text becomes percent escapes; encodeQuery also escapes &, = and + so they cannot split the
    // query.
    void adminSearchIsFormEncoded() {
        const auto users = testing::run(Api::adminUsers(QStringLiteral("иван петров")));
        QCOMPARE(api_.last()->path, QStringLiteral("/admin/users"));
        QCOMPARE(api_.last()->rawQuery, QByteArray("q=%D0%B8%D0%B2%D0%B0%D0%BD+%D0%BF%D0%B5%D1%82%D1%80%D0%BE%D0%B2"));
        // The fake finds the user only by the decoded text.
        QCOMPARE(users.size(), 1);
        QCOMPARE(users.first().toObject().value("display_name").toString(), QStringLiteral("Иван Петров"));
        QCOMPARE(Api::encodeQuery("a&b=c+d"), QStringLiteral("a%26b%3Dc%2Bd"));
    }

    // Every reply has a cap that fits what its endpoint sends; past it the reply fails with a clear text before it
    // is read whole, whether its length was announced or not and whatever its status. A spoken reply of a few
    // megabytes still comes through.
    void oversizedRepliesAreRefused_data() {
        // The caps differ by endpoint: a 2 MB chat answer is refused while a 3 MB voice turn
        // passes, and a 64 MB 502 page is refused as well.
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("announced");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("refused");
        constexpr qint64 MB = 1024 * 1024;
        QTest::newRow("a 64 MB chat answer, announced") << "/chat" << 64 * MB << true << 200 << true;
        QTest::newRow("a 64 MB chat answer, in chunks") << "/chat" << 64 * MB << false << 200 << true;
        QTest::newRow("a 2 MB chat answer") << "/chat" << 2 * MB << false << 200 << true;
        QTest::newRow("a 200 MB voice turn, announced") << "/voice/turn" << 200 * MB << true << 200 << true;
        QTest::newRow("a 200 MB voice turn, in chunks") << "/voice/turn" << 200 * MB << false << 200 << true;
        QTest::newRow("a 64 MB error page") << "/voice/turn" << 64 * MB << false << 502 << true;
        QTest::newRow("a 3 MB voice turn") << "/voice/turn" << 3 * MB << false << 200 << false;
    }
    void oversizedRepliesAreRefused() {
        QFETCH(QString, path);
        QFETCH(qint64, size);
        QFETCH(bool, announced);
        QFETCH(int, status);
        QFETCH(bool, refused);
        // The local server sends a generated body of the given size, with or without an announced
        // length.
        testing::EndlessReply server;
        server.size = size;
        server.announced = announced;
        server.status = status;
        const QString apiUrl = core::config().apiUrl;
        // The config is restored right after the call and before any check, so a failing check
        // cannot leave later tests pointed at this server.
        core::mutableConfig().apiUrl = server.url();
        std::optional<QString> failure;
        if (path == QLatin1String("/chat")) {
            // Begins the chat body as a JSON object with an open answer string, so the reply is
            // refused for its size and not only for bad JSON.
            server.opening = "{\"answer\":\"";
            failure = testing::failureOf(Api::chat(std::nullopt, std::nullopt, "q", {}));
        } else {
            failure = testing::failureOf(Api::voiceTurn({}));
        }
        core::mutableConfig().apiUrl = apiUrl;
        // One request only: a refused reply is not retried.
        QCOMPARE(server.requests, 1);
        if (!refused) {
            QVERIFY2(!failure, qPrintable(*failure));
            return;
        }
        QCOMPARE(failure, std::optional<QString>(QStringLiteral("Exception: Ответ сервера слишком большой")));
        // Refused early, not after reading it all.
        if (size > 32 * 1024 * 1024) QVERIFY2(server.sent < size / 4, qPrintable(QString::number(server.sent)));
    }

    // The 150 ms deadline runs out long before the 600 ms delay; waiting 700 ms lets the late
    // answer arrive, and the request count stays at one.
    void aLateReplyIsATimeOut() {
        Api::setDeadlines(30s, 150ms);
        api_.setDelay("/resummarize", 600);
        QCOMPARE(failureOf(Api::resummarize("r1", "meeting")), QStringLiteral("Exception: Сервер не ответил вовремя"));
        // The answer that arrives later changes nothing: the request is not sent again.
        QTest::qWait(700);
        QCOMPARE(api_.requests().size(), 1);
    }

    // Both requests are created before either is awaited, and the delayed stats request is awaited
    // first; a total of 2 is expected from the two replies.
    void twoGetsAtOnce() {
        api_.setDelay("/admin/stats", 100);
        auto both = []() -> QCoro::Task<int> {
            auto a = Api::adminStats();
            auto b = Api::adminUsers("x");
            const auto stats = co_await a;
            const auto users = co_await b;
            co_return int(stats.size() > 0) + int(users.size());
        };
        QCOMPARE(testing::run(both()), 2);
    }

    // With no session, no authorization header is sent; with a signed-in rig, the header is Bearer
    // plus the access token, and a GET carries no content-type.
    void authorizationFollowsTheSession() {
        testing::run(Api::adminStats());
        QVERIFY(!api_.last()->headers.contains("authorization"));

        testing::BackendRig signedIn;
        testing::run(Api::adminStats());
        QCOMPARE(api_.last()->headers.value("authorization"), "Bearer " + signedIn.client->accessToken().toUtf8());
        QVERIFY(!api_.last()->headers.contains("content-type"));
    }

    // With a session and a plain http address, the call fails with the https text instead of
    // sending the token.
    void theTokenIsNotSentInTheClearToAnotherMachine() {
        testing::BackendRig signedIn;
        const QString saved = core::config().apiUrl;
        core::mutableConfig().apiUrl = QStringLiteral("http://api.example.com");
        QCOMPARE(failureOf(Api::adminStats()), QStringLiteral("Exception: Адрес сервера должен начинаться с https://"));
        core::mutableConfig().apiUrl = saved;
    }
};

QTEST_GUILESS_MAIN(ApiClientTest)
#include "test_api_client.moc"
