// The admin panel over the real Repo and API client against the fake backend and the fake API server on loopback:
// the right checked on the page, the load and its failure, the search's debounce, encoding and order of replies,
// the chart's bars, the figures' texts and what happens when the page has closed.
#include "app/account/admin_parts.h"
#include "app/account/admin_screen.h"
#include "app/account/admin_style.h"
#include "core/launch.h"
#include "data/repo/repo_rig.h"
#include "kit/field.h"
#include "kit/progress.h"
#include "kit/refresh.h"
#include "kit/text.h"
#include "support/page_window.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QtTest>

using app::AdminScreen;
using app::AdminUserRow;
namespace admin = app::admin;

namespace {

// The path of every user-list request the page sends; userQueries filters the fake server's log by
// it.
const QByteArray kUsers = "/admin/users";

// Starts from the fake's default statistics and replaces only the daily series and the week's
// recording errors, so every other figure keeps its default.
QJsonObject statsWith(const QJsonArray& series, int errors7) {
    QJsonObject stats = fakes::FakeApi::defaultAdminStats();
    stats.insert("series", series);
    QJsonObject recordings = stats.value("recordings").toObject();
    recordings.insert("errors7", errors7);
    stats.insert("recordings", recordings);
    return stats;
}

// One entry per day, oldest first and ending today; flatSeries(30, n) spans today minus 29 days
// through today, each with the same n.
QJsonArray flatSeries(int days, int n) {
    QJsonArray out;
    const QDate today = QDate::currentDate();
    for (int back = days - 1; back >= 0; --back)
        out.append(QJsonObject{{"day", today.addDays(-back).toString(Qt::ISODate)}, {"n", n}});
    return out;
}

}  // namespace

// Each test gets a fresh repository rig from init and tears down the window, pending deletions,
// the profile and the rig in cleanup.
class AdminTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::RepoRig> rig_;
    std::unique_ptr<testing::PageWindow> win_;
    QPointer<AdminScreen> page_;

    // Sets the shared signed-in profile; an open page reacts to the change without being reopened.
    void signIn(bool admin) {
        app::Profile p;
        p.onboarded = true;
        p.isAdmin = admin;
        app::Repo::me().set(p);
    }
    // Replacing win_ destroys any earlier window; page_ is a QPointer, so it turns null once the
    // page is deleted.
    AdminScreen* open() {
        win_ = std::make_unique<testing::PageWindow>();
        page_ = new AdminScreen;
        win_->nav->open(page_);
        return page_;
    }
    // Open as an admin and wait for the first load.
    AdminScreen* loaded() {
        signIn(true);
        open();
        // QTRY_VERIFY returns from the enclosing function on failure, which only compiles in a
        // void function, hence the lambda inside this pointer-returning helper.
        [&] { QTRY_VERIFY(page_->stats() && page_->users().size() == rig_->api->adminUsers.size()); }();
        return page_;
    }
    // The raw query of each user-list request in the order sent, the first load's included.
    QList<QByteArray> userQueries() const {
        QList<QByteArray> out;
        for (const auto& r : rig_->api->requests())
            if (r.path == kUsers) out << r.rawQuery;
        return out;
    }
    // Emails in the order findChildren returns the tiles, which the tests compare as the list's
    // order.
    QStringList emails() const {
        QStringList out;
        for (auto* tile : page_->findChildren<admin::UserTile*>())
            out << tile->findChild<kit::TextLabel*>("userEmail")->text();
        return out;
    }
    admin::Kpi* kpi(const QString& label) const { return page_->findChild<admin::Kpi*>("kpi:" + label); }
    // Sets every text back to back with no wait, as keys typed faster than the search's debounce.
    void type(const QStringList& steps) {
        for (const QString& t : steps) page_->searchField()->lineEdit()->setText(t);
    }
    // Runs the pull-to-refresh coroutine with the page as its context and no completion callback.
    void refresh() { core::launch(page_, page_->findChild<kit::RefreshArea*>()->refresh(), {}); }

