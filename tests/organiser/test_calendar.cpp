// The calendar over the real Repo and Api against the fake backend and the fake API server, in Berlin's time zone
// (set for the test process) and in March 2025, whose last Sunday puts the clocks forward: events, tasks and
// lessons on their days in the month and the week view, the grid's shape, the header's navigation, the dots, the
// order and texts of a day's cards, ticking a task off through the live list, opening a recording and the English
// practice, and the subscription dialog's copy, new address and failures.
#include "app/learning/english_home.h"
#include "app/organiser/calendar_link.h"
#include "app/organiser/calendar_parts.h"
#include "app/organiser/calendar_rules.h"
#include "app/organiser/calendar_screen.h"
#include "app/result/recording_screen.h"
#include "core/clock.h"
#include "core/config.h"
#include "data/repo/repo_rig.h"
#include "engine/plugin_registry.h"
#include "kit/app_bar.h"
#include "kit/button.h"
#include "kit/choice.h"
#include "kit/icon.h"
#include "kit/overlay.h"
#include "kit/refresh.h"
#include "kit/snack.h"
#include "kit/text.h"
#include "plugins/url_launcher.h"
#include "support/snack_log.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QtTest>

using app::CalendarScreen;
using app::DayCard;
using app::DayCell;

namespace {

// Wednesday, 26 March 2025; the clocks go forward in the night to Sunday the 30th.
const QDate kToday(2025, 3, 26);
const QDate kChange(2025, 3, 30);

QDate mar(int d) { return {2025, 3, d}; }

struct FakeLauncher : plugins::UrlLauncher {
    QList<QUrl> opened;
    bool launch(const QUrl& url) override {
        opened << url;
        return true;
    }
};

QStringList titles(const QList<DayCard*>& cards) {
    QStringList out;
    for (DayCard* c : cards) out << c->title();
    return out;
}

}  // namespace

class CalendarTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::RepoRig> rig_;
    std::unique_ptr<kit::Navigator> nav_;
    core::ManualClock clock_{QDateTime(kToday, QTime(10, 0))};
    CalendarScreen* screen_ = nullptr;
    QString planning_;  // the recording whose summary carries most events
    std::unique_ptr<testing::SnackLog> snacks_;

    void summary(const QString& recordingId, const QJsonArray& events) {
        rig_->backend->insertRow("summaries", {{"recording_id", recordingId}, {"events", events}});
    }
    static QJsonObject event(const QString& title, const QString& date, const QString& time = {}) {
        QJsonObject e{{"title", title}, {"date", date}};
        if (!time.isEmpty()) e.insert("time", time);
        return e;
    }
    void english(const QList<int>& days) {
        rig_->backend->insertRow("english_profile", {{"user_id", rig_->uid}, {"days", QJsonArray::fromVariantList([&] {
                                                         QVariantList l;
                                                         for (int d : days) l << d;
                                                         return l;
                                                     }())},
                                                     {"time", "19:00"}, {"minutes", 20}});
    }
    // The month's fixture: events of two recordings (one without a title), tasks open and done, with and without
    // an assignee, one written with an offset of its own, and lessons on Monday, Wednesday and Sunday.
    void fixture() {
        planning_ = rig_->recording({{"title", "Планёрка отдела продаж"}}).value("id").toString();
        const QString untitled = rig_->recording({{"title", QJsonValue::Null}}).value("id").toString();
        summary(planning_, {event("Созвон с подрядчиком", "2025-03-30", "10:00"), event("Конференция", "2025-03-30"),
                            event("Сдача отчёта", "2025-03-31", "9:30"), event("Встреча с клиентом", "2025-04-02", "12:00")});
        summary(untitled, {event("Вебинар", "2025-03-27", "18:00")});
        rig_->task("Оплатить счёт", {{"due_date", "2025-03-28"}, {"done", true}});
        rig_->task("Купить билеты", {{"due_date", "2025-03-30"}, {"done", true}});
        // Half past midnight in Moscow is still Saturday evening in Berlin: the date written counts.
        rig_->task("Позвонить юристу", {{"due_date", "2025-03-30T00:30:00+03:00"}});
        rig_->task("Отправить договор", {{"due_date", "2025-03-30"}, {"assignee", "Иван"}, {"recording_id", planning_}});
        rig_->task("Без срока", {});
        english({1, 3, 7});
    }
    void open() {
        screen_ = new CalendarScreen;
        nav_ = std::make_unique<kit::Navigator>(screen_);
        kit::markOverlayRoot(nav_.get());
        nav_->resize(420, 900);
        nav_->show();
        snacks_ = std::make_unique<testing::SnackLog>(kit::SnackHost::of(screen_));
        QTRY_VERIFY(screen_->eventsLoaded() && screen_->tasksLoaded());
        QTRY_VERIFY(!screen_->legend().isEmpty());
    }
    void openWithProfile() {
        open();
        QTRY_COMPARE(screen_->legend().size(), 3);
    }
    app::CalendarLinkDialog* dialog() const {
        const auto open = kit::Overlay::openIn(nav_.get());
        return open.isEmpty() || open.last()->isClosing() ? nullptr : qobject_cast<app::CalendarLinkDialog*>(open.last());
    }
    template <typename T>
    T* header(const char* name) const {
        return screen_->findChild<T*>(QString::fromLatin1(name));
    }
    int eventReads() const { return rig_->backend->count("GET", QStringLiteral("/rest/v1/summaries")); }

