// The fake backend's reading of the REST query language, on its own: filters and their null rules, what it refuses,
// paging by parameters and by range, the order of nulls, and embedded rows with and without !inner.
#include "fakes/rest_query.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace fakes::rest;

namespace {

// Wrapping the text in brackets lets fromJson read a bare scalar such as 3, "a" or null; text that
// fails to parse yields an empty array, whose at(0) is undefined.
QJsonValue jsonValue(const QString& text) { return QJsonDocument::fromJson(("[" + text + "]").toUtf8()).array().at(0); }

// Text that is not a JSON array gives an empty array.
QJsonArray jsonArray(const QString& text) { return QJsonDocument::fromJson(text.toUtf8()).array(); }

QList<QJsonObject> objects(const QString& text) {
    QList<QJsonObject> out;
    for (const auto& v : jsonArray(text)) out << v.toObject();
    return out;
}

// Rows here carry both text and integer ids; the paging rows' integer ids compare against "0,1,2",
// so textOf must render 3 as 3.
QString ids(const QList<QJsonObject>& rows) {
    QStringList out;
    for (const auto& r : rows) out << textOf(r.value("id"));
    return out.join(',');
}

// Stops the whole run with the query and the parser's message when a query meant to be valid is
// refused; range is parsed beside the query, empty when absent.
Query parsed(const QByteArray& raw, const QByteArray& range = {}) {
    auto p = parseQuery(raw, range);
    if (p.error) qFatal("query %s does not parse: %s", raw.constData(), qPrintable(p.error->message));
    return p.query;
}

}  // namespace

