// One live change to a 5,000-row list of recordings, from the backend's event until the repository publishes the
// new list (`Repo::recordings`), against the fake backend on loopback in this process. Beside it, as the naive
// floor, QJsonDocument::fromJson of the same 5,000 rows. Rounds alternate the two; medians are printed.
#include "app/data/repo/repo.h"
#include "backend/client.h"
#include "backend/session.h"
#include "core/preferences.h"
#include "fakes/fake_backend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kRows = 5000;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

template <typename T>
T await(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

void fail(const char* what) {
    std::fprintf(stderr, "bench_live: %s\n", what);
    std::exit(1);
}

// Runs the event loop until done() holds; false after 30 s.
template <typename Pred>
bool spinUntil(Pred done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 30000) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

// A row as the service stores a processed recording.
QJsonObject recordingRow(const QString& uid, int i) {
    const QDateTime at = QDateTime(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC).addSecs(qint64(i) * 3917);
    return QJsonObject{
        {"user_id", uid},
        {"title", QStringLiteral("Запись %1: лекция по истории").arg(i)},
        {"mode", i % 3 ? "lecture" : "meeting"},
        {"source", "desktop"},
        {"status", "ready"},
        {"stage", QJsonValue::Null},
        {"error", QJsonValue::Null},
        {"local_audio", QStringLiteral("/home/u/.local/share/kelvora/recordings/rec_%1.m4a").arg(i)},
        {"duration_sec", 600 + i % 3000},
        {"speaker_names", QJsonObject{{"1", "Иван"}, {"2", "Мария"}}},
        {"folder_id", QJsonValue::Null},
        {"suggested_folder_id", QJsonValue::Null},
        {"favorite", i % 7 == 0},
        {"tz_offset_min", 180},
        {"recorded_at", at.toString(Qt::ISODateWithMs)},
        {"created_at", at.toString(Qt::ISODateWithMs)},
        {"processed_at", at.addSecs(300).toString(Qt::ISODateWithMs)},
        {"deleted_at", QJsonValue::Null},
        {"marks", QJsonArray{QJsonObject{{"type", "important"}, {"t", 42}}}},
    };
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 31;

    QTemporaryDir prefs;
    core::Preferences::instance().useFolder(prefs.path());
    fakes::FakeBackend fake(QStringLiteral("bench-anon-key"));
    if (!fake.listen()) fail("the fake backend does not listen");
    backend::ClientOptions options;
    options.store = std::make_unique<backend::MemorySessionStore>();
    backend::Client client(fake.url(), QStringLiteral("bench-anon-key"), std::move(options));
    await(client.auth().initialize());
    const QString email = QStringLiteral("bench@example.com");
    await(client.auth().signInWithOtp(email));
    await(client.auth().verifyOtp(email, fake.lastCode(email)));
    app::Repo::setClient(&client);
    const QString uid = app::Repo::uid();

    QStringList ids;
    for (int i = 0; i < kRows; ++i)
        ids << fake.insertRow(QStringLiteral("recordings"), recordingRow(uid, i)).value("id").toString();
    const QByteArray json = QJsonDocument(fake.rows(QStringLiteral("recordings"))).toJson(QJsonDocument::Compact);

    QObject context;
    int lists = 0;
    QList<app::Recording> last;
    app::Repo::recordings(&context, [&](const QList<app::Recording>& l) {
        ++lists;
        last = l;
    });
    if (!spinUntil([&] { return lists == 1; })) fail("no first list");
    if (last.size() != kRows) fail("the first list is not complete");

    std::vector<double> ours, peer;
    int parsed = 0;
    for (int r = -3; r < rounds; ++r) {  // three rounds to warm up, not counted
        // A change of one row somewhere in the list, as when a recording's status moves on.
        const int k = int((qint64(r + 3) * 2654435761u) % kRows);
        const QString title = QStringLiteral("Изменено %1").arg(r);
        const int before = lists;
        // The fake finds the row and sends the event before it returns: the clock starts as the event leaves.
        fake.updateRow(QStringLiteral("recordings"), ids.at(k), QJsonObject{{"title", title}, {"status", "ready"}});
        QElapsedTimer t;
        t.start();
        if (!spinUntil([&] { return lists > before; })) fail("the change was not published");
        const double ms = double(t.nsecsElapsed()) / 1e6;
        const auto hit =
            std::find_if(last.cbegin(), last.cend(), [&](const app::Recording& x) { return x.id == ids.at(k); });
        if (hit == last.cend() || hit->title != title || last.size() != kRows) fail("the published list is wrong");

        t.restart();
        const QJsonDocument doc = QJsonDocument::fromJson(json);
        const double peerMs = double(t.nsecsElapsed()) / 1e6;
        parsed += int(doc.array().size());
        if (r >= 0) {
            ours.push_back(ms);
            peer.push_back(peerMs);
        }
    }
    if (parsed != (rounds + 3) * kRows) fail("the peer did not read every row");

    // What a full re-read of the list costs now, for comparison with reading only the changed row.
    const QJsonArray rows = fake.rows(QStringLiteral("recordings"));
    std::vector<double> reads;
    for (int r = 0; r < 5; ++r) {
        QElapsedTimer t;
        t.start();
        int n = 0;
        for (const auto& v : rows) n += app::Recording::fromMap(v.toObject()).id.isEmpty() ? 0 : 1;
        reads.push_back(double(t.nsecsElapsed()) / 1e6);
        if (n != kRows) fail("a row was not read");
    }

    // Pairwise: each round's ours ÷ the peer's of the same round, then the median.
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.size(); ++i)
        if (peer[i] > 0) ratios.push_back(ours[i] / peer[i]);
    const double a = median(ours), b = median(peer);
    std::printf("live event on a %d-row list, until the repository publishes it (median of %d rounds)\n", kRows,
                rounds);
    std::printf("project: change -> Repo::recordings list   %8.3f ms   (goal: at most 10 ms)\n", a);
    std::printf("peer:    QJsonDocument::fromJson, %d rows %8.3f ms\n", kRows, b);
    std::printf("ratio:   %.3f (median of the rounds' ratios)\n", ratios.empty() ? 0.0 : median(ratios));
    std::printf("for comparison, a full re-read: Recording::fromMap of all %d rows %.1f ms\n", kRows, median(reads));

    app::Repo::setClient(nullptr);
    return 0;
}
