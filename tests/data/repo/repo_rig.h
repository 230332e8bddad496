#pragma once
// The real Repo against the fake backend and the fake API server over loopback, with one signed-in user.
#include "app/data/repo/repo.h"
#include "backend/session.h"
#include "core/config.h"
#include "core/preferences.h"
#include "fakes/fake_api.h"
#include "fakes/fake_backend.h"
#include "support/backend_rig.h"
#include "support/coro_test.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <memory>

namespace testing {

class RepoRig : public BackendRig {
public:
    RepoRig() {
        api.reset(new fakes::FakeApi);
        if (!api->listen()) qFatal("fake API does not listen");
        api->attach(backend.get());
        core::mutableConfig().apiUrl = api->url();
    }

    QJsonObject recording(QJsonObject extra = {}) {
        QJsonObject row{{"user_id", uid}, {"title", "Урок"}, {"recorded_at", "2025-03-01T09:00:00Z"}};
        for (auto it = extra.begin(); it != extra.end(); ++it) row.insert(it.key(), it.value());
        return backend->insertRow(QStringLiteral("recordings"), row);
    }

    // A task of the signed-in user; each later one is newer (the live list delivers newest first). The id.
    QString task(const QString& text, QJsonObject extra = {}) {
        QJsonObject row{{"user_id", uid},
                        {"text", text},
                        {"created_at", QStringLiteral("2025-03-01T09:%1:00.000Z").arg(taskMinute_++, 2, 10, QLatin1Char('0'))}};
        for (auto it = extra.begin(); it != extra.end(); ++it) row.insert(it.key(), it.value());
        return backend->insertRow(QStringLiteral("tasks"), row).value(QStringLiteral("id")).toString();
    }

    // The JSON body of the last request of method whose path starts with prefix.
    QJsonValue lastBody(const QByteArray& method, const QString& prefix) const {
        for (auto it = backend->requests().crbegin(); it != backend->requests().crend(); ++it)
            if (it->method == method && it->path.startsWith(prefix)) return QJsonDocument::fromJson(it->body).isArray()
                                                                          ? QJsonValue(QJsonDocument::fromJson(it->body).array())
                                                                          : QJsonValue(QJsonDocument::fromJson(it->body).object());
        return {};
    }
    QByteArray lastQuery(const QByteArray& method, const QString& prefix) const {
        for (auto it = backend->requests().crbegin(); it != backend->requests().crend(); ++it)
            if (it->method == method && it->path.startsWith(prefix)) return it->rawQuery;
        return {};
    }

    std::unique_ptr<fakes::FakeApi> api;

private:
    int taskMinute_ = 0;
};

}  // namespace testing
