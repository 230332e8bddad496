#pragma once
#include "fakes/fake_backend.h"

#include <QObject>
#include <QSet>

// Plays the server's part after an upload: a queued recording moves through "processing" (stages "diarizing"
// and "summarizing") to "ready" with the bundled summary and transcript.
class Processing : public QObject {
    Q_OBJECT
public:
    Processing(fakes::FakeBackend* backend, int stepMs, QObject* parent = nullptr);
    // Picks up rows that were queued or processing when the stack last stopped.
    void resume();

private:
    void consider(const QString& table, const QString& type, const QJsonObject& record);
    void start(const QString& id);
    void finish(const QString& id);

    fakes::FakeBackend* backend_;
    int stepMs_;
    QSet<QString> running_;
};
