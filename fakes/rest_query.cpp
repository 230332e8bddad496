/*
 * Turns a raw query string and Range header into a Query and then applies that Query to rows.
 * parseQuery splits the string at '&', form-decodes each key and value, and sends select, order,
 * offset, limit and on_conflict to their own parsers. It keeps every other key except columns and
 * reads those as filters only after the loop, so they can be checked against the embeds that were
 * selected. The caller then uses matches to choose rows (own columns first, then !inner embeds
 * through its Lookup), sort, page and shape. textOf gives the one text form that eq, neq, in, text
 * comparisons and text sorting all use.
 */
#include "fakes/rest_query.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <utility>

namespace fakes::rest {

namespace {

// Undefined counts as null, so a column that is missing from a row acts as a null column in
// filters and in sorting.
bool isNull(const QJsonValue& v) { return v.isNull() || v.isUndefined(); }

// Numbers compare as numbers when the argument reads as one; everything else by its text.
int compareTo(const QJsonValue& a, const QString& b) {
    // A number is compared as a number only when the argument also parses as one. For example,
    // value 10 against "9" gives 1, but comparing their text "10" and "9" would give a negative
    // result.
    if (a.isDouble()) {
        bool ok = false;
        const double d = b.toDouble(&ok);
        if (ok) return a.toDouble() < d ? -1 : (a.toDouble() > d ? 1 : 0);
    }
    // Otherwise the two texts are compared by QString::compare, which is case-sensitive and goes
    // by code units.
    return QString::compare(textOf(a), b);
}

// like and ilike: * or % for any run, _ for one character, everything else as itself.
bool likeMatch(const QString& text, const QString& pattern, bool caseInsensitive) {
    // re collects the finished expression, and literal holds the current run of ordinary
    // characters until a wildcard or the end flushes it.
    QString re, literal;
    for (const QChar c : pattern) {
        const bool any = c == QLatin1Char('*') || c == QLatin1Char('%');
        if (!any && c != QLatin1Char('_')) {
            literal += c;
            continue;
        }
        // Literal runs are escaped whole, so a character outside the basic plane stays one.
        re += QRegularExpression::escape(std::exchange(literal, QString())) + (any ? QStringLiteral(".*") : QStringLiteral("."));
    }
    // Flushes the last run. For example, "a%b_" becomes a, .*, b, . and is then anchored.
    re += QRegularExpression::escape(literal);
    // With DotMatchesEverything, a wildcard also matches across newlines in the text.
    QRegularExpression::PatternOptions options = QRegularExpression::DotMatchesEverythingOption;
    if (caseInsensitive) options |= QRegularExpression::CaseInsensitiveOption;
    // \A and \z anchor the whole text, so the pattern must cover all of it, not just a substring.
    return QRegularExpression(QStringLiteral("\\A(?:") + re + QStringLiteral(")\\z"), options).match(text).hasMatch();
}

// The items of "(a,\"b,c\",d)": quotes hold commas, a backslash keeps the next character as it is.
std::optional<QStringList> listItems(const QString& arg) {
    // Text that is not wrapped in parentheses is refused. "()" gives an empty list.
    if (!arg.startsWith(QLatin1Char('(')) || !arg.endsWith(QLatin1Char(')'))) return std::nullopt;
    const QString inner = arg.mid(1, arg.size() - 2);
    QStringList items;
    if (inner.isEmpty()) return items;
    QString cur;
    bool quoted = false;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        // A backslash escapes only inside quotes; outside quotes it is kept as it is. The quote
        // marks are dropped, so (a,"b,c",d) gives a, b,c and d.
        if (quoted && c == QLatin1Char('\\') && i + 1 < inner.size()) cur += inner[++i];
        else if (c == QLatin1Char('"')) quoted = !quoted;
        else if (c == QLatin1Char(',') && !quoted) items << std::exchange(cur, QString());
        else cur += c;
    }
    // A quote that is never closed makes the whole list unreadable.
    if (quoted) return std::nullopt;
    // The last item is kept even when it is empty, so "(a,)" gives "a" and "".
    items << cur;
    return items;
}

// Splits at commas outside parentheses; none when the parentheses do not pair up.
std::optional<QStringList> splitTop(const QString& s) {
    QStringList parts;
    QString cur;
    int depth = 0;
    for (const QChar c : s) {
        if (c == QLatin1Char('(')) ++depth;
        // A ')' before its '(' fails at once, because depth would go below zero. For example,
        // "id,segments(idx,text)" splits into "id" and "segments(idx,text)".
        if (c == QLatin1Char(')') && --depth < 0) return std::nullopt;
        if (c == QLatin1Char(',') && depth == 0) parts << std::exchange(cur, QString());
        else cur += c;
    }
    if (depth != 0) return std::nullopt;
    parts << cur;
    return parts;
}

// A plain column name: what the fake can look up in a row (no casts, aliases, JSON paths or spaces).
bool plainColumn(const QString& name) {
    static const QRegularExpression rx(QStringLiteral("\\A[A-Za-z_][A-Za-z0-9_]*\\z"));
    return rx.match(name).hasMatch();
}

// On a bad column this writes error and returns an empty list. Callers must test error, not the
// list, because an empty list also means all columns.
QStringList columnList(const QStringList& items, QString* error) {
    QStringList columns;
    bool all = false;
    for (const QString& raw : items) {
        const QString c = raw.trimmed();
        if (c == QLatin1String("*")) all = true;
        else if (plainColumn(c)) columns << c;
        else {
            *error = QStringLiteral("failed to parse select parameter: column \"%1\"").arg(c);
            return {};
        }
    }
    // A "*" anywhere wins over named columns: "id,*" gives all columns.
    return all ? QStringList() : columns;
}

std::optional<Select> parseSelect(const QString& text, QString* error) {
    Select out;
    // A blank select means all own columns and no embeds.
    if (text.trimmed().isEmpty()) return out;
    const auto parts = splitTop(text);
    if (!parts) {
        *error = QStringLiteral("failed to parse select parameter (%1): unbalanced parentheses").arg(text);
        return std::nullopt;
    }
    QStringList plain;
    for (const QString& raw : *parts) {
        const QString p = raw.trimmed();
        const auto paren = p.indexOf(QLatin1Char('('));
        if (paren < 0) {
            plain << p;
            continue;
        }
        if (!p.endsWith(QLatin1Char(')'))) {
            *error = QStringLiteral("failed to parse select parameter (%1)").arg(p);
            return std::nullopt;
        }
        // The inner text is everything between the first '(' and the final ')'. For
        // "speaker:speakers!inner(name)", the name part is "speaker:speakers!inner" and the inner
        // text is "name".
        const QString inner = p.mid(paren + 1, p.size() - paren - 2);
        // Nested parentheses are refused, so embeds go only one level deep.
        if (inner.contains(QLatin1Char('('))) {
            *error = QStringLiteral("failed to parse select parameter (%1): the fake embeds one level only").arg(p);
            return std::nullopt;
        }
        Embed e;
        QString name = p.left(paren);
        // The alias is the text before the first colon. Anything after a second colon stays in the
        // table name and then fails plainColumn.
        if (name.contains(QLatin1Char(':'))) {
            e.key = name.section(QLatin1Char(':'), 0, 0);
            name = name.section(QLatin1Char(':'), 1);
        }
        const QString hint = name.section(QLatin1Char('!'), 1);
        e.table = name.section(QLatin1Char('!'), 0, 0);
        if (!hint.isEmpty() && hint != QLatin1String("inner")) {
            *error = QStringLiteral("failed to parse select parameter (%1): unknown hint \"%2\"").arg(p, hint);
            return std::nullopt;
        }
        e.inner = hint == QLatin1String("inner");
        // Without an alias, the embed is keyed by its table name. Shaped rows and embed filters
        // use this key.
        if (e.key.isEmpty()) e.key = e.table;
        if (!plainColumn(e.table) || !plainColumn(e.key)) {
            *error = QStringLiteral("failed to parse select parameter (%1)").arg(p);
            return std::nullopt;
        }
        // An empty "()" is refused, because splitting it yields one empty item, which is not a
        // plain column.
        e.columns = columnList(inner.split(QLatin1Char(',')), error);
        if (!error->isEmpty()) return std::nullopt;
        out.embeds << e;
    }
    // Plain columns are read after all embeds. A select made only of embeds leaves columns empty,
    // which means all own columns.
    out.columns = columnList(plain, error);
    if (!error->isEmpty()) return std::nullopt;
    return out;
}

std::optional<OrderKey> parseOrderKey(const QString& term) {
    const QStringList parts = term.split(QLatin1Char('.'));
    OrderKey k;
    k.column = parts.first();
    // Allows at most column, direction and nulls modifier. asc or desc is accepted only in second
    // place, and the nulls modifier only once.
    if (!plainColumn(k.column) || parts.size() > 3) return std::nullopt;
    bool nullsGiven = false;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& m = parts[i];
        if (i == 1 && m == QLatin1String("asc")) k.descending = false;
        else if (i == 1 && m == QLatin1String("desc")) k.descending = true;
        else if (!nullsGiven && (m == QLatin1String("nullsfirst") || m == QLatin1String("nullslast"))) {
            k.nullsFirst = m == QLatin1String("nullsfirst");
            nullsGiven = true;
        } else {
            return std::nullopt;
        }
    }
    // Without a modifier, nulls follow the direction: last when ascending, first when descending.
    // "start_ms.nullsfirst" stays ascending, with nulls first.
    if (!nullsGiven) k.nullsFirst = k.descending;
    return k;
}

