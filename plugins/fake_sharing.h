#pragma once
// The sharing plugin for tests and the screenshot tool: keeps what it was handed and answers with the outcome
// (or the failure) the test sets.
#include "core/error.h"
#include "plugins/sharing.h"

#include <QFile>
#include <QList>
#include <optional>

namespace plugins {

class FakeSharing : public Sharing {
public:
    struct Text {
        QString text;
        QString subject;
    };
    struct File {
        QString path;
        QString mime;
        QString subject;
        // The file's bytes as they were when it was handed over (empty when it could not be read).
        QByteArray bytes;
    };

    QCoro::Task<Outcome> shareText(QString text, QString subject) override {
        if (failure) throw core::Error(*failure);
        texts.append({std::move(text), std::move(subject)});
        co_return textOutcome;
    }
    QCoro::Task<Outcome> shareFile(QString path, QString mime, QString subject) override {
        if (failure) throw core::Error(*failure);
        QByteArray bytes;
        if (QFile f(path); f.open(QIODevice::ReadOnly)) bytes = f.readAll();
        files.append({std::move(path), std::move(mime), std::move(subject), std::move(bytes)});
        co_return fileOutcome;
    }

    // What the platform would do: on Linux, a text is copied and a file opened.
    Outcome textOutcome = Outcome::Copied;
    Outcome fileOutcome = Outcome::Opened;
    // When set, every share fails with this text and nothing is kept.
    std::optional<QString> failure;

    QList<Text> texts;  // in order
    QList<File> files;  // in order
};

}  // namespace plugins
