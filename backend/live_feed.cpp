#include "backend/live_feed.h"

#include "backend/client.h"
#include "backend/log.h"
#include "core/error.h"
#include "core/launch.h"

#include <QHashFunctions>
#include <algorithm>

namespace backend {

namespace {

// -1, 0, 1 for two JSON values of one column; null sorts as larger than any value.
int compareValues(const QJsonValue& a, const QJsonValue& b) {
    const bool an = a.isNull() || a.isUndefined(), bn = b.isNull() || b.isUndefined();
    if (an || bn) return an == bn ? 0 : (an ? 1 : -1);
    if (a.isDouble() && b.isDouble()) return a.toDouble() < b.toDouble() ? -1 : (a.toDouble() > b.toDouble() ? 1 : 0);
    if (a.isBool() && b.isBool()) return int(a.toBool()) - int(b.toBool());
    const int c = a.isString() && b.isString() ? QString::compare(a.toString(), b.toString())
                                               : QString::compare(a.toVariant().toString(), b.toVariant().toString());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// -1, 0, 1 for two rows by the spec's order.
int compareRows(const QJsonObject& x, const QJsonObject& y, const FeedSpec& spec) {
    for (const auto& key : spec.order) {
        // Reversing puts nulls first in a descending order, as the REST service does by default.
        const int c = compareValues(x.value(key.column), y.value(key.column));
        if (c != 0) return key.ascending ? c : -c;
    }
    return 0;
}

QString keyText(const QJsonValue& v) { return v.isString() ? v.toString() : v.toVariant().toString(); }

}  // namespace

void LiveFeed::sortRows(QJsonArray& rows, const FeedSpec& spec) {
    if (spec.order.isEmpty()) return;
    QList<QJsonObject> list;
    list.reserve(rows.size());
    for (const auto& r : std::as_const(rows)) list << r.toObject();
    std::stable_sort(list.begin(), list.end(),
                     [&spec](const QJsonObject& x, const QJsonObject& y) { return compareRows(x, y, spec) < 0; });
    QJsonArray out;
    for (const auto& o : std::as_const(list)) out.append(o);
    rows = out;
}

LiveFeed::LiveFeed(Client* client, FeedSpec spec, QObject* parent)
    : QObject(parent), client_(client), spec_(std::move(spec)) {}

LiveFeed::~LiveFeed() {
    if (channel_) {
        channel_->unsubscribe();
        delete channel_;
    }
}

void LiveFeed::start() {
    QJsonObject changes;
    changes.insert(QStringLiteral("event"), QStringLiteral("*"));
    changes.insert(QStringLiteral("schema"), QStringLiteral("public"));
    changes.insert(QStringLiteral("table"), spec_.table);
    if (!spec_.filterColumn.isEmpty())
        changes.insert(QStringLiteral("filter"), spec_.filterColumn + QStringLiteral("=eq.") + spec_.filterValue);
    channel_ = client_->realtime().channel(spec_.table, changes, nullptr);
    connect(channel_, &RealtimeChannel::subscribed, this, &LiveFeed::onSubscribed);
    connect(channel_, &RealtimeChannel::change, this, &LiveFeed::onChange);
    connect(channel_, &RealtimeChannel::failed, this, &LiveFeed::fail);
    channel_->subscribe();
}

void LiveFeed::fail(const QString& reason) {
    if (failed_) return;
    failed_ = true;
    emit failed(reason);
}

void LiveFeed::onSubscribed() {
    // Joined first, read second: a change made meanwhile is either in the read or arrives as an event.
    reload();
}

void LiveFeed::reload() {
    if (loading_) {
        reloadAgain_ = true;
        return;
    }
    loading_ = true;
    Query q = client_->from(spec_.table).select(QStringLiteral("*"));
    if (!spec_.filterColumn.isEmpty()) q.eq(spec_.filterColumn, spec_.filterValue);
    for (const auto& key : spec_.order) q.order(key.column, key.ascending ? Order::Ascending : Order::Descending);
    core::launch(this, [](QPointer<LiveFeed> self, Query q) -> QCoro::Task<> {
        QJsonArray rows;
        try {
            rows = co_await q.get();
        } catch (const std::exception& e) {
            if (self) {
                self->loading_ = false;
                self->fail(QString::fromUtf8(e.what()));
            } else {
                qCDebug(lcBackend) << "live feed not read after it ended:" << core::errorText(std::current_exception());
            }
            co_return;
        }
        if (!self || self->failed_) co_return;
        self->loading_ = false;
        self->setRows(rows);
        self->loaded_ = true;
        if (self->reloadAgain_) {
            self->reloadAgain_ = false;
            self->buffered_.clear();
            self->reload();
            co_return;
        }
        const auto pending = std::exchange(self->buffered_, {});
        for (const auto& d : pending) self->apply(d);
        self->publish();
    }(this, q), {});
}

void LiveFeed::onChange(const QJsonObject& data) {
    // A change that had to drop fields (a row too large for the feed) is only a hint: read the rows again.
    const auto errors = data.value(QStringLiteral("errors"));
    if (!(errors.isNull() || errors.isUndefined() || (errors.isArray() && errors.toArray().isEmpty()))) {
        buffered_.clear();
        reload();
        return;
    }
    if (!loaded_ || loading_) {
        buffered_ << data;
        return;
    }
    apply(data);
    publish();
}

void LiveFeed::setRows(QJsonArray rows) {
    sortRows(rows, spec_);
    rows_ = rows;
    keys_.clear();
    keys_.reserve(rows_.size());
    for (const auto& r : std::as_const(rows_)) keys_ << qHash(keyText(r.toObject().value(spec_.primaryKey)));
}

qsizetype LiveFeed::indexOfKey(const QString& key) const {
    const size_t hash = qHash(key);
    for (qsizetype i = 0; i < keys_.size(); ++i)
        if (keys_.at(i) == hash && keyText(rows_.at(i).toObject().value(spec_.primaryKey)) == key) return i;
    return -1;
}

// The list stays sorted between changes, so a change moves one row: found by its key, placed by a binary search.
// The position is the one a stable sort of the changed list would give: a new row goes after the rows it ties
// with, a changed row keeps its place among them.
void LiveFeed::apply(const QJsonObject& data) {
    const QString type = data.value(QStringLiteral("type")).toString(data.value(QStringLiteral("eventType")).toString());
    const auto indexOf = [this](const QJsonObject& o) { return indexOfKey(keyText(o.value(spec_.primaryKey))); };
    const auto removeAt = [this](qsizetype i) {
        rows_.removeAt(i);
        keys_.removeAt(i);
    };
    if (type == QLatin1String("DELETE")) {
        const qsizetype i = indexOf(data.value(QStringLiteral("old_record")).toObject());
        if (i >= 0) removeAt(i);
        return;
    }
    const QJsonObject record = data.value(QStringLiteral("record")).toObject();
    if (record.isEmpty()) return;
    // Deletes are not filtered by the server; inserts and updates are, but check anyway so a row that left the
    // filter leaves the list.
    const bool matches = spec_.filterColumn.isEmpty() ||
                         record.value(spec_.filterColumn).toVariant().toString() == spec_.filterValue;
    const qsizetype i = indexOf(record);
    if (i >= 0) removeAt(i);
    if (!matches) return;
    // First row not before the record, and first row after it.
    const auto bound = [this, &record](bool after) {
        qsizetype lo = 0, hi = rows_.size();
        while (lo < hi) {
            const qsizetype mid = lo + (hi - lo) / 2;
            const int c = compareRows(rows_.at(mid).toObject(), record, spec_);
            if (c < 0 || (after && c == 0)) lo = mid + 1;
            else hi = mid;
        }
        return lo;
    };
    const qsizetype at = spec_.order.isEmpty() ? (i >= 0 ? i : rows_.size())
                                               : (i >= 0 ? std::clamp(i, bound(false), bound(true)) : bound(true));
    rows_.insert(at, record);
    keys_.insert(at, qHash(keyText(record.value(spec_.primaryKey))));
}

void LiveFeed::publish() { emit rows(rows_); }

}  // namespace backend
