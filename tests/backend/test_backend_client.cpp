// The backend client against the fake backend over loopback: sign-in flows, the session store, refresh rules,
// the REST forms, storage and the resumable upload protocol of the fake.
#include "backend/backend.h"
#include "core/preferences.h"
#include "fakes/fake_backend.h"
#include "fakes/fault_proxy.h"
#include "support/backend_client.h"
#include "support/coro_test.h"
#include "support/endless_reply.h"

#include <sys/stat.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <qcoro/qcoronetworkreply.h>

using namespace backend;
using H = QPair<QByteArray, QByteArray>;

namespace {

// Drives a backend Client against a fake backend that init starts before each slot, runs the
// client's coroutines to completion with testing::run, and then checks both the client's own state
// and the requests the fake logged. Most slots get their client from makeClient, which turns
// automatic refresh off, so token refreshes happen only when the slot asks for one. Fault proxies
// and an endless reply server sit between client and fake where a slot needs a cut, a stall or an
// oversized answer. gLog and captureLog collect Qt log lines while a slot has the handler
// installed, and MemoryKeychain takes the system keychain's place behind a KeychainSessionStore.
QStringList gLog;
// Appends every message, whatever its type, so a slot can later search all lines for token text;
// it has effect only between qInstallMessageHandler(captureLog) and
// qInstallMessageHandler(nullptr).
void captureLog(QtMsgType, const QMessageLogContext&, const QString& msg) { gLog << msg; }

// Parses a logged request body as JSON; a body that is not a JSON object gives an empty object, so
// value() lookups on it return undefined values rather than failing.
QJsonObject bodyOf(const fakes::LoggedRequest& r) { return QJsonDocument::fromJson(r.body).object(); }

// A secret service in memory, in the system keychain's place; it can refuse every write.
class MemoryKeychain : public Keychain {
public:
    // Entries are keyed by service and key joined with a slash, so "kelvora" and key K are stored
    // under "kelvora/K"; a missing entry yields an empty optional rather than an empty array.
    QCoro::Task<std::optional<QByteArray>> read(QString service, QString key) override {
        const auto it = entries.constFind(service + QLatin1Char('/') + key);
        if (it == entries.cend()) co_return std::nullopt;
        const QByteArray data = *it;
        co_return data;
    }
    // When refuses is set, the write reports failure and stores nothing, which lets a slot check
    // that the store keeps its fallback file.
    QCoro::Task<bool> write(QString service, QString key, QByteArray data) override {
        if (refuses) co_return false;
        entries.insert(service + QLatin1Char('/') + key, data);
        co_return true;
    }
    // Reports true only when an entry was actually removed, so removing twice gives true and then
    // false.
    QCoro::Task<bool> remove(QString service, QString key) override {
        co_return entries.remove(service + QLatin1Char('/') + key) > 0;
    }
    // Shared through a shared_ptr across several Client instances in one slot, so what one start
    // writes is seen by the next.
    QHash<QString, QByteArray> entries;
    bool refuses = false;
};

}  // namespace

// Each private slot is one test case; QtTest calls init before it and cleanup after it, so every
// slot gets its own fake backend and a client it builds itself.
class BackendClientTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir_;
    // Created by testing::startFakeBackend, which also fills dir_; slots read session files
    // through dir_ and the fake's URL, codes, users and logged requests through this member.
    std::unique_ptr<fakes::FakeBackend> fake_;

    // An empty url means the fake's own address; a slot passes a proxy or endless-server URL
    // instead. Initialize runs to completion before the client is returned, so any stored session
    // is already loaded.
    std::unique_ptr<Client> makeClient(QString url = {}) {
        auto c = std::make_unique<Client>(url.isEmpty() ? fake_->url() : url, QStringLiteral("test-anon-key"));
        c->auth().setAutoRefresh(false);
        testing::run(c->auth().initialize());
        return c;
    }
    // Asks for a one-time code, then verifies it with the code the fake recorded for that address;
    // the returned Session is what verifyOtp gave back.
    Session signIn(Client& c, const QString& email = QStringLiteral("ann@example.com")) {
        testing::run(c.auth().signInWithOtp(email));
        return testing::run(c.auth().verifyOtp(email, fake_->lastCode(email)));
    }