std::optional<int> wholeNumber(const QString& text) {
    bool ok = false;
    const int n = text.toInt(&ok);
    // toInt fails on empty text, non-digits and overflow. Negative numbers are refused as well.
    if (!ok || n < 0) return std::nullopt;
    return n;
}

// Form decoding of one query-string part: "+" is a space.
QString decoded(const QByteArray& part) { return QUrl::fromPercentEncoding(QByteArray(part).replace('+', ' ')); }

// "from-to" or "from-" in place of offset and limit.
bool applyRange(Query& q, const QByteArray& header) {
    // The pattern allows only digits and a dash, so signs or inner spaces fail. The header is
    // trimmed before matching.
    static const QRegularExpression rx(QStringLiteral("^(\\d+)-(\\d*)$"));
    const auto m = rx.match(QString::fromLatin1(header.trimmed()));
    bool ok = false;
    const int from = m.captured(1).toInt(&ok);
    // A match can still fail toInt when the digits overflow an int.
    if (!m.hasMatch() || !ok) return false;
    // An open range "from-" sets only the offset and leaves any limit from the query string in
    // place.
    if (m.captured(2).isEmpty()) {
        q.offset = from;
        return true;
    }
    const int to = m.captured(2).toInt(&ok);
    if (!ok || to < from) return false;
    q.offset = from;
    // The range is inclusive: "0-24" gives offset 0 and limit 25.
    q.limit = to - from + 1;
    return true;
}

