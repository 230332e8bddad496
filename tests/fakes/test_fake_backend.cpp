// The fake backend and the fake API server as the hosted service behaves, for a client that only speaks their
// wire protocols: the profile a new account gets, the row rules on what only the service writes, the live feed in
// both serializers, and the API server's own writes to the backend.
#include "backend/client.h"
#include "backend/errors.h"
#include "fakes/fake_server.h"
#include "support/backend_client.h"
#include "support/coro_test.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QtTest>

namespace {

// 0 when the request succeeded, else the status it was refused with.
int statusOf(QCoro::Task<> task) {
    // testing::run drives the task to completion; only backend::HttpError is turned into its
    // status (403 for a refused write), so any other exception still fails the test, and a task
    // that finishes yields 0.
    try {
        testing::run(std::move(task));
    } catch (const backend::HttpError& e) {
        return e.status();
    }
    return 0;
}

}  // namespace

// init gives every test slot its own preferences folder, server, client and signed-in account, and
// cleanup drops them, so rows of a data-driven test never see each other's writes.
class FakeBackendTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> prefs_;
    // Reset after client_ in cleanup, so the client built on this server's url and key goes first.
    std::unique_ptr<fakes::FakeServer> server_;
    std::unique_ptr<backend::Client> client_;
    // Id of the account signed in during init; tests use it as the owner of rows they seed.
    QString uid_;

    fakes::FakeBackend& backend() { return server_->backend(); }
    // A POST to the API server as the signed-in user; the reply's status and body.
    QPair<int, QJsonObject> api(const QString& path, const QJsonObject& body) {
        // A reply body that is not a JSON object parses to an empty object, so callers that only
        // need the status still get one.
        const auto reply = testing::run(client_->request("POST", QUrl(server_->apiUrl() + path), body, {}));
        return {reply.status, QJsonDocument::fromJson(reply.body).object()};
    }