private slots:
    // The fake is passed dir_ by reference and leaves it pointing at the directory the session
    // files go to.
    void init() {
        fake_ = testing::startFakeBackend(dir_);
    }
    // The fake goes first so it stops before its directory is removed; resetting an already empty
    // fake_, as one slot leaves it, does nothing.
    void cleanup() {
        fake_.reset();
        dir_.reset();
    }

    void storageKeyIsMadeOfTheFirstHostLabel() {
        QCOMPARE(Client::storageKeyFor(QStringLiteral("https://abcd.example.com")), QStringLiteral("sb-abcd-auth-token"));
        QCOMPARE(Client::storageKeyFor(QStringLiteral("http://127.0.0.1:5432")), QStringLiteral("sb-127-auth-token"));
    }

    // The constructor throws for plain http to a host that is not this machine, while the loopback
    // addresses the fake uses are accepted.
    void plainHttpOffThisMachineIsRefused() {
        QVERIFY_THROWS_EXCEPTION(core::Error, Client(QStringLiteral("http://backend.example.com"), QStringLiteral("k")));
    }

    void oneTimeCodeSignsInWithPkceAndStoresTheSessionPrivately() {
        // Installed before the client exists so that every line it logs through sign-in and
        // refresh is captured.
        qInstallMessageHandler(captureLog);
        gLog.clear();
        auto c = makeClient();
        QSignalSpy events(&c->auth(), &AuthClient::stateChanged);
        // Mixed case is deliberate: the body must carry the address as typed, while the fake keys
        // codes and users by the lower-cased address.
        testing::run(c->auth().signInWithOtp(QStringLiteral("User@Mail.RU")));

        const auto& otp = fake_->requests().last();
        QCOMPARE(otp.path, QStringLiteral("/auth/v1/otp"));
        const auto body = bodyOf(otp);
        QCOMPARE(body.value("email").toString(), QStringLiteral("User@Mail.RU"));
        QCOMPARE(body.value("create_user").toBool(), true);
        QCOMPARE(body.value("code_challenge_method").toString(), QStringLiteral("s256"));
        // The PKCE verifier waits in the preferences between the code request and verification; at
        // least 43 characters is the smallest length the S256 method allows.
        const auto verifier = core::Preferences::instance().string(c->auth().verifierKey());
        QVERIFY(verifier && verifier->size() >= 43);
        // Rebuilds the S256 challenge the way the client must have: SHA-256 of the verifier,
        // base64url without trailing equals signs, then compared byte for byte with what was sent.
        const auto challenge = QCryptographicHash::hash(verifier->toLatin1(), QCryptographicHash::Sha256)
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        QCOMPARE(body.value("code_challenge").toString().toLatin1(), challenge);

        const Session s = testing::run(c->auth().verifyOtp(QStringLiteral("User@Mail.RU"), fake_->lastCode("user@mail.ru")));
        QCOMPARE(s.userId(), fake_->userId("user@mail.ru"));
        QVERIFY(c->auth().currentSession());
        // Exactly one state change, SignedIn, for the whole code flow; the earlier code request
        // emits none.
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().first().value<AuthEvent>(), AuthEvent::SignedIn);
        // Once verification succeeds, the verifier is gone from the preferences, so a second
        // verify cannot reuse it.
        QVERIFY(!core::Preferences::instance().contains(c->auth().verifierKey()));
        const auto verify = bodyOf(fake_->requests().last());
        QCOMPARE(verify.value("type").toString(), QStringLiteral("email"));

        // The session lives in a file only the user can read, never in the preferences.
        const QString file = dir_->filePath(c->auth().storageKey() + ".json");
        QVERIFY(QFile::exists(file));
        // Only the permission bits are compared, so 0600 means read and write for the owner and
        // nothing for group or others.
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
        QFile prefs(core::Preferences::instance().filePath());
        // If the preferences file does not exist yet, the check is skipped rather than failing.
        if (prefs.open(QIODevice::ReadOnly)) QVERIFY(!prefs.readAll().contains(s.accessToken.toUtf8()));

        // A refresh puts a third token into play, so the log is checked for the old access token,
        // the refresh token and the new access token.
        testing::run(c->auth().refreshSession());
        qInstallMessageHandler(nullptr);
        const QString refreshed = c->accessToken();
        for (const auto& line : std::as_const(gLog)) {
            QVERIFY(!line.contains(s.accessToken));
            QVERIFY(!line.contains(s.refreshToken));
            QVERIFY(!line.contains(refreshed));
        }
    }

    // The status and message of the service's refusal pass through unchanged into AuthError, and a
    // failed verification leaves no session behind.
    void refusalsCarryTheServiceText() {
        auto c = makeClient();
        try {
            testing::run(c->auth().signInWithOtp(QStringLiteral("no-at-sign")));
            QFAIL("no refusal");
        } catch (const AuthError& e) {
            QCOMPARE(e.status(), 400);
            QCOMPARE(e.message(), QStringLiteral("Unable to validate email address: invalid format"));
        }
        testing::run(c->auth().signInWithOtp(QStringLiteral("ann@example.com")));
        // A seven-character code with a letter never matches what the fake sent, so verification
        // is refused.
        QVERIFY_THROWS_EXCEPTION(AuthError, testing::run(c->auth().verifyOtp(QStringLiteral("ann@example.com"), "000000x")));
        QVERIFY(!c->auth().currentSession());
    }

    // A wrong password throws before the right one succeeds; the last logged request must be the
    // token endpoint with only grant_type=password in its query.
    void passwordSignIn() {
        fake_->addUser(QStringLiteral("review@example.com"), QStringLiteral("pw1234"));
        auto c = makeClient();
        QVERIFY_THROWS_EXCEPTION(AuthError, testing::run(c->auth().signInWithPassword(QStringLiteral("review@example.com"), "wrong")));
        const auto s = testing::run(c->auth().signInWithPassword(QStringLiteral("review@example.com"), QStringLiteral("pw1234")));
        QCOMPARE(s.email(), QStringLiteral("review@example.com"));
        QCOMPARE(fake_->requests().last().rawQuery, QByteArray("grant_type=password"));
    }

    // Before sign-in the bearer is the anon key itself; after it the bearer is the session's
    // access token, while apikey stays the anon key in both cases.
    void everyRequestCarriesTheKeyAndTheBearer() {
        auto c = makeClient();
        testing::run(c->from(QStringLiteral("recordings")).get());
        auto r = fake_->requests().last();
        QCOMPARE(r.headers.value("apikey"), QByteArray("test-anon-key"));
        QCOMPARE(r.headers.value("authorization"), QByteArray("Bearer test-anon-key"));
        const Session s = signIn(*c);
        testing::run(c->from(QStringLiteral("recordings")).get());
        r = fake_->requests().last();
        QCOMPARE(r.headers.value("apikey"), QByteArray("test-anon-key"));
        QCOMPARE(r.headers.value("authorization"), "Bearer " + s.accessToken.toUtf8());
    }

    // The first client only exists to write a session file and is destroyed at the end of the
    // block.
    void storedSessionIsRestoredWithoutNetwork() {
        {
            auto c = makeClient();
            signIn(*c);
        }
        const QString url = fake_->url();
        // With the fake gone, any request would fail, so a successful initialize shows the session
        // came from disk alone.
        fake_.reset();  // nobody answers any more
        auto c = std::make_unique<Client>(url, QStringLiteral("test-anon-key"));
        c->auth().setAutoRefresh(false);
        QSignalSpy events(&c->auth(), &AuthClient::stateChanged);
        testing::run(c->auth().initialize());
        QVERIFY(c->auth().currentSession());
        // A single InitialSession event means restoring did not also report a sign-in or a
        // refresh.
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().first().value<AuthEvent>(), AuthEvent::InitialSession);
    }

    // Stored while no keychain answered, the session sits in the fallback file; at the first start with a keychain
    // that takes it, it moves in and the file goes. A keychain that refuses leaves the file as it was.
    void aSessionInTheFallbackFileMovesIntoTheKeychainAtStart() {
        // The first client stores through the default file store, which leaves the json file that
        // the keychain stores later pick up.
        QString file;
        QString user;
        {
            auto c = makeClient();
            user = signIn(*c).userId();
            file = dir_->filePath(c->auth().storageKey() + ".json");
        }
        QVERIFY(QFile::exists(file));
        const QString key = Client::storageKeyFor(fake_->url());
        auto keychain = std::make_shared<MemoryKeychain>();
        // Each call builds a fresh client over the same file and the same shared keychain; the
        // returned client lives only until the end of the statement that calls start.
        auto start = [&] {
            ClientOptions o;
            o.store = std::make_unique<KeychainSessionStore>(QStringLiteral("kelvora"), key, file, keychain);
            auto c = std::make_unique<Client>(fake_->url(), QStringLiteral("test-anon-key"), std::move(o));
            c->auth().setAutoRefresh(false);
            testing::run(c->auth().initialize());
            return c;
        };
        // A refusing keychain still yields the session from the file, and the file is left in
        // place because nothing could be moved.
        keychain->refuses = true;
        QCOMPARE(start()->auth().currentSession()->userId(), user);
        QVERIFY(QFile::exists(file));
        QVERIFY(keychain->entries.isEmpty());

        keychain->refuses = false;
        QCOMPARE(start()->auth().currentSession()->userId(), user);
        QVERIFY(!QFile::exists(file));
        // The only entry is the service name, a slash and the storage key, as MemoryKeychain joins
        // them.
        QCOMPARE(keychain->entries.keys(), QStringList{QStringLiteral("kelvora/") + key});
        // The next start finds it in the keychain alone.
        QCOMPARE(start()->auth().currentSession()->userId(), user);
        QVERIFY(!QFile::exists(file));
    }

    void expiredRestoredSessionIsRefreshedInTheBackground() {
        // A negative lifetime makes the tokens issued during sign-in already expired when the next
        // client loads them.
        fake_->setTokenLifetime(-10);
        {
            auto c = makeClient();
            signIn(*c);
        }
        fake_->setTokenLifetime(3600);
        // This client keeps automatic refresh on, unlike makeClient's, so the expired restored
        // session triggers a refresh without being asked.
        auto c = std::make_unique<Client>(fake_->url(), QStringLiteral("test-anon-key"));
        QSignalSpy events(&c->auth(), &AuthClient::stateChanged);
        testing::run(c->auth().initialize());
        QVERIFY(c->auth().currentSession());
        // QTRY_COMPARE keeps the event loop running until the second event arrives or the wait
        // times out; the first event is the restored session itself.
        QTRY_COMPARE(events.size(), 2);
        QCOMPARE(events.at(1).first().value<AuthEvent>(), AuthEvent::TokenRefreshed);
        QCOMPARE(fake_->refreshCount(), 1);
    }

    void concurrentRefreshesShareOneRequest() {
        auto c = makeClient();
        signIn(*c);
        fake_->setDelay(QStringLiteral("/auth/v1/token"), 100);
        // The coroutine lambda takes the client as a parameter instead of capturing it, since
        // parameters are copied into the coroutine frame while captures live in a lambda object
        // that may be gone before the coroutine ends.
        auto both = [](Client* c) -> QCoro::Task<QStringList> {
            // All three calls start before any is awaited, and the 100 ms delay on the token
            // endpoint keeps the first request open while the other two join it.
            auto a = c->auth().refreshSession();
            auto b = c->auth().refreshSession();
            auto third = c->auth().refreshSession();
            const Session sa = co_await a;
            const Session sb = co_await b;
            const Session sc = co_await third;
            co_return QStringList{sa.accessToken, sb.accessToken, sc.accessToken};
        };
        const QStringList tokens = testing::run(both(c.get()));
        // One request at the fake and three equal access tokens show that the three callers shared
        // a single refresh.
        QCOMPARE(fake_->refreshCount(), 1);
        QCOMPARE(tokens.at(0), tokens.at(1));
        QCOMPARE(tokens.at(1), tokens.at(2));
        QVERIFY(c->auth().currentSession());
    }

    void aNetworkFailureKeepsTheSessionARefusalEndsIt() {
        auto c = makeClient();
        signIn(*c);
        QSignalSpy events(&c->auth(), &AuthClient::stateChanged);
        // A 503 counts as a transient failure: the call throws but the session is kept and no
        // state change is emitted.
        fake_->failNext(QStringLiteral("/auth/v1/token"), 1, 503);
        QVERIFY_THROWS_EXCEPTION(AuthError, testing::run(c->auth().refreshSession()));
        QVERIFY(c->auth().currentSession());

        // Revoked refresh tokens make the service refuse the next refresh, which ends the session,
        // emits SignedOut once and deletes the session file.
        fake_->revokeRefreshTokens();
        QVERIFY_THROWS_EXCEPTION(AuthError, testing::run(c->auth().refreshSession()));
        QVERIFY(!c->auth().currentSession());
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().first().value<AuthEvent>(), AuthEvent::SignedOut);
        QVERIFY(!QFile::exists(dir_->filePath(c->auth().storageKey() + ".json")));
    }

    void aCutConnectionIsANetworkErrorAndKeepsTheSession() {
        // The proxy forwards to the fake's port; refusing new connections and dropping open ones
        // makes the refresh fail before it reaches the fake.
        fakes::FaultProxy proxy(QUrl(fake_->url()).port());
        QVERIFY(proxy.listen());
        auto c = makeClient(proxy.url());
        signIn(*c);
        proxy.setRefusing(true);
        proxy.dropAll();
        QVERIFY_THROWS_EXCEPTION(NetworkError, testing::run(c->auth().refreshSession()));
        QVERIFY(c->auth().currentSession());
        proxy.setRefusing(false);
        testing::run(c->auth().refreshSession());
        // The count of one shows the cut attempt never reached the fake, and the later refresh
        // did.
        QCOMPARE(fake_->refreshCount(), 1);
    }

    void aStalledConnectionRunsIntoTheDeadline() {
        fakes::FaultProxy proxy(QUrl(fake_->url()).port());
        QVERIFY(proxy.listen());
        ClientOptions options;
        // With a 300 ms deadline, a stalled proxy that never answers must end in a time-out rather
        // than a hang.
        options.requestDeadline = std::chrono::milliseconds(300);
        Client c(proxy.url(), QStringLiteral("test-anon-key"), std::move(options));
        c.auth().setAutoRefresh(false);
        testing::run(c.auth().initialize());
        proxy.setStalled(true);
        try {
            testing::run(c.from("recordings").get());
            QFAIL("no time-out");
        } catch (const NetworkError& e) {
            QVERIFY(e.timedOut());
        }
        proxy.setStalled(false);
        // Once the proxy flows again the same client works; an anonymous client sees no rows, so
        // the list is empty.
        QCOMPARE(testing::run(c.from("recordings").get()).size(), 0);
    }

    // Rows and session answers each have a cap; a reply past it is refused before it is read whole, like an
    // exchange that was cut: the server may have done what was asked, and the session stays.
    void oversizedRepliesAreRefused_data() {
        // Each row gives which call to make, the reply size in megabytes, and whether the server
        // announces the size up front or streams it in chunks.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("announced");
        QTest::newRow("rows of 100 MB in chunks") << "rows" << qint64(100) << false;
        QTest::newRow("rows of 100 MB, announced") << "rows" << qint64(100) << true;
        QTest::newRow("a session answer of 2 MB") << "session" << qint64(2) << false;
    }
    // The session row passing at 2 MB means the session cap lies below 2 MB, and the rows rows
    // mean the row cap lies below 100 MB.
    void oversizedRepliesAreRefused() {
        QFETCH(QString, kind);
        QFETCH(qint64, size);
        QFETCH(bool, announced);
        testing::EndlessReply server;
        server.size = size * 1024 * 1024;
        server.announced = announced;
        // The reply opens as a JSON array, so it cannot be refused just for not looking like JSON;
        // only its size matters.
        server.opening = "[";
        auto c = makeClient(server.url());
        try {
            if (kind == QLatin1String("rows")) testing::run(c->from("recordings").get());
            else testing::run(c->auth().signInWithPassword(QStringLiteral("ann@example.com"), "secret"));
            QFAIL("the reply was taken");
        } catch (const NetworkError& e) {
            QCOMPARE(e.message(), QStringLiteral("Ответ сервера слишком большой"));
            QVERIFY(!e.timedOut());
        }
        // For the 100 MB rows the server must have sent less than 25 MB when the client gave up,
        // so the size is checked while reading, not after; the 2 MB row skips this check.
        if (size >= 64) QVERIFY2(server.sent < server.size / 4, qPrintable(QString::number(server.sent)));
    }

    // Sign-out sends the still-valid access token to the logout endpoint with scope=local, and
    // afterwards the fake no longer maps that token to a user.
    void signOutEndsTheSessionHereAndThere() {
        auto c = makeClient();
        const Session s = signIn(*c);
        testing::run(c->auth().signOut());
        QVERIFY(!c->auth().currentSession());
        QCOMPARE(fake_->requests().last().path, QStringLiteral("/auth/v1/logout"));
        QCOMPARE(fake_->requests().last().rawQuery, QByteArray("scope=local"));
        QCOMPARE(fake_->requests().last().headers.value("authorization"), "Bearer " + s.accessToken.toUtf8());
        QVERIFY(fake_->userForToken(s.accessToken).isEmpty());
    }

    void restForms() {
        auto c = makeClient();
        signIn(*c);
        const QString uid = c->auth().currentSession()->userId();
        QJsonObject a{{"title", "Первая"}, {"recorded_at", "2025-01-01T10:00:00.000Z"}, {"status", "ready"}};
        // The fake fills in user_id from the bearer and returns the single row because of the
        // object accept header and select=*.
        const QJsonObject row = testing::run(c->from("recordings").insertReturning(a));
        QCOMPARE(row.value("user_id").toString(), uid);
        QVERIFY(!row.value("id").toString().isEmpty());
        const auto& ins = fake_->requests().last();
        QCOMPARE(ins.headers.value("prefer"), QByteArray("return=representation"));
        QCOMPARE(ins.headers.value("accept"), QByteArray("application/vnd.pgrst.object+json"));
        QCOMPARE(ins.rawQuery, QByteArray("select=*"));

        QJsonObject b{{"title", "Вторая & «кавычки»"}, {"recorded_at", "2025-01-02T10:00:00.000Z"}, {"status", "queued"}};
        // Without returning, insert asks for return=minimal, so no row comes back.
        testing::run(c->from("recordings").insert(b));
        QCOMPARE(fake_->requests().last().headers.value("prefer"), QByteArray("return=minimal"));

        // Descending by recorded_at puts the second row, dated a day later, first; the query
        // string keeps filters in the order they were added.
        auto list = testing::run(c->from("recordings").select("*").eq("user_id", uid).order("recorded_at", backend::Order::Descending).get());
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).toObject().value("title").toString(), QStringLiteral("Вторая & «кавычки»"));
        QCOMPARE(fake_->requests().last().rawQuery,
                 ("select=*&user_id=eq." + uid + "&order=recorded_at.desc").toUtf8());

        // The title holds an ampersand and quotes; one match shows the value was encoded so the
        // ampersand did not split the query.
        auto byTitle = testing::run(c->from("recordings").eq("title", QStringLiteral("Вторая & «кавычки»")).get());
        QCOMPARE(byTitle.size(), 1);

        // Explicit nulls are kept by an update; is.null finds them.
        QJsonObject patch{{"folder_id", QJsonValue::Null}, {"deleted_at", "2025-01-03T00:00:00.000Z"}};
        // After this update the first row has deleted_at set, so only the second row has it null.
        testing::run(c->from("recordings").eq("id", row.value("id").toString()).update(patch));
        QVERIFY(fake_->requests().last().body.contains("\"folder_id\":null"));
        auto alive = testing::run(c->from("recordings").isNull("deleted_at").get());
        QCOMPARE(alive.size(), 1);

        // Exactly one row, at most one row.
        QVERIFY_THROWS_EXCEPTION(RestError, testing::run(c->from("recordings").single()));
        const auto one = testing::run(c->from("recordings").eq("id", row.value("id").toString()).single());
        QCOMPARE(one.value("title").toString(), QStringLiteral("Первая"));
        // No match gives an empty optional rather than an error; the query still ends with
        // limit=1.
        const auto none = testing::run(c->from("recordings").eq("id", "nope").maybeSingle());
        QVERIFY(!none);
        QVERIFY(fake_->requests().last().rawQuery.endsWith("limit=1"));

        // Paging by offset and limit, and by range.
        auto page = testing::run(c->from("recordings").order("recorded_at").offset(1).limit(1).get());
        QCOMPARE(page.size(), 1);
        QCOMPARE(page.at(0).toObject().value("status").toString(), QStringLiteral("queued"));
        auto ranged = testing::run(c->from("recordings").order("recorded_at").range(0, 0).get());
        QCOMPARE(ranged.at(0).toObject().value("status").toString(), QStringLiteral("ready"));

        // Upsert by another conflict column; delete.
        QJsonObject prof{{"user_id", uid}, {"level", "B1"}};
        // Two upserts on user_id merge into one profile row whose level is the second value, B2.
        testing::run(c->from("english_profile").onConflict("user_id").upsert(prof));
        prof.insert("level", "B2");
        testing::run(c->from("english_profile").onConflict("user_id").upsert(prof));
        QCOMPARE(fake_->requests().last().headers.value("prefer"), QByteArray("resolution=merge-duplicates,return=minimal"));
        auto profiles = testing::run(c->from("english_profile").get());
        QCOMPARE(profiles.size(), 1);
        QCOMPARE(profiles.at(0).toObject().value("level").toString(), QStringLiteral("B2"));
        // Deleting the first row by id leaves only the second.
        testing::run(c->from("recordings").eq("id", row.value("id").toString()).delete_());
        QCOMPARE(testing::run(c->from("recordings").get()).size(), 1);
    }

    void rowRulesJoinsAndProcedures() {
        // Rows written straight into the fake bypass the client, so the other user's row exists
        // but must stay invisible to the signed-in user.
        const QString other = fake_->addUser("bob@example.com");
        fake_->insertRow("recordings", QJsonObject{{"user_id", other}, {"title", "Чужая"}});
        auto c = makeClient();
        signIn(*c);
        QCOMPARE(testing::run(c->from("recordings").get()).size(), 0);
        const auto mine = testing::run(c->from("recordings").insertReturning(QJsonObject{{"title", "Планёрка"}}));
        // The second recording is marked deleted so the inner join filter can exclude its summary.
        const auto gone = testing::run(c->from("recordings").insertReturning(QJsonObject{{"title", "Удалённая"}, {"deleted_at", "2025-01-01T00:00:00Z"}}));
        for (const auto& r : {mine, gone}) {
            QJsonObject s{{"recording_id", r.value("id")}, {"events", QJsonArray{}}};
            fake_->insertRow("summaries", s);
        }
        // The inner join drops summaries whose recording does not pass the embedded filter, so
        // only the summary of the live recording comes back.
        auto events = testing::run(c->from("summaries")
                                       .select("recording_id,events,recordings!inner(deleted_at,title)")
                                       .isNull("recordings.deleted_at")
                                       .get());
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.at(0).toObject().value("recordings").toObject().value("title").toString(), QStringLiteral("Планёрка"));

        QJsonObject q{{"q", "планёр"}};
        // Procedures are called under /rest/v1/rpc/ with the arguments as a JSON body, and this
        // one returns an array.
        const auto found = testing::run(c->rpc("search_recordings", q));
        QVERIFY(found.isArray());
        QCOMPARE(found.toArray().size(), 1);
        QCOMPARE(fake_->requests().last().path, QStringLiteral("/rest/v1/rpc/search_recordings"));

        // Inserting a row with another user's id is refused with 403 and the service's row-level
        // security text.
        QJsonObject foreign{{"user_id", other}, {"title", "Подлог"}};
        try {
            testing::run(c->from("recordings").insert(foreign));
            QFAIL("inserted a row for someone else");
        } catch (const RestError& e) {
            QCOMPARE(e.status(), 403);
            QVERIFY(e.message().contains("row-level security"));
        }
    }

    void storageUploadAndSignedAddress() {
        auto c = makeClient();
        signIn(*c);
        const QString uid = c->auth().currentSession()->userId();
        const QString key = uid + "/rec1/1.jpg";
        // A plain upload sends a one-hour cache-control; a second plain upload to the same key is
        // refused, and only an upsert replaces the object.
        testing::run(c->storage().upload("photos", key, "jpegbytes", "image/jpeg", false));
        QCOMPARE(fake_->requests().last().headers.value("cache-control"), QByteArray("max-age=3600"));
        QVERIFY_THROWS_EXCEPTION(HttpError, testing::run(c->storage().upload("photos", key, "again", "image/jpeg", false)));
        testing::run(c->storage().upload("photos", key, "newer", "image/jpeg", true));
        QCOMPARE(fake_->requests().last().headers.value("x-upsert"), QByteArray("true"));
        const QUrl url = testing::run(c->storage().createSignedUrl("photos", key));
        QVERIFY(url.toString().startsWith(fake_->url() + "/storage/v1/object/sign/photos/"));
        QNetworkAccessManager nam;
        // Fetched with a bare access manager that adds no key or bearer, so the signed address
        // alone must grant access; readAll still works because deleteLater only deletes once
        // control returns to the event loop.
        auto fetch = [](QNetworkAccessManager* nam, QUrl url) -> QCoro::Task<QByteArray> {
            auto* reply = nam->get(QNetworkRequest(url));
            co_await reply;
            reply->deleteLater();
            co_return reply->readAll();
        };
        QCOMPARE(testing::run(fetch(&nam, url)), QByteArray("newer"));
        QVERIFY_THROWS_EXCEPTION(HttpError, testing::run(c->storage().createSignedUrl("photos", uid + "/missing.jpg")));
    }

    void tusUploadResumesAfterACutChunk() {
        auto c = makeClient();
        const Session s = signIn(*c);
        fakes::FaultProxy proxy(QUrl(fake_->url()).port());
        QVERIFY(proxy.listen());
        QNetworkAccessManager nam;
        const QByteArray payload(200000, 'a');
        // Goes through the low-level send with a 10 second deadline and the small reply limit,
        // routed through the proxy so a chunk can be cut.
        auto call = [](QNetworkAccessManager* nam, QByteArray verb, QUrl url, QList<QPair<QByteArray, QByteArray>> headers,
                       QByteArray body) -> QCoro::Task<Reply> { 
            QNetworkRequest req(url);
            for (const auto& [k, v] : headers) req.setRawHeader(k, v);
            co_return co_await send(nam, verb, req, body, std::chrono::seconds(10), limits::kSmall);
        };
        const QByteArray bearer = "Bearer " + s.accessToken.toUtf8();
        QList<QPair<QByteArray, QByteArray>> common{{"authorization", bearer}, {"apikey", "test-anon-key"}, {"tus-resumable", "1.0.0"}};
        auto create = common;
        const QString object = s.userId() + "/rec.m4a";
        create.append(H{"upload-length", QByteArray::number(payload.size())});
        create.append(H{"x-upsert", "true"});
        // The tus upload-metadata header is comma-separated pairs of a key and its base64 value:
        // bucket, object name, content type and cache control.
        create.append(H{"upload-metadata", "bucketName " + QByteArray("audio").toBase64() + ",objectName " + object.toUtf8().toBase64() +
                                              ",contentType " + QByteArray("audio/mp4").toBase64() + ",cacheControl " + QByteArray("3600").toBase64()});
        const QString endpoint = proxy.url() + "/storage/v1/upload/resumable";
        const Reply created = testing::run(call(&nam, "POST", QUrl(endpoint), create, {}));
        QCOMPARE(created.status, 201);
        // The upload id is the last path segment of the location header, appended to the endpoint
        // for every later request.
        const QString id = QUrl(QString::fromUtf8(created.header("location"))).path().section('/', -1);
        const QUrl address(endpoint + "/" + id);

        auto patch = common;
        patch.append(H{"content-type", "application/offset+octet-stream"});
        patch.append(H{"upload-offset", "0"});
        // After 50000 bytes the proxy drops the connection, so the 200000-byte PATCH gets no
        // answer; reset lets later requests through again.
        proxy.dropAfter(50000);  // the connection dies in the middle of the chunk
        const Reply cut = testing::run(call(&nam, "PATCH", address, patch, payload));
        QVERIFY(!cut.answered());
        proxy.reset();

        const Reply head = testing::run(call(&nam, "HEAD", address, common, {}));
        QVERIFY(head.status == 200 || head.status == 204);
        // HEAD reports how many bytes the fake kept, which is below the full 200000.
        const qint64 offset = head.header("upload-offset").toLongLong();
        QVERIFY(offset < payload.size());

        auto wrong = common;
        wrong.append(H{"content-type", "application/offset+octet-stream"});
        wrong.append(H{"upload-offset", QByteArray::number(offset + 7)});
        // An offset seven bytes past what the fake holds does not match, so the fake answers 409
        // Conflict.
        QCOMPARE(testing::run(call(&nam, "PATCH", address, wrong, payload.mid(offset + 7))).status, 409);

        auto resume = common;
        resume.append(H{"content-type", "application/offset+octet-stream"});
        resume.append(H{"upload-offset", QByteArray::number(offset)});
        // Resuming sends the rest from the reported offset, for example 160000 bytes if HEAD said
        // 40000; the answer is 204 with the offset at 200000.
        const Reply done = testing::run(call(&nam, "PATCH", address, resume, payload.mid(offset)));
        QCOMPARE(done.status, 204);
        QCOMPARE(done.header("upload-offset").toLongLong(), qint64(payload.size()));
        QCOMPARE(fake_->object("audio", object).value_or(QByteArray()), payload);
    }
};

// Runs the slots under a non-GUI application object, which still gives the event loop the network
// code and coroutines need.
QTEST_GUILESS_MAIN(BackendClientTest)
#include "test_backend_client.moc"
