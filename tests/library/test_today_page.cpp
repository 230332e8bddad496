// The Today tab over the real Repo against the fake backend: the greeting by the hour of a manual clock, the name
// card and its save, which events and tasks the nearest section picks (and that it shows nothing when there is
// nothing), a swiped task that comes back when its write fails, the three newest recordings, and the hooks.
#include "app/library/today_page.h"
#include "app/library/today_parts.h"
#include "app/result/recording_screen.h"
#include "app/ui/recording_tile.h"
#include "core/clock.h"
#include "data/repo/repo_rig.h"
#include "kit/button.h"
#include "kit/card.h"
#include "kit/field.h"
#include "kit/navigator.h"
#include "kit/overlay.h"
#include "kit/snack.h"
#include "kit/swipe_row.h"
#include "kit/style.h"
#include "kit/text.h"
#include "support/focus_marks.h"

#include <QLineEdit>
#include <QtTest>

using app::TodayPage;
using Dir = kit::SwipeRow::Direction;

namespace {

// Wednesday, 12 March 2025.
const QDate kToday(2025, 3, 12);

QString day(int fromToday) { return kToday.addDays(fromToday).toString(Qt::ISODate); }

}  // namespace

class TodayPageTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::RepoRig> rig_;
    std::unique_ptr<kit::Navigator> nav_;
    core::ManualClock clock_{QDateTime(kToday, QTime(10, 0))};
    TodayPage* page_ = nullptr;
    QStringList recorded_;
    int asked_ = 0;
    int imported_ = 0;

    void profile(QJsonObject values) {
        rig_->backend->updateRow("profiles", rig_->uid, values);
    }
    void open(int width = 390) {
        app::routes::TodayHooks hooks;
        hooks.onRecord = [this](const QString& mode) { recorded_ << mode; };
        hooks.onAsk = [this] { ++asked_; };
        hooks.onImportCall = [this] { ++imported_; };
        page_ = new TodayPage(std::move(hooks));
        nav_ = std::make_unique<kit::Navigator>(page_);
        kit::markOverlayRoot(nav_.get());
        nav_->resize(width, 900);
        nav_->show();
        QVERIFY(QTest::qWaitForWindowExposed(nav_.get()));
    }
    // The page as it stands once the profile, both lists and the events have arrived.
    void settle() {
        QTRY_VERIFY(app::Repo::me().value().has_value());
        QTRY_VERIFY(!page_->recentLoading());
        testing::run(app::TodayPage::refresh(page_));
    }
    QString event(const QString& title, const QString& date, const QString& kind, std::optional<QString> rec = {}) {
        const QString recordingId = rec ? *rec : rig_->recording({{"title", "Урок " + title}}).value("id").toString();
        QJsonArray events = rig_->backend->row("summaries", summaryOf_.value(recordingId)).value_or(QJsonObject{}).value("events").toArray();
        events.append(QJsonObject{{"title", title}, {"date", date}, {"kind", kind}});
        if (summaryOf_.contains(recordingId)) rig_->backend->updateRow("summaries", summaryOf_[recordingId], {{"events", events}});
        else summaryOf_[recordingId] = rig_->backend->insertRow("summaries", {{"recording_id", recordingId}, {"events", events}}).value("id").toString();
        return recordingId;
    }
    QStringList eventTitles() const {
        QStringList out;
        for (auto* c : page_->eventCards()) out << c->event().title;
        return out;
    }
    QStringList taskTexts() const {
        QStringList out;
        for (auto* r : page_->taskRows()) out << r->task().text;
        return out;
    }
    QHash<QString, QString> summaryOf_;