QueryError unreadable(const QString& message) { return QueryError{400, QStringLiteral("PGRST100"), message}; }

}  // namespace

QString textOf(const QJsonValue& v) {
    if (v.isString()) return v.toString();
    if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Whole doubles print without a fraction, so 3.0 becomes "3" and eq.3 matches it. Other
        // doubles print with 17 significant digits, so 2.5 stays "2.5".
        if (d == double(qint64(d))) return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    // Null and undefined give an empty string. Objects and arrays are written as compact JSON.
    if (isNull(v)) return QString();
    const QJsonDocument doc = v.isObject() ? QJsonDocument(v.toObject()) : QJsonDocument(v.toArray());
    return QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
}

bool Filter::matches(const QJsonValue& v) const {
    // is is handled before the null check because it is the only operator that can match a null.
    // Its negation also applies here.
    if (op == QLatin1String("is")) {
        bool r = false;
        if (argument == QLatin1String("null")) r = isNull(v);
        else if (argument == QLatin1String("true")) r = v.isBool() && v.toBool();
        else if (argument == QLatin1String("false")) r = v.isBool() && !v.toBool();
        return negated ? !r : r;
    }
    // Any other operator fails on null, and the negation at the end is never reached, so not.eq
    // also fails.
    if (isNull(v)) return false;
    bool r = false;
    // eq and neq compare text forms, so number 5 equals "5" and boolean true equals "true".
    if (op == QLatin1String("eq")) r = textOf(v) == argument;
    else if (op == QLatin1String("neq")) r = textOf(v) != argument;
    else if (op == QLatin1String("gt")) r = compareTo(v, argument) > 0;
    else if (op == QLatin1String("gte")) r = compareTo(v, argument) >= 0;
    else if (op == QLatin1String("lt")) r = compareTo(v, argument) < 0;
    else if (op == QLatin1String("lte")) r = compareTo(v, argument) <= 0;
    else if (op == QLatin1String("like")) r = likeMatch(textOf(v), argument, false);
    else if (op == QLatin1String("ilike")) r = likeMatch(textOf(v), argument, true);
    else if (op == QLatin1String("in")) r = items.contains(textOf(v));
    return negated ? !r : r;
}