private slots:
    void initTestCase() {
        kit::motion().scale = 0;
        // The process runs in Berlin (see the test's registration): the month below has a change of clocks.
        QCOMPARE(QDateTime(kChange, QTime(12, 0)).offsetFromUtc(), 2 * 3600);
        QCOMPARE(QDateTime(mar(29), QTime(12, 0)).offsetFromUtc(), 3600);
    }
    void init() {
        rig_ = std::make_unique<testing::RepoRig>();
        clock_.setNow(QDateTime(kToday, QTime(10, 0)));
        core::setClock(&clock_);
        app::Repo::english().set(std::nullopt);
    }
    void cleanup() {
        snacks_.reset();
        screen_ = nullptr;
        nav_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        core::setClock(nullptr);
        app::Repo::english().set(std::nullopt);
        rig_.reset();
    }

    void monthRows_data() {
        QTest::addColumn<QDate>("month");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("firstColumn");
        QTest::newRow("28 days from a Monday (February 2021)") << QDate(2021, 2, 1) << 4 << 0;
        QTest::newRow("31 days from a Saturday (March 2025)") << QDate(2025, 3, 1) << 6 << 5;
        QTest::newRow("30 days from a Sunday (June 2025)") << QDate(2025, 6, 1) << 6 << 6;
        QTest::newRow("28 days from a Saturday (February 2025)") << QDate(2025, 2, 1) << 5 << 5;
        QTest::newRow("the clocks go back (October 2025)") << QDate(2025, 10, 1) << 5 << 2;
    }
    void monthRows() {
        QFETCH(QDate, month);
        QFETCH(int, rows);
        QFETCH(int, firstColumn);
        QCOMPARE(app::calendar::monthRows(month), rows);
        QCOMPARE(app::calendar::monthRows(month.addDays(month.daysInMonth() - 1)), rows);
        for (int c = 0; c < 7; ++c) QCOMPARE(app::calendar::dayInCell(month, 0, c), c < firstColumn ? 0 : c - firstColumn + 1);
        int last = 0;
        for (int c = 0; c < 7; ++c) last = qMax(last, app::calendar::dayInCell(month, rows - 1, c));
        QCOMPARE(last, month.daysInMonth());
    }

    // Every entry on its day of a month with a change of clocks, the dots they give, and a day's cards in order:
    // the lesson, the events without a time first, then the tasks in the list's order.
    void monthViewPutsEntriesOnTheirDays() {
        fixture();
        openWithProfile();
        QVERIFY(!screen_->appBar()->isVisible());
        QCOMPARE(screen_->periodTitle(), QStringLiteral("Март 2025"));
        QCOMPARE(screen_->gridRows(), 6);
        QCOMPARE(screen_->cells().size(), 31);
        QCOMPARE(screen_->legend(), (QStringList{"события", "сроки задач", "English"}));
        QCOMPARE(screen_->dayTitles(), QStringList{"Среда, 26 марта"});

        const auto marks = [&](int d) {
            const DayCell* c = screen_->cell(mar(d));
            return QList<bool>{c->marks().lesson, c->marks().event, c->marks().task};
        };
        QCOMPARE(marks(24), (QList<bool>{false, false, false}));  // a lesson weekday, but past
        QCOMPARE(marks(26), (QList<bool>{true, false, false}));   // today is a lesson weekday
        QCOMPARE(marks(27), (QList<bool>{false, true, false}));
        QCOMPARE(marks(28), (QList<bool>{false, false, false}));  // its only task is done
        QCOMPARE(marks(29), (QList<bool>{false, false, false}));
        QCOMPARE(marks(30), (QList<bool>{true, true, true}));
        QCOMPARE(marks(31), (QList<bool>{true, true, false}));
        QVERIFY(screen_->cell(kToday)->today() && screen_->cell(kToday)->selected());
        QVERIFY(!screen_->cell(mar(30))->today() && !screen_->cell(mar(30))->selected());

        const QList<DayCard*> today = screen_->cards(kToday);
        QCOMPARE(today.size(), 1);
        QCOMPARE(today[0]->kind(), DayCard::Kind::Lesson);
        QCOMPARE(today[0]->lead(), QStringLiteral("19:00"));
        QCOMPARE(today[0]->title(), QStringLiteral("Занятие с Орви · English"));
        QCOMPARE(today[0]->subtitle(), QStringLiteral("20 мин"));
        QVERIFY(today[0]->tappable());

        QTest::mouseClick(screen_->cell(kChange), Qt::LeftButton);
        QCOMPARE(screen_->selected(), kChange);
        QVERIFY(screen_->cell(kChange)->selected());
        QCOMPARE(screen_->dayTitles(), QStringList{"Воскресенье, 30 марта"});
        const QList<DayCard*> cards = screen_->cards(kChange);
        QCOMPARE(titles(cards), (QStringList{"Занятие с Орви · English", "Конференция", "Созвон с подрядчиком",
                                              "Отправить договор", "Позвонить юристу", "Купить билеты"}));
        QCOMPARE(cards[1]->lead(), QStringLiteral("весь\nдень"));
        QCOMPARE(cards[1]->subtitle(), QStringLiteral("Планёрка отдела продаж"));
        QCOMPARE(cards[2]->lead(), QStringLiteral("10:00"));
        QCOMPARE(cards[3]->subtitle(), QStringLiteral("Иван · срок задачи"));
        QVERIFY(cards[3]->tappable() && !cards[3]->check()->isChecked() && !cards[3]->struck());
        QCOMPARE(cards[4]->subtitle(), QStringLiteral("срок задачи"));
        QVERIFY(!cards[4]->tappable());
        QVERIFY(!cards[4]->findChild<kit::Icon*>(QStringLiteral("chevron")));
        QVERIFY(cards[5]->struck() && cards[5]->check()->isChecked());
        QCOMPARE(cards[5]->titleLabel()->textStyle().ink.role, kit::Role::Muted);

        screen_->select(mar(27));
        QCOMPARE(screen_->cards(mar(27))[0]->subtitle(), QString());  // a recording without a title
        screen_->select(mar(28));
        QVERIFY(screen_->cards(mar(28))[0]->struck());
        screen_->select(mar(29));
        QCOMPARE(screen_->emptyText(mar(29)), std::optional<QString>(QStringLiteral("На этот день ничего нет")));
    }

    // The week of the selected day, its arrows by seven days across the end of the month, and back to the month of
    // the selected day.
    void weekViewAndNavigation() {
        fixture();
        openWithProfile();
        screen_->select(kChange);
        QTest::mouseClick(screen_->modeBar(), Qt::LeftButton, {},
                          QPoint(screen_->modeBar()->width() * 3 / 4, screen_->modeBar()->height() / 2));
        QVERIFY(screen_->weekMode());
        QCOMPARE(screen_->periodTitle(), QStringLiteral("24 мар. — 30 мар."));
        QCOMPARE(screen_->dayTitles().size(), 7);
        QCOMPARE(screen_->dayTitles().first(), QStringLiteral("Понедельник, 24 марта"));
        QCOMPARE(screen_->dayTitles().last(), QStringLiteral("Воскресенье, 30 марта"));
        QVERIFY(screen_->cells().isEmpty());
        QCOMPARE(screen_->emptyText(mar(24)), std::optional<QString>(QStringLiteral("—")));
        QCOMPARE(screen_->cards(kToday).size(), 1);
        QCOMPARE(screen_->cards(kChange).size(), 6);

        header<QAbstractButton>("calendarForward")->click();
        QCOMPARE(screen_->selected(), QDate(2025, 4, 6));
        QCOMPARE(screen_->month(), QDate(2025, 4, 1));
        QCOMPARE(screen_->periodTitle(), QStringLiteral("31 мар. — 6 апр."));
        QCOMPARE(titles(screen_->cards(mar(31))), (QStringList{"Занятие с Орви · English", "Сдача отчёта"}));
        QCOMPARE(screen_->cards(mar(31))[1]->lead(), QStringLiteral("9:30"));
        QCOMPARE(titles(screen_->cards(QDate(2025, 4, 2))), (QStringList{"Занятие с Орви · English", "Встреча с клиентом"}));

        // Back to the month: the one of the selected day, not the one the week view started from.
        screen_->setWeekMode(false);
        QCOMPARE(screen_->periodTitle(), QStringLiteral("Апрель 2025"));
        QCOMPARE(screen_->gridRows(), 5);
        QCOMPARE(screen_->dayTitles(), QStringList{"Воскресенье, 6 апреля"});

        // The month's arrows keep the selected day, also across a year.
        for (int i = 0; i < 9; ++i) header<QAbstractButton>("calendarForward")->click();
        QCOMPARE(screen_->periodTitle(), QStringLiteral("Январь 2026"));
        QCOMPARE(screen_->selected(), QDate(2025, 4, 6));
        QCOMPARE(screen_->dayTitles(), QStringList{"Воскресенье, 6 апреля"});
        QVERIFY(!screen_->cell(QDate(2025, 4, 6)));
        header<QAbstractButton>("calendarBack")->click();
        QCOMPARE(screen_->month(), QDate(2025, 12, 1));

        header<QAbstractButton>("calendarToday")->click();
        QCOMPARE(screen_->month(), QDate(2025, 3, 1));
        QCOMPARE(screen_->selected(), kToday);
        screen_->setWeekMode(true);
        header<QAbstractButton>("calendarBack")->click();
        QCOMPARE(screen_->selected(), mar(19));
        header<QAbstractButton>("calendarToday")->click();
        QCOMPARE(screen_->selected(), kToday);
        QCOMPARE(screen_->periodTitle(), QStringLiteral("24 мар. — 30 мар."));
    }

    // Settings without weekdays give no lessons and no legend entry; settings saved later (the wizard) show at once.
    void lessonsFollowTheSettings() {
        english({});
        open();
        QTRY_VERIFY(app::Repo::english().value().has_value());
        QCOMPARE(screen_->legend(), (QStringList{"события", "сроки задач"}));
        for (DayCell* c : screen_->cells()) QVERIFY(!c->marks().lesson);
        QCOMPARE(screen_->emptyText(kToday), std::optional<QString>(QStringLiteral("На этот день ничего нет")));

        app::EnglishProfile thursdays(QList<int>{4});
        testing::run(app::Repo::saveEnglishProfile(thursdays));
        QCOMPARE(screen_->legend().size(), 3);
        QVERIFY(screen_->cell(mar(27))->marks().lesson);
        QVERIFY(!screen_->cell(mar(20))->marks().lesson);
        screen_->select(mar(27));
        QCOMPARE(screen_->cards(mar(27))[0]->lead(), QStringLiteral("19:00"));
    }

    // The calendar tab lives on in the desktop layout: a day that turns while it is open moves the today mark, and
    // the lesson of the day that has passed goes.
    void theTodayMarkFollowsTheDay() {
        fixture();
        clock_.setNow(QDateTime(kToday, QTime(23, 59)));
        openWithProfile();
        QVERIFY(screen_->cell(kToday)->today());
        QVERIFY(screen_->cell(kToday)->marks().lesson);

        clock_.setNow(QDateTime(mar(27), QTime(0, 1)));
        nav_->hide();
        nav_->show();
        QVERIFY(!screen_->cell(kToday)->today());
        QVERIFY(screen_->cell(mar(27))->today());
        QVERIFY(!screen_->cell(kToday)->marks().lesson);
        QVERIFY(screen_->cell(mar(30))->marks().lesson);
    }

    // A failed read of the settings hides the lessons; a failed read of the events shows days without them.
    void failedReadsShowEmptyDays() {
        fixture();
        rig_->backend->failNext(QStringLiteral("/rest/v1/english_profile"), 1);
        rig_->backend->failNext(QStringLiteral("/rest/v1/summaries"), 1);
        screen_ = new CalendarScreen;
        nav_ = std::make_unique<kit::Navigator>(screen_);
        nav_->show();
        QTRY_VERIFY(screen_->eventsLoaded() && screen_->tasksLoaded());
        QTRY_COMPARE(rig_->backend->count("GET", QStringLiteral("/rest/v1/english_profile")), 1);
        QCOMPARE(screen_->legend().size(), 2);
        QVERIFY(!screen_->cell(kChange)->marks().event && screen_->cell(kChange)->marks().task);
        // F5 reads the events again.
        QTest::keyClick(screen_->scroll(), Qt::Key_F5);
        QTRY_VERIFY(screen_->cell(kChange) && screen_->cell(kChange)->marks().event);
    }

    // The box asks for the change and keeps showing the list's value until the list brings it.
    void checkBoxFollowsTheTaskList() {
        fixture();
        openWithProfile();
        screen_->select(kChange);
        DayCard* card = screen_->cards(kChange)[3];
        const QString id = card->task()->id;
        rig_->backend->failNext(QStringLiteral("/rest/v1/tasks"), 1);
        QTest::mouseClick(card->check(), Qt::LeftButton);
        QVERIFY(!card->check()->isChecked());
        QTRY_COMPARE(rig_->backend->count("PATCH", QStringLiteral("/rest/v1/tasks")), 1);
        QVERIFY(!rig_->backend->row("tasks", id)->value("done").toBool());
        QTest::qWait(50);
        QVERIFY(!screen_->cards(kChange)[3]->check()->isChecked());
        QVERIFY(snacks_->seen.isEmpty());

        card = screen_->cards(kChange)[3];
        QTest::mouseClick(card->check(), Qt::LeftButton);
        QVERIFY(!card->check()->isChecked());
        QTRY_VERIFY(rig_->backend->row("tasks", id)->value("done").toBool());
        QCOMPARE(rig_->lastBody("PATCH", QStringLiteral("/rest/v1/tasks")).toObject().value("done"), QJsonValue(true));
        QTRY_VERIFY(screen_->cards(kChange)[3]->check()->isChecked());
        QVERIFY(screen_->cards(kChange)[3]->struck());
        QVERIFY(screen_->cell(kChange)->marks().task);  // "Позвонить юристу" is still open
    }

    // An event's card opens its recording and, once that page has closed, the events are read again; the lesson
    // opens the English practice as a page with a way back.
    void cardsOpenTheirPages() {
        fixture();
        openWithProfile();
        screen_->select(kChange);
        const int reads = eventReads();
        QTest::mouseClick(screen_->cards(kChange)[2], Qt::LeftButton);
        QCOMPARE(nav_->depth(), 2);
        auto* recording = qobject_cast<app::RecordingScreen*>(nav_->top());
        QVERIFY(recording);
        QCOMPARE(recording->recordingId(), planning_);
        QCOMPARE(eventReads(), reads);
        summary(rig_->recording({{"title", "Разбор"}}).value("id").toString(), {event("Новое событие", "2025-03-30", "15:00")});
        nav_->pop();
        QTRY_COMPARE(eventReads(), reads + 1);
        QTRY_COMPARE(screen_->cards(kChange).size(), 7);

        QTest::mouseClick(screen_->cards(kChange)[0], Qt::LeftButton);
        QCOMPARE(nav_->depth(), 2);
        auto* page = qobject_cast<kit::Page*>(nav_->top());
        QVERIFY(page && page->findChild<app::EnglishScreen*>());
        QVERIFY(page->findChild<kit::AppBar*>()->backButton()->isVisible());
        nav_->pop();

        // The refresh button reads again too.
        header<QAbstractButton>("calendarRefresh")->click();
        QTRY_COMPARE(eventReads(), reads + 2);
    }

    // Pushed as a page it has a bar "Календарь" with a way back; as the first page (a tab) it has none.
    void barOnlyWhenPushed() {
        auto* first = new QWidget;
        nav_ = std::make_unique<kit::Navigator>(first);
        nav_->resize(420, 900);
        nav_->show();
        screen_ = new CalendarScreen;
        nav_->open(screen_);
        QTRY_VERIFY(screen_->appBar()->isVisible());
        QCOMPARE(screen_->appBar()->titleLabel()->text(), QStringLiteral("Календарь"));
        QVERIFY(screen_->pushed());
        screen_->appBar()->backButton()->click();
        QTRY_COMPARE(nav_->depth(), 1);
    }

    // Copying puts the address on the clipboard, closes the dialog and says so; the outside service opens.
    void subscriptionCopies() {
        open();
        auto launcher = std::make_shared<FakeLauncher>();
        engine::PluginRegistry::instance().set<plugins::UrlLauncher>(launcher);
        core::mutableConfig().calendarPageUrl = QStringLiteral("https://calendar.example.com/");
        screen_->subscribeButton()->click();
        QTRY_VERIFY(dialog());
        const QString url = dialog()->url();
        QVERIFY2(url.endsWith(QStringLiteral("/calendar/feed.ics")), qPrintable(url));
        QCOMPARE(dialog()->linkLabel()->text(), url);
        QVERIFY(dialog()->linkLabel()->selectable());
        QCOMPARE(rig_->api->bodies(QStringLiteral("/calendar/link")).last().value("reset"), QJsonValue(false));

        QVERIFY(dialog()->trigger(QStringLiteral("Яндекс Календарь")));
        QCOMPARE(launcher->opened, QList<QUrl>{QUrl("https://calendar.example.com/")});
        engine::PluginRegistry::instance().set<plugins::UrlLauncher>(nullptr);

        QVERIFY(dialog()->trigger(QStringLiteral("Скопировать")));
        QCOMPARE(QGuiApplication::clipboard()->text(), url);
        QTRY_VERIFY(!dialog());
        QCOMPARE(snacks_->seen, QStringList{"Ссылка скопирована"});
    }

    void subscriptionFailureOpensNothing() {
        open();
        rig_->api->setReply(QStringLiteral("/calendar/link"), 500, R"({"detail":"Сервис недоступен"})");
        screen_->subscribeButton()->click();
        QTRY_COMPARE(snacks_->seen.size(), 1);
        QVERIFY2(snacks_->seen[0].startsWith(QStringLiteral("Не удалось получить ссылку: ")), qPrintable(snacks_->seen[0]));
        QVERIFY(snacks_->seen[0].size() > QStringLiteral("Не удалось получить ссылку: ").size());
        QTest::qWait(50);
        QVERIFY(kit::Overlay::openIn(nav_.get()).isEmpty());
    }

    // A new address replaces the shown one; a failed one keeps it and says why.
    void newLink() {
        open();
        screen_->subscribeButton()->click();
        QTRY_VERIFY(dialog());
        const QString old = dialog()->url();

        rig_->api->setReply(QStringLiteral("/calendar/link"), 500, R"({"detail":"Сервис недоступен"})");
        QVERIFY(dialog()->trigger(QStringLiteral("Новая ссылка")));
        QTRY_COMPARE(snacks_->seen.size(), 1);
        QVERIFY2(snacks_->seen[0].startsWith(QStringLiteral("Не удалось получить ссылку: ")), qPrintable(snacks_->seen[0]));
        QVERIFY(dialog());
        QCOMPARE(dialog()->url(), old);
        QCOMPARE(dialog()->linkLabel()->text(), old);
        QVERIFY(!dialog()->resetButton()->busy());

        QVERIFY(dialog()->trigger(QStringLiteral("Новая ссылка")));
        QTRY_VERIFY(dialog()->url() != old);
        QVERIFY(dialog()->url().endsWith(QStringLiteral("?v=2")));
        QCOMPARE(dialog()->linkLabel()->text(), dialog()->url());
        QCOMPARE(rig_->api->bodies(QStringLiteral("/calendar/link")).last().value("reset"), QJsonValue(true));
        QCOMPARE(snacks_->seen.size(), 1);
    }
};

QTEST_MAIN(CalendarTest)
#include "test_calendar.moc"