private slots:
    void initTestCase() { kit::motion().scale = 0; }
    void init() {
        rig_ = std::make_unique<testing::RepoRig>();
        clock_.setNow(QDateTime(kToday, QTime(10, 0)));
        core::setClock(&clock_);
        recorded_.clear();
        asked_ = imported_ = 0;
        summaryOf_.clear();
    }
    void cleanup() {
        page_ = nullptr;
        nav_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        app::Repo::me().set(std::nullopt);
        core::setClock(nullptr);
        rig_.reset();
    }

    void greetsByTheHour_data() {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("greeting");
        QTest::newRow("midnight") << QTime(0, 0) << "Доброй ночи";
        QTest::newRow("04:59") << QTime(4, 59) << "Доброй ночи";
        QTest::newRow("05:00") << QTime(5, 0) << "Доброе утро";
        QTest::newRow("11:59") << QTime(11, 59) << "Доброе утро";
        QTest::newRow("12:00") << QTime(12, 0) << "Добрый день";
        QTest::newRow("17:59") << QTime(17, 59) << "Добрый день";
        QTest::newRow("18:00") << QTime(18, 0) << "Добрый вечер";
        QTest::newRow("23:59") << QTime(23, 59) << "Добрый вечер";
    }
    void greetsByTheHour() {
        QFETCH(QTime, time);
        QFETCH(QString, greeting);
        clock_.setNow(QDateTime(kToday, time));
        profile({{"display_name", "  Анна  "}, {"onboarded", true}});
        open();
        // The name, trimmed, stands on a line of its own.
        QTRY_COMPARE(page_->greetingText(), greeting + ",\nАнна");
        QCOMPARE(page_->dateText(), QStringLiteral("Среда, 12 марта"));
        QVERIFY(!page_->nameCardShown());
    }

    void aPageLeftOpenOverMidnightMovesToTheNewDay() {
        clock_.setNow(QDateTime(kToday, QTime(23, 59, 59, 700)));
        profile({{"display_name", "Анна"}});
        event("Дедлайн эссе", day(0), "deadline");
        event("Контрольная по химии", day(1), "test");
        open();
        settle();
        QCOMPARE(page_->dateText(), QStringLiteral("Среда, 12 марта"));
        QCOMPARE(page_->greetingText(), QStringLiteral("Добрый вечер,\nАнна"));
        QCOMPARE(eventTitles(), (QStringList{"Дедлайн эссе", "Контрольная по химии"}));

        // Nobody touches the page: the clock alone moves it on.
        clock_.setNow(QDateTime(kToday.addDays(1), QTime(0, 0, 1)));
        QTRY_COMPARE(page_->dateText(), QStringLiteral("Четверг, 13 марта"));
        QCOMPARE(page_->greetingText(), QStringLiteral("Доброй ночи,\nАнна"));
        QTRY_COMPARE(eventTitles(), (QStringList{"Контрольная по химии"}));
        QCOMPARE(page_->eventCards().first()->findChild<kit::TextLabel*>("eventWhen")->text(),
                 QStringLiteral("Контрольная · сегодня"));
    }

    // Walked with the keyboard alone: every stop shows that it has the keyboard, the filled quick mode too.
    void everyTabStopShowsTheKeyboard() {
        kit::applyToolkitStyle(kit::style());
        profile({{"display_name", "Анна"}});
        event("Контрольная по химии", day(1), "test");
        rig_->task("Сдать отчёт", {{"for_me", true}});
        open();
        settle();
        QTRY_VERIFY(!page_->taskRows().isEmpty());
        nav_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(nav_.get()));
        const QList<QWidget*> stops = testing::tabStops(page_);
        QVERIFY(stops.contains(page_->quickButtons().first()));
        for (QWidget* w : stops) {
            if (qobject_cast<QLineEdit*>(w)) continue;  // its field marks it
            QVERIFY2(testing::showsFocusMark(w), qPrintable(testing::describe(w)));
        }
    }

    void aBlankNameAsksForOneAndSavesItAsTyped() {
        // The bar stays for its time on the real clock; the manual one would run it out at once.
        core::setClock(nullptr);
        profile({{"display_name", "   "}, {"name_aliases", QJsonArray{"Аня"}}});
        open();
        QTRY_VERIFY(page_->nameCardShown());
        QVERIFY(!page_->greetingText().contains(','));

        // A failed save says so and keeps the card with what was typed.
        rig_->backend->failNext("PATCH /rest/v1/profiles", 1);
        page_->nameField()->lineEdit()->insert(QStringLiteral("анна-мария "));
        QTest::mouseClick(page_->nameButton(), Qt::LeftButton);
        QTRY_COMPARE(rig_->backend->count("PATCH", "/rest/v1/profiles"), 1);
        auto* snacks = kit::SnackHost::of(page_);
        QTRY_COMPARE(snacks->texts().size(), 1);
        QVERIFY(snacks->texts().first().startsWith(QStringLiteral("Не удалось сохранить: ")));
        QVERIFY(page_->nameCardShown());
        QCOMPARE(page_->nameField()->text(), QStringLiteral("анна-мария "));

        // Enter saves it trimmed but not recased, with the aliases kept; the reloaded profile takes the card away.
        QTest::keyClick(page_->nameField()->lineEdit(), Qt::Key_Return);
        QTRY_VERIFY(!page_->nameCardShown());
        const QJsonObject row = *rig_->backend->row("profiles", rig_->uid);
        QCOMPARE(row.value("display_name").toString(), QStringLiteral("анна-мария"));
        QCOMPARE(row.value("name_aliases").toArray(), (QJsonArray{"Аня"}));
        QVERIFY(page_->greetingText().endsWith(QStringLiteral(",\nанна-мария")));
    }

    void anEmptyNameSavesNothing() {
        profile({});
        open();
        QTRY_VERIFY(page_->nameCardShown());
        const int before = rig_->backend->count("PATCH", "/rest/v1/profiles");
        QTest::keyClicks(page_->nameField()->lineEdit(), "   ");
        QTest::mouseClick(page_->nameButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(rig_->backend->count("PATCH", "/rest/v1/profiles"), before);
    }

    void nothingNearShowsNoSection() {
        profile({{"display_name", "Анна"}});
        rig_->task("Сдать отчёт", {{"done", true}, {"for_me", true}});
        event("Прошлая контрольная", day(-1), "test");
        open();
        settle();
        QTRY_COMPARE(page_->state().tasks.size(), 1);
        QVERIFY(!page_->soonHeading());
        QVERIFY(page_->eventCards().isEmpty() && page_->taskRows().isEmpty());

        // An open task arriving through the live list brings the heading.
        rig_->task("Позвонить научному руководителю", {{"for_me", true}});
        QTRY_VERIFY(page_->soonHeading());
        QCOMPARE(page_->soonHeading()->text(), QStringLiteral("Ближайшее"));
        QCOMPARE(taskTexts(), (QStringList{"Позвонить научному руководителю"}));
    }

    void picksTheTwoNearestEventsAndTheThreeMostPressingTasks() {
        profile({{"display_name", "Анна"}});
        event("Встреча с деканатом", day(7) + "T10:00:00", "meeting");
        const QString hw = event("Задачи по теории вероятностей", day(1), "homework");
        event("Прошедший дедлайн", day(-2), "deadline");
        event("Дедлайн курсовой", day(0), "deadline");
        const QString rec = rig_->recording({{"title", "Планёрка"}}).value("id").toString();
        rig_->task("Чужая, раньше всех", {{"for_me", false}, {"assignee", "Пётр"}, {"due_date", day(0)}});
        rig_->task("Своя, без срока", {{"for_me", true}});
        rig_->task("Своя, позже", {{"for_me", true}, {"due_date", day(5)}, {"due_text", "к среде"}});
        rig_->task("Своя, раньше", {{"for_me", true}, {"due_date", day(1)}, {"recording_id", rec}});
        rig_->task("Своя, выполнена", {{"for_me", true}, {"due_date", day(-3)}, {"done", true}});
        open();
        settle();
        QTRY_COMPARE(page_->state().tasks.size(), 5);

        QCOMPARE(eventTitles(), (QStringList{"Дедлайн курсовой", "Задачи по теории вероятностей"}));
        QCOMPARE(taskTexts(), (QStringList{"Своя, раньше", "Своя, позже", "Своя, без срока"}));

        // The deadline offers no revision; the homework does, and its top line names the kind.
        auto cards = page_->eventCards();
        QVERIFY(!cards[0]->prepareButton());
        QVERIFY(cards[1]->prepareButton());
        QCOMPARE(cards[1]->findChild<kit::TextLabel*>("eventWhen")->text(),
                 QStringLiteral("Домашнее задание · завтра"));
        QCOMPARE(cards[1]->event().recordingId, hw);

        // Only a task with a recording has a chevron; the meta line joins whose it is and when.
        auto rows = page_->taskRows();
        QVERIFY(rows[0]->hasChevron());
        QVERIFY(!rows[1]->hasChevron());
        QCOMPARE(rows[1]->findChild<kit::TextLabel*>("taskMeta")->text(), QStringLiteral("Вам · к среде"));
        QCOMPARE(app::TaskRow::metaText(app::TaskItem{.assignee = QStringLiteral("Пётр")}), QStringLiteral("Пётр"));
        QCOMPARE(rows[2]->findChild<kit::TextLabel*>("taskMeta")->text(), QStringLiteral("Вам"));

        // Closing an event takes it out of its summary and reads the events again.
        QTest::mouseClick(cards[0]->removeButton(), Qt::LeftButton);
        QTRY_COMPARE(eventTitles(), (QStringList{"Задачи по теории вероятностей", "Встреча с деканатом"}));
    }

    void aSwipedTaskComesBackWhenItsWriteFails() {
        profile({{"display_name", "Анна"}});
        const QString report = rig_->task("Отправить протокол заседания кафедры", {{"for_me", true}, {"due_date", day(1)}});
        const QString call = rig_->task("Перезвонить заказчику", {{"for_me", true}, {"due_date", day(2)}});
        rig_->task("Подготовить слайды", {{"for_me", true}, {"due_date", day(3)}});
        rig_->task("Забронировать аудиторию", {{"for_me", true}, {"due_date", day(4)}});
        open();
        settle();
        QTRY_COMPARE(taskTexts().size(), 3);

        // Ticked off by a swipe while the backend fails: the row goes at once and comes back.
        rig_->backend->failNext("PATCH /rest/v1/tasks", 1);
        page_->swipeRow(report)->swipe(Dir::StartToEnd);
        QCOMPARE(page_->swipeRow(report), nullptr);
        QVERIFY(taskTexts().contains("Забронировать аудиторию"));
        QTRY_VERIFY(page_->swipeRow(report) != nullptr);
        QCOMPARE(taskTexts().first(), QStringLiteral("Отправить протокол заседания кафедры"));
        QVERIFY(!rig_->backend->row("tasks", report)->value("done").toBool());

        // Deleted by a failing swipe the other way: back again.
        rig_->backend->failNext("DELETE /rest/v1/tasks", 1);
        page_->swipeRow(call)->swipe(Dir::EndToStart);
        QCOMPARE(page_->swipeRow(call), nullptr);
        QTRY_VERIFY(page_->swipeRow(call) != nullptr);

        // A write that goes through stays away; the leading button ticks off the same way.
        page_->swipeRow(call)->swipe(Dir::EndToStart);
        QTRY_VERIFY(!rig_->backend->row("tasks", call).has_value());
        auto rows = page_->taskRows();
        QTest::mouseClick(rows.first()->doneButton(), Qt::LeftButton);
        QTRY_VERIFY(rig_->backend->row("tasks", report)->value("done").toBool());
        QTRY_COMPARE(taskTexts(), (QStringList{"Подготовить слайды", "Забронировать аудиторию"}));
    }

    void recentShowsTheThreeNewest() {
        profile({{"display_name", "Анна"}});
        open();
        QTRY_VERIFY(page_->recentEmptyText().has_value());
        QCOMPARE(*page_->recentEmptyText(),
                 QStringLiteral("Здесь появятся ваши записи. Нажмите на шар внизу — Орви начнёт слушать."));

        for (int i = 1; i <= 5; ++i)
            rig_->recording({{"title", QStringLiteral("Лекция %1").arg(i)},
                             {"recorded_at", QStringLiteral("2025-03-0%1T09:00:00Z").arg(i)}});
        QTRY_COMPARE(page_->recentTiles().size(), 3);
        QStringList titles;
        for (auto* t : page_->recentTiles()) titles << t->recording().title;
        QCOMPARE(titles, (QStringList{"Лекция 5", "Лекция 4", "Лекция 3"}));
        QVERIFY(!page_->recentEmptyText());

        // A tile opens its recording here; coming back reads the events again.
        const int loads = rig_->backend->count("GET", "/rest/v1/summaries");
        auto* card = page_->recentTiles().first()->findChild<kit::Card*>();
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(4, card->height() / 2));
        QTRY_COMPARE(nav_->depth(), 2);
        auto* screen = qobject_cast<app::RecordingScreen*>(nav_->top());
        QVERIFY(screen);
        QCOMPARE(screen->recordingId(), page_->recentTiles().first()->recording().id);
        nav_->pop();
        QTRY_VERIFY(rig_->backend->count("GET", "/rest/v1/summaries") > loads);
    }

    void theHooksAndTheHeaderButtons() {
        profile({{"display_name", "Анна"}});
        open();
        QTRY_VERIFY(app::Repo::me().value().has_value());
        // No roles: the default quick modes, the first filled.
        auto quick = page_->quickButtons();
        QCOMPARE(quick.size(), 4);
        QVERIFY(quick[0]->filled());
        for (int i = 1; i < quick.size(); ++i) QVERIFY(!quick[i]->filled());
        QCOMPARE(quick[3]->text(), QStringLiteral("Звонок"));
        QTest::mouseClick(quick[0], Qt::LeftButton);
        QTest::mouseClick(quick[3], Qt::LeftButton);
        QCOMPARE(recorded_, (QStringList{"meeting"}));
        QCOMPARE(imported_, 1);
        QTest::mouseClick(page_->askBox(), Qt::LeftButton);
        QCOMPARE(asked_, 1);

        // The phone header: the calendar for everybody, English only for an admin; neither on the desktop.
        QVERIFY(page_->calendarButton()->isVisible());
        QVERIFY(!page_->englishButton()->isVisible());
        rig_->backend->updateRow("profiles", rig_->uid, {{"is_admin", true}});
        testing::run([]() -> QCoro::Task<> { co_await app::Repo::profile(); }());
        QVERIFY(page_->englishButton()->isVisible());
        nav_->resize(1200, 900);
        QTRY_VERIFY(!page_->calendarButton()->isVisible());
        QVERIFY(!page_->englishButton()->isVisible());
    }
};

QTEST_MAIN(TodayPageTest)
#include "test_today_page.moc"