std::optional<Filter> parseFilter(const QString& column, const QString& expression, QString* error) {
    static const QStringList ops{QStringLiteral("eq"),   QStringLiteral("neq"),   QStringLiteral("gt"),
                                 QStringLiteral("gte"),  QStringLiteral("lt"),    QStringLiteral("lte"),
                                 QStringLiteral("like"), QStringLiteral("ilike"), QStringLiteral("is"),
                                 QStringLiteral("in")};
    const auto fail = [&](const QString& why) -> std::optional<Filter> {
        if (error) *error = QStringLiteral("failed to parse filter (%1=%2): %3").arg(column, expression, why);
        return std::nullopt;
    };
    Filter f;
    f.column = column;
    // A column may have at most two dot-separated parts, each a plain name. "speakers.name" is
    // accepted and "a.b.c" is refused.
    const QStringList path = column.split(QLatin1Char('.'));
    if (path.size() > 2 || !std::all_of(path.begin(), path.end(), plainColumn)) return fail(QStringLiteral("column"));
    QString expr = expression;
    if (expr.startsWith(QLatin1String("not."))) {
        f.negated = true;
        expr = expr.mid(4);
    }
    if (!expr.contains(QLatin1Char('.'))) return fail(QStringLiteral("no operator"));
    // The operator is the text before the first dot, and the argument is all the rest. For
    // example, "eq.1.5" gives op eq and argument "1.5".
    f.op = expr.section(QLatin1Char('.'), 0, 0);
    f.argument = expr.section(QLatin1Char('.'), 1);
    if (!ops.contains(f.op)) return fail(QStringLiteral("unknown operator \"%1\"").arg(f.op));
    if (f.op == QLatin1String("is") &&
        !QStringList{QStringLiteral("null"), QStringLiteral("true"), QStringLiteral("false")}.contains(f.argument))
        return fail(QStringLiteral("is takes null, true or false"));
    // The in list is parsed once here and stored in items, so matches does not parse it again.
    if (f.op == QLatin1String("in")) {
        const auto items = listItems(f.argument);
        if (!items) return fail(QStringLiteral("in takes a list in parentheses"));
        f.items = *items;
    }
    return f;
}

QJsonObject project(const QJsonObject& row, const QStringList& columns) {
    // An empty column list returns the whole row. Otherwise each requested column is present in
    // the result, and a missing one is inserted as null.
    if (columns.isEmpty()) return row;
    QJsonObject o;
    for (const auto& c : columns) o.insert(c, row.value(c).isUndefined() ? QJsonValue() : row.value(c));
    return o;
}

bool Query::matches(const QJsonObject& row) const {
    return std::all_of(filters.begin(), filters.end(), [&row](const Filter& f) {
        // Filters on embedded columns are skipped here. embedded checks them against the child row
        // instead.
        return !f.embed().isEmpty() || f.matches(row.value(f.column));
    });
}

bool Query::matches(const QJsonObject& row, const Lookup& lookup) const {
    if (!matches(row)) return false;
    // Only !inner embeds can drop a row. A plain embed whose child fails becomes null in shape.
    return std::all_of(select.embeds.begin(), select.embeds.end(),
                       [&](const Embed& e) { return !e.inner || embedded(e, row, lookup); });
}

std::optional<QJsonObject> Query::embedded(const Embed& e, const QJsonObject& row, const Lookup& lookup) const {
    // Without a lookup there is never a child. A child is rejected when any filter keyed to this
    // embed fails on its own column.
    auto child = lookup ? lookup(e, row) : std::nullopt;
    if (!child) return std::nullopt;
    for (const auto& f : filters)
        if (f.embed() == e.key && !f.matches(child->value(f.ownColumn()))) return std::nullopt;
    return child;
}

