#pragma once
#include "fakes/fake_backend.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>

// Plays the server's part after an upload: a queued recording moves through "processing" (transcription, whose
// estimate the processing view shows, then the stages "diarizing" and "summarizing") to "ready" with the bundled
// summary and transcript, one status a step. A new summary runs the summary stage alone.
class Processing : public QObject {
    Q_OBJECT
public:
    Processing(fakes::FakeBackend* backend, int stepMs, QObject* parent = nullptr);
    // Picks up rows that were queued or processing when the stack last stopped.
    void resume();
    // Makes the summary of a processed recording again (after a change of its mode).
    void resummarize(const QString& id);

private:
    void consider(const QString& table, const QString& type, const QJsonObject& record);
    void start(const QString& id);
    // Applies the patches one a step, then finishes.
    void walk(const QString& id, QList<QJsonObject> patches);
    void finish(const QString& id);

    fakes::FakeBackend* backend_;
    int stepMs_;
    QSet<QString> running_;
};
