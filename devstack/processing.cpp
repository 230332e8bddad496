/*
 * Drives fake recordings through their processing states on timers. Client writes reach consider
 * through the backend's hook. start or resummarize enters the id in running_ and hands walk a list
 * of patches; walk applies one per step, re-arming a single-shot timer each time. An empty list
 * leads to finish, which writes the bundled summary and transcript and marks the row ready.
 * running_ keeps at most one walk per recording.
 */
#include "processing.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>
#include <QTimer>

Processing::Processing(fakes::FakeBackend* backend, int stepMs, QObject* parent)
    : QObject(parent), backend_(backend), stepMs_(stepMs) {
    backend_->onClientChange = [this](const QString& table, const QString& type, const QJsonObject& record) {
        consider(table, type, record);
    };
}

void Processing::resume() {
    for (const auto& v : backend_->rows(QStringLiteral("recordings"))) {
        const auto row = v.toObject();
        const QString status = row.value(QStringLiteral("status")).toString();
        // Rows found in "processing" restart from the first step, not from their stored stage.
        if (status == QLatin1String("queued") || status == QLatin1String("processing"))
            start(row.value(QStringLiteral("id")).toString());
    }
}

void Processing::consider(const QString& table, const QString& type, const QJsonObject& record) {
    // Inserts and updates both count, so an update that sets a recording's status back to queued
    // starts a walk again.
    if (table != QLatin1String("recordings") || type == QLatin1String("DELETE")) return;
    if (record.value(QStringLiteral("status")).toString() == QLatin1String("queued"))
        start(record.value(QStringLiteral("id")).toString());
}

void Processing::start(const QString& id) {
    // An empty id, or one already walking, is ignored, so a second queued event during a walk
    // starts no parallel one.
    if (id.isEmpty() || running_.contains(id)) return;
    running_.insert(id);
    QTextStream(stdout) << "processing " << id << Qt::endl;
    const auto processing = [](const QJsonValue& stage) {
        return QJsonObject{{QStringLiteral("status"), QStringLiteral("processing")}, {QStringLiteral("stage"), stage}};
    };
    // Three patches: processing with no stage, then diarizing, then summarizing. With a 3000 ms
    // step there are four timer fires, the last finding the list empty, so the row is ready about
    // 12 s after start.
    walk(id, {processing(QJsonValue()), processing(QStringLiteral("diarizing")), processing(QStringLiteral("summarizing"))});
}

void Processing::resummarize(const QString& id) {
    if (id.isEmpty() || running_.contains(id)) return;
    running_.insert(id);
    QTextStream(stdout) << "summarizing " << id << " again" << Qt::endl;
    // The transcript stays: only the summary is written anew.
    walk(id, {QJsonObject{{QStringLiteral("status"), QStringLiteral("processing")},
                          {QStringLiteral("stage"), QStringLiteral("summarizing")}}});
}

void Processing::walk(const QString& id, QList<QJsonObject> patches) {
    QTimer::singleShot(stepMs_, this, [this, id, patches = std::move(patches)]() mutable {
        if (patches.isEmpty()) return finish(id);
        // A recording deleted on the way is dropped.
        if (!backend_->updateRow(QStringLiteral("recordings"), id, patches.takeFirst())) {
            // Dropping the id from running_ lets the same id start again later.
            running_.remove(id);
            return;
        }
        walk(id, std::move(patches));
    });
}

void Processing::finish(const QString& id) {
    running_.remove(id);
    const auto row = backend_->row(QStringLiteral("recordings"), id);
    if (!row) return;
    QFile f(QStringLiteral(":/devstack/fixtures/result.json"));
    if (!f.open(QIODevice::ReadOnly))
        QTextStream(stderr) << "kelvora-devstack: no bundled result (" << f.errorString() << "); " << id << " is ready without one" << Qt::endl;
    // An unopened file reads as empty, so the summary then holds only recording_id and no segments
    // are added.
    const QJsonObject fixture = QJsonDocument::fromJson(f.readAll()).object();

    // A new summary replaces the old one, as a fresh processing run does.
    for (const auto& v : backend_->rows(QStringLiteral("summaries")))
        if (v.toObject().value(QStringLiteral("recording_id")).toString() == id)
            backend_->deleteRow(QStringLiteral("summaries"), v.toObject().value(QStringLiteral("id")).toString());
    QJsonObject summary = fixture.value(QStringLiteral("summary")).toObject();
    summary.insert(QStringLiteral("recording_id"), id);
    backend_->insertRow(QStringLiteral("summaries"), summary);

    qint64 nextId = 1;
    bool hasSegments = false;
    for (const auto& v : backend_->rows(QStringLiteral("segments"))) {
        // New segment ids continue after the highest id across all recordings, e.g. existing ids 4
        // and 9 make 10 the first new one; with no rows it starts at 1.
        nextId = std::max(nextId, qint64(v.toObject().value(QStringLiteral("id")).toDouble()) + 1);
        if (v.toObject().value(QStringLiteral("recording_id")).toString() == id) hasSegments = true;
    }
    // Existing segments of this recording are kept, so a resummarize leaves the transcript as it
    // was.
    if (!hasSegments) {
        int idx = 0;
        for (const auto& v : fixture.value(QStringLiteral("segments")).toArray()) {
            QJsonObject seg = v.toObject();
            seg.insert(QStringLiteral("id"), nextId++);
            seg.insert(QStringLiteral("idx"), idx++);
            seg.insert(QStringLiteral("recording_id"), id);
            backend_->insertRow(QStringLiteral("segments"), seg);
        }
    }
    QJsonObject patch{{QStringLiteral("status"), QStringLiteral("ready")},
                      {QStringLiteral("stage"), QJsonValue()},
                      {QStringLiteral("error"), QJsonValue()},
                      {QStringLiteral("processed_at"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)}};
    // Title and duration come from the fixture only when the row lacks them, so values the client
    // set survive.
    const QString title = row->value(QStringLiteral("title")).toString();
    if (title.isEmpty()) patch.insert(QStringLiteral("title"), fixture.value(QStringLiteral("title")));
    if (row->value(QStringLiteral("duration_sec")).isNull() || row->value(QStringLiteral("duration_sec")).isUndefined())
        patch.insert(QStringLiteral("duration_sec"), fixture.value(QStringLiteral("duration_sec")));
    backend_->updateRow(QStringLiteral("recordings"), id, patch);
    QTextStream(stdout) << "ready " << id << Qt::endl;
}