private slots:
    void initTestCase() { kit::motion().scale = 0; }
    void init() { rig_ = std::make_unique<testing::RepoRig>(); }
    // Flushing deferred deletions after the window goes ensures nothing queued by deleteLater
    // outlives the rig reset last.
    void cleanup() {
        win_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app::Repo::me().set(std::nullopt);
        rig_.reset();
    }

    // ---- texts ----

    void numberText_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("text");
        // Missing and null both give the dash; a string value is shown unchanged.
        QTest::newRow("a whole number without decimals") << QJsonValue(7.0) << "7";
        QTest::newRow("a fraction as given, with a point") << QJsonValue(123.5) << "123.5";
        QTest::newRow("large, without digit groups") << QJsonValue(1234567.0) << "1234567";
        QTest::newRow("negative") << QJsonValue(-3.0) << "-3";
        QTest::newRow("a text as it is") << QJsonValue("12+") << "12+";
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "—";
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "—";
    }
    void numberText() {
        QFETCH(QJsonValue, value);
        QFETCH(QString, text);
        QCOMPARE(admin::numberText(value), text);
    }

    void modeTitle_data() {
        QTest::addColumn<QJsonValue>("mode");
        QTest::addColumn<QString>("title");
        QTest::newRow("lesson") << QJsonValue("lesson") << "Урок";
        QTest::newRow("interview") << QJsonValue("interview") << "Собеседование";
        QTest::newRow("tutor") << QJsonValue("tutor") << "Репетитор";
        QTest::newRow("auto") << QJsonValue("auto") << "Авто";
        // An unknown mode id passes through as its own text.
        QTest::newRow("an id outside the table as it is") << QJsonValue("podcast") << "podcast";
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "—";
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "—";
    }
    void modeTitle() {
        QFETCH(QJsonValue, mode);
        QFETCH(QString, title);
        QCOMPARE(admin::modeTitle(mode), title);
    }

    void userSubtitles() {
        // A null name and a null last activity give the "no name" and "never visited" parts.
        const auto never = AdminUserRow::fromMap({{"email", "a@b.test"}, {"display_name", QJsonValue::Null},
                                                  {"last_active", QJsonValue::Null}, {"recordings", 0}, {"minutes_month", 0}});
        QCOMPARE(admin::userSubtitle(never), QStringLiteral("без имени · не заходил · записей: 0 · 0 мин в этом мес."));
        const auto seen = AdminUserRow::fromMap({{"display_name", "Вера"}, {"last_active", "2025-03-07T12:00:00Z"},
                                                 {"recordings", 12}, {"minutes_month", 90.5}});
        // A map without an email leaves the optional empty.
        QVERIFY(!seen.email);
        QCOMPARE(admin::userSubtitle(seen), QStringLiteral("Вера · был 7\u00a0мар. · записей: 12 · 90.5 мин в этом мес."));
    }

    // ---- the right ----

    void withoutTheRightThePageRefusesAndAsksNothing() {
        signIn(false);
        open();
        // Gives any load time to start before the request count is checked.
        QTest::qWait(300);
        QVERIFY(page_->findChild<kit::TextLabel*>("adminRefusal")->isVisible());
        QCOMPARE(page_->findChild<kit::TextLabel*>("adminRefusal")->text(),
                 QStringLiteral("Нет доступа: раздел только для администраторов"));
        QVERIFY(!page_->findChild<kit::RefreshArea*>()->isVisible());
        // Neither F5 nor a refresh asks the server.
        testing::run(AdminScreen::load(page_));
        QCOMPARE(rig_->api->requests().size(), 0);

        // The right granted later: the page loads.
        signIn(true);
        // Signing in alone starts the load on the already open page.
        QTRY_VERIFY(page_->stats());
        QVERIFY(!page_->findChild<kit::TextLabel*>("adminRefusal")->isVisible());
        // Signing out leaves nothing of what was shown.
        app::Repo::me().set(std::nullopt);
        QVERIFY(!page_->stats() && page_->users().isEmpty());
        QVERIFY(page_->findChildren<admin::UserTile*>().isEmpty());
        QVERIFY(page_->findChild<kit::TextLabel*>("adminRefusal")->isVisible());
    }

    // ---- the load ----

    void theLoadShowsEverySectionAndAllUsers() {
        signIn(true);
        open();
        // The circle shows until the replies are in.
        QVERIFY(page_->findChild<kit::ProgressRing*>("adminProgress"));
        // The first load asks for the list with an empty query, that is, all users.
        QTRY_COMPARE(page_->users().size(), 3);
        QCOMPARE(userQueries(), QList<QByteArray>{"q="});
        // The progress ring is removed once the replies are in, not just hidden.
        QVERIFY(!page_->findChild<kit::ProgressRing*>("adminProgress"));
        QCOMPARE(kpi("DAU")->value()->text(), QStringLiteral("2"));
        QCOMPARE(kpi("За 7 дней")->value()->text(), QStringLiteral("+1"));
        QCOMPARE(kpi("За 7 дней")->findChild<kit::TextLabel*>("kpiCaption")->text(), QStringLiteral("+3 за 30"));
        QCOMPARE(kpi("Минут")->value()->text(), QStringLiteral("340"));
        QStringList chips;
        for (auto* c : page_->findChildren<admin::ModeChip*>()) chips << c->text();
        QCOMPARE(chips, (QStringList{"Лекция · 7", "Встреча · 4", "— · 1"}));
        QCOMPARE(emails(), (QStringList{"ivan.petrov@mail.test", "anna.smirnova@mail.test", "maxim@mail.test"}));
        auto* bars = page_->findChild<admin::Bars*>();
        QCOMPARE(bars->findChild<kit::TextLabel*>("barsCaption")->text(), QStringLiteral("DAU за 30 дней · максимум 4"));
        // A 30-day series starts 29 days before today.
        QCOMPARE(bars->findChild<kit::TextLabel*>("barsFirstDay")->text(), admin::dayText(QDate::currentDate().addDays(-29).toString(Qt::ISODate)));
    }

    void aFailedLoadIsShownAndKeepsWhatWasThere() {
        loaded();
        rig_->api->setReply("/admin/stats", 500, R"({"detail":"База недоступна"})");
        refresh();
        QTRY_VERIFY(page_->error());
        auto* error = page_->findChild<kit::TextLabel*>("adminError");
        QCOMPARE(error->text(), QStringLiteral("База недоступна"));
        QCOMPARE(error->textStyle().ink.resolve(), kit::color(kit::Role::Danger));
        // The figures and users from the earlier load stay after the failure.
        QVERIFY(page_->stats() && kpi("DAU"));
        QCOMPARE(page_->users().size(), 3);

        // A failure without a detail names the status; the next good load clears the text.
        rig_->api->setReply("/admin/users", 500, "{}");
        refresh();
        // With no detail in the body, the text falls back to the status.
        QTRY_COMPARE(page_->findChild<kit::TextLabel*>("adminError")->text(), QStringLiteral("Ошибка сервера 500"));
        refresh();
        QTRY_VERIFY(!page_->error());
        // A good load removes the error label entirely.
        QVERIFY(!page_->findChild<kit::TextLabel*>("adminError"));
    }

    void aFirstLoadThatFailsShowsTheTextInsteadOfTheCircle() {
        rig_->api->setReply("/admin/stats", 403, R"({"detail":"Нет доступа"})");
        signIn(true);
        open();
        QTRY_VERIFY(page_->error());
        QCOMPARE(*page_->error(), QStringLiteral("Нет доступа"));
        QVERIFY(!page_->findChild<kit::ProgressRing*>("adminProgress"));
        QVERIFY(!kpi("DAU"));
    }

    // ---- the search ----

    void typingQuicklySendsOneSearchAfterTheLastKey() {
        loaded();
        type({"ив", "ива", "иван"});
        // Two queries: the first load's and one search after the last key.
        QTRY_COMPARE(userQueries().size(), 2);
        QCOMPARE(userQueries().last(), QByteArray("q=%D0%B8%D0%B2%D0%B0%D0%BD"));
        QTRY_COMPARE(emails(), QStringList{"ivan.petrov@mail.test"});
        // Waits beyond the debounce to prove no further search went out.
        QTest::qWait(600);
        QCOMPARE(userQueries().size(), 2);
        // The statistics are not asked for again.
        int stats = 0;
        for (const auto& r : rig_->api->requests()) stats += r.path == QLatin1String("/admin/stats");
        QCOMPARE(stats, 1);
    }

    void theSearchTextIsSentAsAQueryComponent_data() {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QByteArray>("query");
        // The text is form-encoded: a space becomes a plus and the at sign is percent-encoded.
        QTest::newRow("a space and an at sign") << QStringList{"a b@c"} << QByteArray("q=a+b%40c");
        // Clearing the field within the debounce sends only the empty query, which lists all
        // users.
        QTest::newRow("emptied: all users") << QStringList{"x", ""} << QByteArray("q=");
    }
    void theSearchTextIsSentAsAQueryComponent() {
        QFETCH(QStringList, typed);
        QFETCH(QByteArray, query);
        loaded();
        type(typed);
        QTRY_COMPARE(userQueries().size(), 2);
        QCOMPARE(userQueries().last(), query);
    }

    void onlyTheNewestRequestsListIsShown() {
        loaded();
        // A search whose reply comes after the next one's.
        rig_->api->queueDelays(QString::fromLatin1(kUsers), {800});
        type({"ив"});
        QTRY_COMPARE(userQueries().size(), 2);
        type({"анна"});
        QTRY_COMPARE(emails(), QStringList{"anna.smirnova@mail.test"});
        // Waits past the delayed reply to prove the stale list does not replace the newer one.
        QTest::qWait(1000);
        QCOMPARE(emails(), QStringList{"anna.smirnova@mail.test"});

        // The same for a refresh whose user list is overtaken by a search typed meanwhile.
        rig_->api->queueDelays(QString::fromLatin1(kUsers), {800});
        refresh();
        // Four queries so far: the first load, the two searches and the refresh.
        QTRY_COMPARE(userQueries().size(), 4);
        type({"max"});
        QTRY_COMPARE(emails(), QStringList{"maxim@mail.test"});
        // The refresh's delayed list arrives only after the search's, and still must not replace
        // it.
        QTRY_VERIFY(!page_->findChild<kit::RefreshArea*>()->refreshing());
        QCOMPARE(emails(), QStringList{"maxim@mail.test"});
    }

    void aFailedSearchLeavesTheList() {
        loaded();
        rig_->api->setReply("/admin/users", 500, "{}");
        type({"иван"});
        QTRY_COMPARE(userQueries().size(), 2);
        // Gives the failed reply time to land; the list stays and no page error is shown.
        QTest::qWait(200);
        QCOMPARE(emails().size(), 3);
        QVERIFY(!page_->error());
    }

    void nothingRunsAfterThePageHasClosed() {
        loaded();
        type({"иван"});
        // The delayed statistics keep the refresh in flight as the page is popped.
        rig_->api->setDelay("/admin/stats", 300);
        refresh();
        win_->nav->popPage(page_);
        QTRY_VERIFY(!page_);
        // Waits longer than the statistics delay and the search's debounce together.
        QTest::qWait(700);
        // No search went out after the page closed; the late load landed on nothing.
        QCOMPARE(userQueries().size(), 2);
    }

    // ---- the figures ----

    void aFlatSeriesDrawsFloorBarsAndTheLastInTheAccent() {
        // An all-zero series: the caption's maximum is still 1, and no bar has zero height.
        rig_->api->adminStats = statsWith(flatSeries(30, 0), 0);
        loaded();
        auto* chart = page_->findChild<admin::BarsChart*>();
        QCOMPARE(page_->findChild<admin::Bars*>()->findChild<kit::TextLabel*>("barsCaption")->text(),
                 QStringLiteral("DAU за 30 дней · максимум 1"));
        const QList<QRectF> bars = chart->barRects();
        QCOMPARE(bars.size(), 30);
        for (const QRectF& b : bars) {
            // Each bar keeps a 4 px floor and sits on the chart's bottom edge.
            QCOMPARE(b.height(), 4.0);
            QCOMPARE(b.bottom(), double(app::admin_style::kBarsHeight));
        }
        // The tooltip over a bar gives its day and count.
        QCOMPARE(chart->tipAt(bars.last().center().toPoint()),
                 admin::dayText(QDate::currentDate().toString(Qt::ISODate)) + QStringLiteral(": 0"));
        QCOMPARE(kpi("Ошибки")->value()->color(), kit::color(kit::Role::Text));

        // The highest bar fills the row; a failure in the week turns "Ошибки" to the danger colour.
        QJsonArray series = flatSeries(30, 3);
        series[10] = QJsonObject{{"day", "2025-03-01"}, {"n", 6}};
        rig_->api->adminStats = statsWith(series, 1);
        refresh();
        QTRY_COMPARE(kpi("Ошибки")->value()->color(), kit::color(kit::Role::Danger));
        // The refresh rebuilt the chart, so it is looked up again.
        chart = page_->findChild<admin::BarsChart*>();
        // The highest value fills the whole row: 66 px of range plus the 4 px floor, 70 px.
        QCOMPARE(chart->barRects()[10].height(), 70.0);
        // A bar scales by n over the maximum above the floor: 3 of 6 gives 3 × 66 / 6 + 4 = 37 px.
        QCOMPARE(chart->barRects()[0].height(), 3 * 66.0 / 6 + 4);
    }

    void anEmptySeriesHasNoDateRow() {
        // An empty series keeps the caption's maximum of 1 and draws no bars.
        rig_->api->adminStats = statsWith({}, 0);
        loaded();
        auto* bars = page_->findChild<admin::Bars*>();
        QVERIFY(bars->chart()->barRects().isEmpty());
        QCOMPARE(bars->findChild<kit::TextLabel*>("barsCaption")->text(), QStringLiteral("DAU за 30 дней · максимум 1"));
        QVERIFY(!bars->findChild<kit::TextLabel*>("barsFirstDay"));
    }

    void aLongValueShrinksToItsTile() {
        QJsonObject stats = fakes::FakeApi::defaultAdminStats();
        stats.insert("users", QJsonObject{{"total", 123456789012.0}, {"today", 1}, {"d7", 2}, {"d30", 3}});
        rig_->api->adminStats = stats;
        loaded();
        admin::FitValue* value = kpi("Всего")->value();
        // Waits for layout to give the value a width before its fit is measured.
        QTRY_VERIFY(value->width() > 0);
        QCOMPARE(value->text(), QStringLiteral("123456789012"));
        QVERIFY(value->fittedPx() < app::admin_style::kValuePx);
        // The shrunk font's advance for the whole text fits inside the value's width.
        QVERIFY(QFontMetricsF(kit::displayFont(value->fittedPx())).horizontalAdvance(value->text()) <= value->width());
        // A short value keeps the full size.
        QCOMPARE(kpi("DAU")->value()->fittedPx(), app::admin_style::kValuePx);
    }
};

QTEST_MAIN(AdminTest)
#include "test_admin.moc"
