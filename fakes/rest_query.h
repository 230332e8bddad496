#pragma once
// The REST service's query language as the fake backend reads it: a request's query string and Range header
// become what to select, which rows pass, in what order and which page, and these are applied to rows. No tables
// and no row rules here: the rows of an embedded table come from a lookup that the caller passes.
#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace fakes::rest {

// A column value as the service writes it in text (whole numbers without a fraction, objects as compact JSON);
// filters compare against this form.
QString textOf(const QJsonValue& v);

// One filter: "op.argument", the operator optionally behind "not.". Operators: eq neq gt gte lt lte like ilike
// (with * or % for any run and _ for one character), is (null, true, false) and in ("(a,\"b c\")").
struct Filter {
    QString column;  // an own column, or "embed.column" for a column of an embedded table
    QString op;
    QString argument;
    QStringList items;  // the list of in
    bool negated = false;

    // As SQL has it: apart from is, a null value satisfies neither the filter nor its negation.
    [[nodiscard]] bool matches(const QJsonValue& value) const;
    // The embed a filter on an embedded column belongs to; empty for an own column.
    [[nodiscard]] QString embed() const {
        return column.contains(QLatin1Char('.')) ? column.section(QLatin1Char('.'), 0, 0) : QString();
    }
    // The column a filter looks at in its own row or its embed's row.
    [[nodiscard]] QString ownColumn() const { return embed().isEmpty() ? column : column.section(QLatin1Char('.'), 1); }
};

// The filter of column "op.argument", or none with the reason in error.
std::optional<Filter> parseFilter(const QString& column, const QString& expression, QString* error = nullptr);

// An embedded table of the select list: "[alias:]table[!inner](columns)".
struct Embed {
    QString table;
    QString key;  // the name it has in a shaped row and in filters: the alias, else the table
    bool inner = false;
    QStringList columns;  // empty: all
};

struct Select {
    QStringList columns;  // empty: all
    QList<Embed> embeds;
};

// "column[.asc|.desc][.nullsfirst|.nullslast]"; nulls sort last ascending and first descending unless told.
struct OrderKey {
    QString column;
    bool descending = false;
    bool nullsFirst = false;
};

// A row of an embedded table for a row (none when there is none the caller may see).
using Lookup = std::function<std::optional<QJsonObject>(const Embed& embed, const QJsonObject& row)>;

// The columns of row that columns name (all when empty); a missing one is null.
QJsonObject project(const QJsonObject& row, const QStringList& columns);

struct Query {
    Select select;
    QList<Filter> filters;
    QList<OrderKey> order;
    int offset = 0;
    std::optional<int> limit;
    QStringList onConflict;  // the conflict target of an upsert; empty: the primary key

    // Whether row passes the filters on its own columns.
    [[nodiscard]] bool matches(const QJsonObject& row) const;
    // The same, and every !inner embed has a row that passes the filters on its columns.
    [[nodiscard]] bool matches(const QJsonObject& row, const Lookup& lookup) const;
    // Sorts by the order keys; rows that compare equal keep their order.
    void sort(QList<QJsonObject>& rows) const;
    // The page of sorted rows that offset and limit ask for.
    [[nodiscard]] QList<QJsonObject> page(const QList<QJsonObject>& rows) const;
    // Row as the select list shows it: its columns and each embed's row (null when it has none that passes).
    [[nodiscard]] QJsonObject shape(const QJsonObject& row, const Lookup& lookup) const;

private:
    [[nodiscard]] std::optional<QJsonObject> embedded(const Embed& e, const QJsonObject& row, const Lookup& lookup) const;
};

// Why the service refuses a query, as it reports it.
struct QueryError {
    int status = 400;
    QString code;  // PGRST100 unreadable, PGRST103 range not satisfiable, PGRST108 filter on an embed not selected
    QString message;
};

struct ParsedQuery {
    Query query;
    std::optional<QueryError> error;
};

// Reads a raw (percent-encoded) query string and the Range header ("from-to" or "from-"), which takes the place
// of offset and limit. Parameters other than select, order, offset, limit, on_conflict and columns are filters.
ParsedQuery parseQuery(const QByteArray& rawQuery, const QByteArray& rangeHeader = {});

}  // namespace fakes::rest