void Query::sort(QList<QJsonObject>& rows) const {
    // stable_sort keeps the input order of ties. Each key is tried in turn until one tells the
    // rows apart.
    std::stable_sort(rows.begin(), rows.end(), [this](const QJsonObject& a, const QJsonObject& b) {
        for (const auto& k : order) {
            const QJsonValue x = a.value(k.column), y = b.value(k.column);
            const bool xn = isNull(x), yn = isNull(y);
            if (xn || yn) {
                if (xn == yn) continue;
                // Null placement is settled before direction and is not flipped by desc.
                // nullsFirst already holds the default that was chosen at parse time.
                return xn == k.nullsFirst;
            }
            int c;
            // Numbers compare numerically only when both sides are numbers. Mixed or other types
            // compare by their text forms.
            if (x.isDouble() && y.isDouble()) c = x.toDouble() < y.toDouble() ? -1 : (x.toDouble() > y.toDouble() ? 1 : 0);
            else c = QString::compare(textOf(x), textOf(y));
            if (k.descending) c = -c;
            if (c != 0) return c < 0;
        }
        return false;
    });
}

// A length of -1 means up to the end. An offset past the last row gives an empty page.
QList<QJsonObject> Query::page(const QList<QJsonObject>& rows) const { return rows.mid(offset, limit.value_or(-1)); }

QJsonObject Query::shape(const QJsonObject& row, const Lookup& lookup) const {
    QJsonObject out = project(row, select.columns);
    for (const auto& e : select.embeds) {
        const auto child = embedded(e, row, lookup);
        // The embed key is always present in the output, as null when no child passes.
        out.insert(e.key, child ? QJsonValue(project(*child, e.columns)) : QJsonValue());
    }
    return out;
}

ParsedQuery parseQuery(const QByteArray& rawQuery, const QByteArray& rangeHeader) {
    ParsedQuery out;
    Query& q = out.query;
    // fail returns the query as far as it was filled, with the error set.
    const auto fail = [&out](QueryError e) {
        out.error = std::move(e);
        return out;
    };
    QList<QPair<QString, QString>> filters;
    // The string is split at '&' before decoding, so an encoded %26 inside a value does not split
    // it.
    for (const QByteArray& part : rawQuery.split('&')) {
        if (part.isEmpty()) continue;
        const auto eq = part.indexOf('=');
        // A part without '=' becomes a key with an empty value.
        const QString k = decoded(eq < 0 ? part : part.left(eq));
        const QString v = decoded(eq < 0 ? QByteArray() : part.mid(eq + 1));
        QString error;
        if (k == QLatin1String("select")) {
            const auto sel = parseSelect(v, &error);
            if (!sel) return fail(unreadable(error));
            q.select = *sel;
        } else if (k == QLatin1String("order")) {
            // A repeated order replaces the earlier one. Repeated select, offset and limit also
            // keep the last value.
            q.order.clear();
            for (const QString& term : v.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                const auto key = parseOrderKey(term);
                if (!key) return fail(unreadable(QStringLiteral("failed to parse order (%1)").arg(term)));
                q.order << *key;
            }
        } else if (k == QLatin1String("offset") || k == QLatin1String("limit")) {
            const auto n = wholeNumber(v);
            if (!n) return fail(unreadable(QStringLiteral("%1 must be a whole number from 0 up, not \"%2\"").arg(k, v)));
            if (k == QLatin1String("offset")) q.offset = *n;
            else q.limit = *n;
        } else if (k == QLatin1String("on_conflict")) {
            // on_conflict is stored as given, without checking the column names.
            q.onConflict = v.split(QLatin1Char(','), Qt::SkipEmptyParts);
        } else if (k != QLatin1String("columns")) {
            // A repeated filter key adds another filter, and every filter must pass.
            filters.append({k, v});
        }
    }
    // Filters are read once the select list is known, wherever it stands in the query string.
    for (const auto& [column, expression] : filters) {
        QString error;
        const auto f = parseFilter(column, expression, &error);
        if (!f) return fail(unreadable(error));
        // A filter on an embed must name a selected embed's key, which is its alias when it has
        // one. Otherwise the request fails with PGRST108.
        const bool known = f->embed().isEmpty() || std::any_of(q.select.embeds.begin(), q.select.embeds.end(),
                                                                [&f](const Embed& e) { return e.key == f->embed(); });
        if (!known)
            return fail(QueryError{400, QStringLiteral("PGRST108"),
                                   QStringLiteral("'%1' is not an embedded resource in this request").arg(f->embed())});
        q.filters << *f;
    }
    // The Range header is applied last, so it overrides the offset and limit parameters.
    if (!rangeHeader.isEmpty() && !applyRange(q, rangeHeader))
        return fail(QueryError{416, QStringLiteral("PGRST103"), QStringLiteral("Requested range not satisfiable")});
    return out;
}

}  // namespace fakes::rest