// Each slot drives the rest query module directly, with no server, comparing its parse, match,
// sort, page and shape results to tables of cases.
class RestQueryTest : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a stored value, a filter expression for column v and whether the value must
    // match.
    void filters_data() {
        QTest::addColumn<QString>("value");  // JSON; empty: the row has no such column
        QTest::addColumn<QString>("expression");
        QTest::addColumn<bool>("matches");
        QTest::newRow("eq of the same text") << R"("Урок")" << "eq.Урок" << true;
        QTest::newRow("eq of a whole number by its text") << "3" << "eq.3" << true;
        QTest::newRow("eq of a fraction") << "2.5" << "eq.2.5" << true;
        QTest::newRow("eq of a boolean") << "true" << "eq.true" << true;
        // An eq with an empty argument still does not match a stored null.
        QTest::newRow("eq never matches null") << "null" << "eq." << false;
        QTest::newRow("an argument keeps its dots") << R"("a.b.c")" << "eq.a.b.c" << true;
        QTest::newRow("neq of another value") << R"("a")" << "neq.b" << true;
        QTest::newRow("neq skips null") << "null" << "neq.b" << false;
        QTest::newRow("gt compares numbers as numbers") << "10" << "gt.9" << true;
        // The stored value is the text "10", compared as text: "1" sorts before "9", so gt fails.
        QTest::newRow("gt compares text as text") << R"("10")" << "gt.9" << false;
        QTest::newRow("gte holds for an equal value") << "5" << "gte.5" << true;
        // Time values compare as text, so the full timestamp sorts before the shorter day that
        // follows it.
        QTest::newRow("lt of an ISO time") << R"("2025-01-01T10:00:00Z")" << "lt.2025-01-02" << true;
        QTest::newRow("lte fails above") << "6" << "lte.5" << false;
        QTest::newRow("like with a star for any run") << R"("Планёрка отдела")" << "like.Планёрка*" << true;
        QTest::newRow("like with a percent for any run") << R"("Планёрка отдела")" << "like.%отдела" << true;
        QTest::newRow("like is case sensitive") << R"("Планёрка")" << "like.планёрка" << false;
        QTest::newRow("like with an underscore for one character") << R"("cat")" << "like.c_t" << true;
        // A dot in a like pattern is literal, so "a.c" cannot match "abc".
        QTest::newRow("like takes a dot as a dot") << R"("abc")" << "like.a.c" << false;
        QTest::newRow("like keeps a character outside the basic plane") << R"("🎙 запись")" << "like.🎙 *" << true;
        // The trailing newline is text the pattern does not cover, so a whole-text match fails.
        QTest::newRow("like matches the whole text") << R"("планёрка\n")" << "like.планёрка" << false;
        QTest::newRow("ilike ignores case in Cyrillic") << R"("Большая ПЛАНЁРКА отдела")" << "ilike.*планёрка*" << true;
        QTest::newRow("is.null of null") << "null" << "is.null" << true;
        // A missing column counts as null for is.null, but empty text does not.
        QTest::newRow("is.null of a missing column") << "" << "is.null" << true;
        QTest::newRow("is.null of empty text") << R"("")" << "is.null" << false;
        QTest::newRow("is.true of true") << "true" << "is.true" << true;
        QTest::newRow("is.false of null") << "null" << "is.false" << false;
        QTest::newRow("not.is.null of a value") << R"("x")" << "not.is.null" << true;
        QTest::newRow("not.is.null of null") << "null" << "not.is.null" << false;
        QTest::newRow("not.eq of another value") << R"("a")" << "not.eq.b" << true;
        // Negated filters still never match null: neq, not.eq and not.in all fail on it.
        QTest::newRow("not.eq skips null as the service does") << "null" << "not.eq.b" << false;
        QTest::newRow("in finds an item") << R"("b")" << "in.(a,b)" << true;
        QTest::newRow("in with a quoted item that holds a comma") << R"("x,y")" << R"(in.("x,y",z))" << true;
        // The escaped quotes inside a quoted item are part of the item, so the stored text say
        // "hi" matches.
        QTest::newRow("in with an escaped quote") << "\"say \\\"hi\\\"\"" << "in.(\"say \\\"hi\\\"\")" << true;
        QTest::newRow("in of a number by its text") << "2" << "in.(1,2)" << true;
        QTest::newRow("an empty in matches nothing") << R"("a")" << "in.()" << false;
        QTest::newRow("not.in of another value") << R"("c")" << "not.in.(a,b)" << true;
        QTest::newRow("not.in skips null") << "null" << "not.in.(a)" << false;
    }
    // parseFilter fills error when it refuses the expression; QVERIFY2 prints that message.
    void filters() {
        QFETCH(QString, value);
        QFETCH(QString, expression);
        QFETCH(bool, matches);
        QString error;
        const auto f = parseFilter("v", expression, &error);
        QVERIFY2(f, qPrintable(error));
        // Guards the table itself: a value that is not valid JSON would otherwise test an
        // undefined value and pass or fail for the wrong reason.
        QVERIFY(value.isEmpty() || !jsonValue(value).isUndefined());
        // An empty value gives a row without v, and value("v") of that row is undefined, which is
        // how a missing column reaches matches.
        const QJsonObject row = value.isEmpty() ? QJsonObject() : QJsonObject{{"v", jsonValue(value)}};
        QCOMPARE(f->matches(row.value("v")), matches);
    }

    void refusals_data() {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        // Shared code for the syntax refusals; the last three rows expect other codes.
        const QString unreadable = "PGRST100";
        QTest::newRow("a filter without an operator") << QByteArray("title=lesson") << QByteArray() << 400 << unreadable;
        QTest::newRow("an operator the fake does not know") << QByteArray("tags=cs.%7Ba%7D") << QByteArray() << 400 << unreadable;
        QTest::newRow("is with another literal") << QByteArray("a=is.maybe") << QByteArray() << 400 << unreadable;
        QTest::newRow("in without parentheses") << QByteArray("a=in.1,2") << QByteArray() << 400 << unreadable;
        QTest::newRow("in with an open quote") << QByteArray("a=in.(%22x)") << QByteArray() << 400 << unreadable;
        QTest::newRow("a filter on a cast column") << QByteArray("a::text=eq.1") << QByteArray() << 400 << unreadable;
        QTest::newRow("logical or") << QByteArray("or=(a.eq.1,b.eq.2)") << QByteArray() << 400 << unreadable;
        QTest::newRow("unbalanced select") << QByteArray("select=id,recordings(title") << QByteArray() << 400 << unreadable;
        QTest::newRow("a closing parenthesis first") << QByteArray("select=id),(title") << QByteArray() << 400 << unreadable;
        QTest::newRow("an embed in an embed") << QByteArray("select=id,recordings(title,folders(name))") << QByteArray() << 400 << unreadable;
        QTest::newRow("an unknown embed hint") << QByteArray("select=id,recordings!left(title)") << QByteArray() << 400 << unreadable;
        QTest::newRow("an empty select item") << QByteArray("select=id,,title") << QByteArray() << 400 << unreadable;
        QTest::newRow("a column alias") << QByteArray("select=name:title") << QByteArray() << 400 << unreadable;
        QTest::newRow("an order direction the service lacks") << QByteArray("order=title.sideways") << QByteArray() << 400 << unreadable;
        QTest::newRow("an order without a column") << QByteArray("order=.desc") << QByteArray() << 400 << unreadable;
        QTest::newRow("an order with two directions") << QByteArray("order=title.asc.desc") << QByteArray() << 400 << unreadable;
        QTest::newRow("a limit that is no number") << QByteArray("limit=ten") << QByteArray() << 400 << unreadable;
        QTest::newRow("a negative offset") << QByteArray("offset=-1") << QByteArray() << 400 << unreadable;
        // A filter naming an embed the select never lists gets its own code rather than the shared
        // one.
        QTest::newRow("a filter on an embed not selected")
            << QByteArray("select=id&recordings.deleted_at=is.null") << QByteArray() << 400 << "PGRST108";
        // Range refusals answer 416, not 400, with a code of their own.
        QTest::newRow("a range of words") << QByteArray() << QByteArray("a-b") << 416 << "PGRST103";
        QTest::newRow("a range that ends before it starts") << QByteArray() << QByteArray("5-2") << 416 << "PGRST103";
    }
    void refusals() {
        QFETCH(QByteArray, query);
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(QString, code);
        // A refused query returns an error carrying status, code and a message, not a query.
        const auto p = parseQuery(query, range);
        QVERIFY(p.error);
        QCOMPARE(p.error->status, status);
        QCOMPARE(p.error->code, code);
        QVERIFY(!p.error->message.isEmpty());
    }

    // Percent escapes in arguments are decoded, so ann%20b reads as "ann b", and comma lists in
    // order and on_conflict are split into their items.
    void readsAQueryAsTheClientWritesIt() {
        // The embed's filter comes before the select list that names the embed.
        const Query q = parsed("recordings.deleted_at=is.null&select=recording_id,events,recordings!inner(deleted_at,title)"
                               "&user_id=eq.ann%20b&order=created_at.desc,idx.asc.nullsfirst&offset=2&limit=5"
                               "&on_conflict=user_id,day&columns=a,b");
        // The embed is kept out of the plain column list and held separately, its key equal to the
        // table when no alias is given.
        QCOMPARE(q.select.columns, (QStringList{"recording_id", "events"}));
        QCOMPARE(q.select.embeds.size(), 1);
        QCOMPARE(q.select.embeds[0].table, QStringLiteral("recordings"));
        QCOMPARE(q.select.embeds[0].key, QStringLiteral("recordings"));
        QVERIFY(q.select.embeds[0].inner);
        QCOMPARE(q.select.embeds[0].columns, (QStringList{"deleted_at", "title"}));
        QCOMPARE(q.filters.size(), 2);
        // The embed filter comes first, as written; embed() and ownColumn() split
        // recordings.deleted_at into its two parts.
        QCOMPARE(q.filters[0].embed(), QStringLiteral("recordings"));
        QCOMPARE(q.filters[0].ownColumn(), QStringLiteral("deleted_at"));
        QCOMPARE(q.filters[1].column, QStringLiteral("user_id"));
        QCOMPARE(q.filters[1].op, QStringLiteral("eq"));
        QCOMPARE(q.filters[1].argument, QStringLiteral("ann b"));
        QCOMPARE(q.order.size(), 2);
        // A descending key with no nulls option puts nulls first; the ascending idx key asks for
        // nulls first itself.
        QVERIFY(q.order[0].descending && q.order[0].nullsFirst);
        QVERIFY(!q.order[1].descending && q.order[1].nullsFirst);
        QCOMPARE(q.offset, 2);
        QCOMPARE(q.limit, 5);
        QCOMPARE(q.onConflict, (QStringList{"user_id", "day"}));
    }

    // The rows are ten objects with integer ids 0 to 9.
    void paging_data() {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<QString>("ids");
        QTest::newRow("no paging gives every row") << QByteArray() << QByteArray() << "0,1,2,3,4,5,6,7,8,9";
        QTest::newRow("a limit") << QByteArray("limit=3") << QByteArray() << "0,1,2";
        QTest::newRow("an offset and a limit") << QByteArray("offset=2&limit=3") << QByteArray() << "2,3,4";
        QTest::newRow("an offset past the end") << QByteArray("offset=20") << QByteArray() << "";
        QTest::newRow("a limit of zero") << QByteArray("limit=0") << QByteArray() << "";
        // A closed range includes both ends, so 3-4 gives two rows.
        QTest::newRow("a closed range") << QByteArray() << QByteArray("3-4") << "3,4";
        QTest::newRow("an open range") << QByteArray() << QByteArray("7-") << "7,8,9";
        // A range replaces offset and limit: 5-6 gives rows 5 and 6 despite offset=1&limit=1.
        QTest::newRow("a range in place of offset and limit") << QByteArray("offset=1&limit=1") << QByteArray("5-6") << "5,6";
        // An open range sets the start only, so limit=2 still caps the page at two rows from 4.
        QTest::newRow("an open range keeps the limit") << QByteArray("limit=2") << QByteArray("4-") << "4,5";
    }
    void paging() {
        QFETCH(QByteArray, query);
        QFETCH(QByteArray, range);
        QFETCH(QString, ids);
        QList<QJsonObject> rows;
        for (int i = 0; i < 10; ++i) rows << QJsonObject{{"id", i}};
        QCOMPARE(::ids(parsed(query, range).page(rows)), ids);
    }

    void order_data() {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QString>("ids");
        QTest::newRow("no order keeps the table's order") << QByteArray() << "a,b,c,d,e";
        // Values of n: a=2, b=null, c=10, d missing, e=2; ascending gives a,e (ties keep table
        // order), then c, then b,d as nulls.
        QTest::newRow("ascending: numbers by value, nulls and missing last") << QByteArray("order=n") << "a,e,c,b,d";
        // Descending puts b,d first, then c=10, then the tied a,e in table order.
        QTest::newRow("descending puts nulls first") << QByteArray("order=n.desc") << "b,d,c,a,e";
        QTest::newRow("nulls first when ascending") << QByteArray("order=n.asc.nullsfirst") << "b,d,a,e,c";
        QTest::newRow("nulls last when descending") << QByteArray("order=n.desc.nullslast") << "c,a,e,b,d";
        // a and e tie at n=2, and t breaks it: e has "a", a has "b"; b and d tie as nulls and
        // break the same way.
        QTest::newRow("a second key breaks ties") << QByteArray("order=n,t") << "e,a,c,b,d";
        // t values are a:"b", b:"a", c:"a", d:"c", e:"a", so d, then a, then the three "a" rows in
        // table order.
        QTest::newRow("text descending") << QByteArray("order=t.desc") << "d,a,b,c,e";
    }
    void order() {
        QFETCH(QByteArray, query);
        QFETCH(QString, ids);
        auto rows = objects(R"([{"id":"a","n":2,"t":"b"}, {"id":"b","n":null,"t":"a"}, {"id":"c","n":10,"t":"a"},
                                {"id":"d","t":"c"}, {"id":"e","n":2,"t":"a"}])");
        // sort reorders rows in place.
        parsed(query).sort(rows);
        QCOMPARE(::ids(rows), ids);
    }

    // Three summaries point at r1, r2 and r3; r2 has a deleted_at time and r3 has no recording at
    // all.
    void shapes_data() {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QString>("rows");  // the rows that pass, as shaped
        QTest::newRow("no select gives whole rows") << QByteArray("id=eq.s1") << R"([{"id":"s1","recording_id":"r1"}])";
        // A selected column the row lacks appears as null.
        QTest::newRow("named columns, a missing one null")
            << QByteArray("select=id,nope&id=eq.s1") << R"([{"id":"s1","nope":null}])";
        QTest::newRow("an outer embed keeps rows without a child")
            << QByteArray("select=id,recordings(title)")
            << R"([{"id":"s1","recordings":{"title":"Урок"}},{"id":"s2","recordings":{"title":"Старая"}},
                   {"id":"s3","recordings":null}])";
        QTest::newRow("an inner embed drops rows without a child")
            << QByteArray("select=id,recordings!inner(title)")
            << R"([{"id":"s1","recordings":{"title":"Урок"}},{"id":"s2","recordings":{"title":"Старая"}}])";
        // The filter drops s2, whose recording is deleted, though deleted_at is not shown; s3 has
        // no child and is dropped by !inner.
        QTest::newRow("an inner embed's filter on a column it does not show drops the row")
            << QByteArray("select=id,recordings!inner(title)&recordings.deleted_at=is.null")
            << R"([{"id":"s1","recordings":{"title":"Урок"}}])";
        // Without !inner the same filter only nulls the embed: s2's recording is filtered out and
        // s3 never had one.
        QTest::newRow("an outer embed's filter empties the embed only")
            << QByteArray("select=id,recordings(title)&recordings.deleted_at=is.null")
            << R"([{"id":"s1","recordings":{"title":"Урок"}},{"id":"s2","recordings":null},{"id":"s3","recordings":null}])";
        QTest::newRow("an embed with every column")
            << QByteArray("select=id,recordings!inner(*)&recordings.id=eq.r1")
            << R"([{"id":"s1","recordings":{"id":"r1","title":"Урок","deleted_at":null}}])";
        // The alias becomes the row's key and the filter's prefix; like.Ст* keeps only the
        // recording titled Старая.
        QTest::newRow("an alias names the embed in the row and in filters")
            << QByteArray("select=id,rec:recordings!inner(title)&rec.title=like.Ст*")
            << R"([{"id":"s2","rec":{"title":"Старая"}}])";
        // neq drops s1; s2's title matches; s3 stays with a null embed because the embed is outer.
        QTest::newRow("own and embedded filters together")
            << QByteArray("select=id,recordings(title)&id=neq.s1&recordings.title=eq.Старая")
            << R"([{"id":"s2","recordings":{"title":"Старая"}},{"id":"s3","recordings":null}])";
    }
    void shapes() {
        QFETCH(QByteArray, query);
        QFETCH(QString, rows);
        const auto summaries = objects(R"([{"id":"s1","recording_id":"r1"},{"id":"s2","recording_id":"r2"},
                                           {"id":"s3","recording_id":"r3"}])");
        const auto recordings = objects(R"([{"id":"r1","title":"Урок","deleted_at":null},
                                            {"id":"r2","title":"Старая","deleted_at":"2025-02-01T00:00:00Z"}])");
        // Resolves a recordings embed by the row's recording_id; any other table, or an id with no
        // recording such as r3, gives nullopt.
        const Lookup lookup = [&](const Embed& e, const QJsonObject& row) -> std::optional<QJsonObject> {
            if (e.table != "recordings") return std::nullopt;
            for (const auto& r : recordings)
                if (r.value("id") == row.value("recording_id")) return r;
            return std::nullopt;
        };
        const Query q = parsed(query);
        QJsonArray shaped;
        // matches decides whether a summary passes its own filters, embed filters and !inner;
        // shape then builds the output row.
        for (const auto& s : summaries)
            if (q.matches(s, lookup)) shaped.append(q.shape(s, lookup));
        // QJsonObject writes its keys sorted, so comparing compact text checks content regardless
        // of key order, while row order still counts.
        QCOMPARE(QJsonDocument(shaped).toJson(QJsonDocument::Compact),
                 QJsonDocument(jsonArray(rows)).toJson(QJsonDocument::Compact));
    }

    void writesLookAtTheirOwnColumnsOnly() {
        // A write has no embeds to look at: the row passes on its own columns.
        const Query q = parsed("select=id,recordings!inner(title)&recordings.deleted_at=is.null&id=eq.s3");
        const QJsonObject orphan{{"id", "s3"}, {"recording_id", "r3"}};
        // The one-argument matches checks only own columns, so the embed filter and !inner are not
        // applied.
        QVERIFY(q.matches(orphan));
        // Given a lookup that finds no recording, the same row fails on !inner.
        QVERIFY(!q.matches(orphan, [](const Embed&, const QJsonObject&) { return std::optional<QJsonObject>(); }));
    }
};

// The moc include below is needed because a Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(RestQueryTest)
#include "test_rest_query.moc"
