#pragma once
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QList>
#include <QStringList>

namespace backend {

class Client;
class RealtimeChannel;

// What a live feed follows: the rows of one table that pass one equality filter (or all the caller may see),
// in an order.
struct FeedSpec {
    QString table;
    QString filterColumn;  // empty: no filter
    QString filterValue;
    struct Key {
        QString column;
        bool ascending = true;
    };
    QList<Key> order;
    QString primaryKey = QStringLiteral("id");
};

// A live feed of a table: joins the channel first, then reads the matching rows, and after that delivers the
// complete current list after every change. Any failure (socket loss, server close or error, join time-out,
// a failed read) is reported once by failed() and the feed stops; it never ends on its own otherwise.
class LiveFeed : public QObject {
    Q_OBJECT
public:
    LiveFeed(Client* client, FeedSpec spec, QObject* parent = nullptr);
    ~LiveFeed() override;
    void start();
    [[nodiscard]] const FeedSpec& spec() const { return spec_; }

    // Sorts rows by the spec's order (nulls last ascending, first descending, as the REST service does).
    static void sortRows(QJsonArray& rows, const FeedSpec& spec);

signals:
    void rows(const QJsonArray& rows);
    void failed(const QString& reason);

private:
    void onSubscribed();
    void onChange(const QJsonObject& data);
    void setRows(QJsonArray rows);
    void apply(const QJsonObject& data);
    void reload();
    void fail(const QString& reason);
    void publish();
    [[nodiscard]] qsizetype indexOfKey(const QString& key) const;

    Client* client_;
    FeedSpec spec_;
    QPointer<RealtimeChannel> channel_;
    QJsonArray rows_;  // always in the spec's order
    // The hash of each row's primary key as text: a row found by it is checked against its own key. Kept instead
    // of the keys themselves, which would cost a text of their own beside every row.
    QList<size_t> keys_;
    QList<QJsonObject> buffered_;
    bool loaded_ = false;
    bool loading_ = false;
    bool reloadAgain_ = false;
    bool failed_ = false;
};

}  // namespace backend