private slots:
    void init() {
        // The preferences singleton is pointed at a fresh temporary folder before any client
        // exists, so each test starts from a folder of its own.
        prefs_ = std::make_unique<QTemporaryDir>();
        core::Preferences::instance().useFolder(prefs_->path());
        server_ = std::make_unique<fakes::FakeServer>();
        QVERIFY(server_->listen());
        client_ = testing::makeClient(server_->url(), backend().anonKey());
        // The callback supplies the code the backend last issued for that address; an empty id
        // means sign-in failed and the test stops here.
        uid_ = testing::signInWithCode(*client_, "new@example.com", [&] { return backend().lastCode("new@example.com"); });
        QVERIFY(!uid_.isEmpty());
    }
    void cleanup() {
        // Teardown runs in the reverse order of creation.
        client_.reset();
        server_.reset();
        prefs_.reset();
    }

    // Signing up by code makes the account's profile, as the service does: not onboarded, not admin, empty.
    void aNewAccountHasItsProfile() {
        // Read through the client rather than backend(), so the profile must also be readable by
        // its own user for the count to be 1.
        const auto rows = testing::run(client_->from("profiles").eq("id", uid_).get());
        QCOMPARE(rows.size(), 1);
        const QJsonObject p = rows.at(0).toObject();
        QCOMPARE(p.value("onboarded"), QJsonValue(false));
        QCOMPARE(p.value("is_admin"), QJsonValue(false));
        // QJsonObject::value of a missing key is undefined, which isNull rejects, so each of these
        // fields must be present and hold a JSON null.
        for (const char* empty : {"display_name", "name_aliases", "roles", "grade", "default_mode"})
            QVERIFY2(p.value(QLatin1String(empty)).isNull(), empty);
        // Signing in again makes no second one.
        testing::signInWithCode(*client_, "NEW@example.com", [&] { return backend().lastCode("new@example.com"); });
        // The code is looked up under the lowercase address; one profile here means signing in
        // with the differently cased address made no second profile.
        QCOMPARE(backend().rows("profiles").size(), 1);

        // A state saved before profiles were made at sign-up: its accounts get theirs when it is loaded.
        QJsonObject state = backend().saveState();
        // QJsonObject::value returns a copy, so the tables object is edited and put back into
        // state; removing from the copy alone would change nothing.
        QJsonObject tables = state.value("tables").toObject();
        tables.remove("profiles");
        state.insert("tables", tables);
        // A separate backend, not the server's, loads the state, so the profile can only come from
        // loading itself.
        fakes::FakeBackend restarted;
        restarted.loadState(state);
        // value_or gives an empty object when there is no row; its onboarded is undefined and
        // fails the comparison with false.
        QCOMPARE(restarted.row("profiles", uid_).value_or(QJsonObject()).value("onboarded"), QJsonValue(false));
    }

    // What a user may write of their own rows, as the service's policies allow it.
    void rowRules_data() {
        // Each row names the table, the write method, the values sent and the expected status,
        // where 0 means the write was accepted.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QJsonObject>("values");
        QTest::addColumn<int>("status");
        QTest::newRow("the profile's name") << "profiles" << "PATCH" << QJsonObject{{"display_name", "Аня"}} << 0;
        QTest::newRow("onboarding's flag") << "profiles" << "PATCH" << QJsonObject{{"onboarded", true}} << 0;
        QTest::newRow("the admin right") << "profiles" << "PATCH" << QJsonObject{{"is_admin", true}} << 403;
        // A forbidden column refuses the whole write even when set to false beside an allowed
        // field, and the allowed name is not written either.
        QTest::newRow("the admin right beside a name") << "profiles" << "PATCH"
                                                       << QJsonObject{{"display_name", "Аня"}, {"is_admin", false}} << 403;
        QTest::newRow("the profile handed to another id") << "profiles" << "PATCH" << QJsonObject{{"id", "someone-else"}} << 403;
        // Users may not insert profiles at all; a profile only exists from sign-up.
        QTest::newRow("a second profile, made by the user") << "profiles" << "POST"
                                                            << QJsonObject{{"id", "x"}, {"onboarded", true}} << 403;
        QTest::newRow("a recording handed to another user") << "recordings" << "PATCH"
                                                            << QJsonObject{{"user_id", "someone-else"}} << 403;
        QTest::newRow("a recording's title") << "recordings" << "PATCH" << QJsonObject{{"title", "Урок"}} << 0;
        QTest::newRow("a reply's read time") << "support_messages" << "PATCH" << QJsonObject{{"read_at", "2025-01-01T00:00:00Z"}} << 0;
        QTest::newRow("a reply turned into the user's own") << "support_messages" << "PATCH" << QJsonObject{{"direction", "in"}} << 403;
        QTest::newRow("a reply's text") << "support_messages" << "PATCH" << QJsonObject{{"text", "другое"}} << 403;
        // Even a message shaped like an outgoing one is refused when the user inserts it.
        QTest::newRow("a message written straight into the table") << "support_messages" << "POST"
                                                                   << QJsonObject{{"direction", "out"}, {"text", "я из команды"}} << 403;
    }
    void rowRules() {
        QFETCH(QString, table);
        QFETCH(QString, method);
        QFETCH(QJsonObject, values);
        QFETCH(int, status);
        // Both rows are written straight into the backend rather than through the client: a
        // recording and an outgoing reply, each owned by uid_.
        const QString recording = backend().insertRow("recordings", {{"user_id", uid_}, {"title", "Встреча"}}).value("id").toString();
        const QString reply = backend().insertRow("support_messages", {{"user_id", uid_}, {"direction", "out"}, {"text", "Здравствуйте"}})
                                  .value("id")
                                  .toString();
        // The target is the user's own profile, the seeded recording or the seeded reply, chosen
        // by the row's table.
        const QString id = table == "profiles" ? uid_ : table == "recordings" ? recording : reply;
        QVERIFY(backend().row(table, id));
        // Snapshot taken before the write, so a refused write can be compared field by field
        // afterwards.
        const QJsonObject before = *backend().row(table, id);
        // POST inserts values as a new row; any other method updates the target row by id.
        const int got = method == "POST" ? statusOf(client_->from(table).insert(values))
                                         : statusOf(client_->from(table).eq("id", id).update(values));
        QCOMPARE(got, status);
        const auto after = backend().row(table, id);
        QVERIFY(after);
        // A refused write must leave the row as it was and the table at one row, which also proves
        // a refused POST added nothing; an accepted write must show every sent value on the row.
        if (status != 0) {
            QCOMPARE(*after, before);
            QCOMPARE(backend().rows(table).size(), 1);
        } else {
            for (auto it = values.begin(); it != values.end(); ++it) QCOMPARE(after->value(it.key()), it.value());
        }
    }

    // A recording's segments are read page by page in idx order; each page looks at its own rows once the table
    // has not changed since the last read, however many segments the table holds, and a change is seen at once.
    void segmentPagesCostTheirOwnRows() {
        // Two recordings of the user and one of another user; the third one's segments must stay
        // hidden.
        const QString mine = backend().insertRow("recordings", {{"user_id", uid_}}).value("id").toString();
        const QString other = backend().insertRow("recordings", {{"user_id", uid_}}).value("id").toString();
        const QString theirs = backend().insertRow("recordings", {{"user_id", "someone-else"}}).value("id").toString();
        constexpr int kMine = 1000, kPage = 100;
        // Stored out of order and interleaved with other recordings' segments.
        for (int i = kMine - 1; i >= 0; --i) {
            backend().insertRow("segments", {{"recording_id", mine}, {"idx", i}, {"text", QString::number(i)}});
            backend().insertRow("segments", {{"recording_id", other}, {"idx", i}});
            backend().insertRow("segments", {{"recording_id", theirs}, {"idx", i}});
        }
        // One GET of at most kPage segments of rec, ascending by idx, skipping offset rows.
        const auto page = [&](const QString& rec, int offset) {
            return testing::run(client_->from("segments").eq("recording_id", rec).order("idx", backend::Order::Ascending).limit(kPage).offset(offset).get());
        };
        // This first read follows the last insert, so every read measured below follows a read of
        // an unchanged table.
        QCOMPARE(page(mine, 0).size(), kPage);
        int next = 0;
        // Offsets 0, 100, …, 1000 make eleven reads; the last returns no rows yet must still
        // examine at most 100.
        for (int offset = 0; offset <= kMine; offset += kPage) {
            const qint64 before = backend().rowsExamined();
            const QJsonArray rows = page(mine, offset);
            // rowsExamined is a running counter, so the difference is this one read's cost; with
            // 3000 segment rows stored, a scan of the whole table would far exceed 100.
            QVERIFY2(backend().rowsExamined() - before <= kPage, qPrintable(QString::number(offset)));
            for (const auto& r : rows) {
                // next carries across pages, so pages must join with no gap or overlap; after ten
                // full pages it reaches 1000.
                QCOMPARE(r.toObject().value("idx").toInt(), next);
                QCOMPARE(r.toObject().value("text").toString(), QString::number(next));
                ++next;
            }
        }
        QCOMPARE(next, kMine);
        // Those 1000 segments belong to another user's recording, so the client sees none of them.
        QCOMPARE(page(theirs, 0).size(), 0);

        // The insert comes right after the paged reads, so the page at offset 1000 must show the
        // new segment at once rather than an earlier result.
        backend().insertRow("segments", {{"recording_id", mine}, {"idx", kMine}});
        QCOMPARE(page(mine, kMine).size(), 1);
        // Handing the recording to another user hides its segments, so visibility follows the
        // parent recording's current owner.
        backend().updateRow("recordings", mine, {{"user_id", "someone-else"}});
        QCOMPARE(page(mine, 0).size(), 0);
    }

    // The hosted service's own client speaks the serializer 2.0.0 (frames as arrays); the older one (objects)
    // still works, and one it does not know is turned away.
    void theLiveFeedSpeaksBothSerializers_data() {
        // The serializer version goes to the server as the vsn parameter of the socket url.
        QTest::addColumn<QString>("vsn");
        QTest::newRow("2.0.0: arrays") << "2.0.0";
        QTest::newRow("1.0.0: objects") << "1.0.0";
    }
    void theLiveFeedSpeaksBothSerializers() {
        QFETCH(QString, vsn);
        // arrays decides both how frames are sent and how received frames are read.
        const bool arrays = vsn == "2.0.0";
        QWebSocket ws;
        QList<QJsonObject> got;  // every frame read back as {join_ref, ref, topic, event, payload}
        // Every text frame as it arrived, whether or not it had this socket's shape.
        QStringList raw;
        connect(&ws, &QWebSocket::textMessageReceived, this, [&](const QString& text) {
            raw << text;
            const auto doc = QJsonDocument::fromJson(text.toUtf8());
            // A frame is kept in got only if it has this socket's serializer shape; one of the
            // other shape lands in raw alone, which the size check near the end catches.
            if (arrays && doc.isArray() && doc.array().size() == 5) {
                const QJsonArray a = doc.array();
                got << QJsonObject{{"join_ref", a[0]}, {"ref", a[1]}, {"topic", a[2]}, {"event", a[3]}, {"payload", a[4]}};
            } else if (!arrays && doc.isObject()) {
                got << doc.object();
            }
        });
        // Builds one frame as a five-element array in the order join_ref, ref, topic, event,
        // payload, or as an object with those keys.
        const auto send = [&](const QJsonValue& joinRef, const QString& ref, const QString& topic, const QString& event,
                              const QJsonObject& payload) {
            const QJsonDocument doc = arrays ? QJsonDocument(QJsonArray{joinRef, ref, topic, event, payload})
                                             : QJsonDocument(QJsonObject{{"join_ref", joinRef}, {"ref", ref}, {"topic", topic},
                                                                         {"event", event}, {"payload", payload}});
            ws.sendTextMessage(QString::fromUtf8(doc.toJson(QJsonDocument::Compact)));
        };
        // The server's http url becomes a ws one, with the anon key and the chosen vsn in the
        // query.
        QUrl url(server_->url().replace("http:", "ws:") + "/realtime/v1/websocket?apikey=" + backend().anonKey() + "&vsn=" + vsn);
        ws.open(url);
        // QTRY_COMPARE keeps the event loop running while it polls, up to its default timeout.
        QTRY_COMPARE(ws.state(), QAbstractSocket::ConnectedState);

        const QString topic = "realtime:tasks-1";
        const QJsonObject changes{{"event", "*"}, {"schema", "public"}, {"table", "tasks"}, {"filter", "user_id=eq." + uid_}};
        // Joins with join_ref and ref "1", subscribing to every change on the user's tasks rows
        // and carrying the session's access token.
        send("1", "1", topic, "phx_join",
             {{"config", QJsonObject{{"postgres_changes", QJsonArray{changes}}}},
              {"access_token", client_->auth().currentSession()->accessToken}});
        // Exactly two frames: the join's reply, then a system message.
        QTRY_COMPARE(got.size(), 2);
        QCOMPARE(got[0].value("event").toString(), QStringLiteral("phx_reply"));
        QCOMPARE(got[0].value("ref").toString(), QStringLiteral("1"));
        QCOMPARE(got[0].value("join_ref").toString(), QStringLiteral("1"));
        QCOMPARE(got[0].value("payload").toObject().value("status").toString(), QStringLiteral("ok"));
        QCOMPARE(got[1].value("event").toString(), QStringLiteral("system"));

        // The row is written straight into the backend; the feed must still push it to the
        // subscribed socket.
        backend().insertRow("tasks", {{"user_id", uid_}, {"text", "Позвонить"}});
        QTRY_COMPARE(got.size(), 3);
        QCOMPARE(got[2].value("topic").toString(), topic);
        QCOMPARE(got[2].value("event").toString(), QStringLiteral("postgres_changes"));
        // The change carries the join_ref of the join that subscribed it.
        QCOMPARE(got[2].value("join_ref").toString(), QStringLiteral("1"));
        QCOMPARE(got[2].value("payload").toObject().value("data").toObject().value("record").toObject().value("text").toString(),
                 QStringLiteral("Позвонить"));

        // A heartbeat has no join_ref, so null is sent; its reply is matched by ref "2".
        send(QJsonValue(), "2", "phoenix", "heartbeat", {});
        QTRY_COMPARE(got.size(), 4);
        QCOMPARE(got[3].value("event").toString(), QStringLiteral("phx_reply"));
        QCOMPARE(got[3].value("ref").toString(), QStringLiteral("2"));
        // raw counts every frame and got only well-shaped ones, so equal sizes mean no frame came
        // in the other serializer.
        QCOMPARE(int(raw.size()), int(got.size()));  // every frame in the socket's own serializer

        QWebSocket other;
        // The same url with an unknown vsn; the server must close this socket instead of serving
        // it.
        other.open(QUrl(url.toString().replace("vsn=" + vsn, "vsn=3.0.0")));
        QTRY_COMPARE(other.state(), QAbstractSocket::UnconnectedState);
        // The close code tells a refusal by the server from a socket that merely failed to
        // connect.
        QCOMPARE(other.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    }

    // The API server writes what it is asked to keep: a support message becomes the caller's row (and reaches
    // the live feed like any row), a new summary stores the recording's new mode.
    void theApiServerWritesToTheBackend() {
        // The spy is attached before the request so a change emitted during the write is recorded.
        QSignalSpy changed(&backend(), &fakes::FakeBackend::changed);
        auto [status, body] = api("/support", {{"text", "Не грузится запись"}, {"app_version", "1.0.10"}, {"device", "Linux"}});
        QCOMPARE(status, 200);
        const auto messages = testing::run(client_->from("support_messages").eq("user_id", uid_).get());
        QCOMPARE(messages.size(), 1);
        const QJsonObject m = messages.at(0).toObject();
        // The reply's id is the id of the row the API server wrote.
        QCOMPARE(m.value("id"), body.value("id"));
        QCOMPARE(m.value("direction").toString(), QStringLiteral("in"));
        QCOMPARE(m.value("text").toString(), QStringLiteral("Не грузится запись"));
        QVERIFY(m.value("read_at").isNull());
        QVERIFY(!changed.isEmpty());
        // A text of spaces only is refused with 422 and adds no row, so the table still holds one
        // message.
        QCOMPARE(api("/support", {{"text", "   "}}).first, 422);
        QCOMPARE(backend().rows("support_messages").size(), 1);

        // Each emission carries the recording id as its first argument.
        QSignalSpy asked(&server_->api(), &fakes::FakeApi::resummarizeRequested);
        const QString mine = backend().insertRow("recordings", {{"user_id", uid_}, {"mode", "meeting"}, {"status", "ready"}}).value("id").toString();
        // The mode is written to the row and exactly one resummary is requested for it.
        QCOMPARE(api("/resummarize", {{"recording_id", mine}, {"mode", "lecture"}}).first, 200);
        QCOMPARE(backend().row("recordings", mine)->value("mode").toString(), QStringLiteral("lecture"));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0).at(0).toString(), mine);

        // addUser makes a second account, so this recording exists but is not the caller's.
        const QString theirs = backend().insertRow("recordings", {{"user_id", backend().addUser("b@example.com")}, {"mode", "meeting"}})
                                   .value("id")
                                   .toString();
        // Another user's recording and an unknown id both answer 404, leave the row's mode alone
        // and request nothing.
        QCOMPARE(api("/resummarize", {{"recording_id", theirs}, {"mode", "lecture"}}).first, 404);
        QCOMPARE(api("/resummarize", {{"recording_id", "no-such-id"}, {"mode", "lecture"}}).first, 404);
        QCOMPARE(backend().row("recordings", theirs)->value("mode").toString(), QStringLiteral("meeting"));
        QCOMPARE(asked.size(), 1);
    }
};

// The moc include below is needed because a Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(FakeBackendTest)
#include "test_fake_backend.moc"
