// The tasks tab over the real Repo against the fake backend: the due labels counted in calendar days (also across
// a change of day on a manual clock), the three filters and the order by due date, ticking off, reopening and
// deleting by tap and by swipe, which change the cards only through the live list, opening a task's recording, and
// the add dialog.
#include "app/organiser/task_rules.h"
#include "app/organiser/tasks_screen.h"
#include "app/result/recording_screen.h"
#include "core/clock.h"
#include "data/repo/repo_rig.h"
#include "kit/button.h"
#include "kit/choice.h"
#include "kit/field.h"
#include "kit/overlay.h"
#include "kit/progress.h"
#include "kit/snack.h"
#include "kit/swipe_row.h"
#include "kit/text.h"

#include <QLineEdit>
#include <QtTest>

using app::TaskCard;
using app::TaskItem;
using Dir = kit::SwipeRow::Direction;

namespace {

// Wednesday, 12 March 2025, in the morning.
const QDate kToday(2025, 3, 12);

// Builds the time with no zone given, so it is read as local time; the manual clock and the due
// dates in the table rows are all made this way.
QDateTime local(const QDate& d, int h, int m) { return QDateTime(d, QTime(h, m)); }

// Keeps the order of screen_->cards(), so comparing the result with a list checks the sort as well
// as which tasks are shown.
QStringList texts(const QList<TaskCard*>& cards) {
    QStringList out;
    for (TaskCard* c : cards) out << c->task().text;
    return out;
}

// Labels come in the card's own chip order; the tests expect the owner chip first and the due chip
// second.
QStringList chipLabels(TaskCard* c) {
    QStringList out;
    for (app::TaskChip* chip : c->chips()) out << chip->label();
    return out;
}

// The due chip is looked up by its object name "due"; findChild gives a null pointer when a card
// has no such chip.
app::TaskChip* dueChip(TaskCard* c) { return c->findChild<app::TaskChip*>(QStringLiteral("due")); }

}  // namespace

// Each test gets a fresh rig and the clock back at 10:00 on kToday, so tasks and moved clocks
// never carry from one test to the next.
class TasksScreenTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::RepoRig> rig_;
    // screen_ is a raw pointer handed to the navigator; cleanup clears it before the navigator is
    // destroyed and never deletes it on its own.
    std::unique_ptr<kit::Navigator> nav_;
    // Starts at 10:00 on Wednesday 12 March; init sets it again, because labelsFollowAChangeOfDay
    // moves it past midnight.
    core::ManualClock clock_{local(kToday, 10, 0)};
    app::TasksScreen* screen_ = nullptr;

    // A task of the signed-in user's; later ones are newer (the stream delivers newest first).
    QString task(const QString& text, QJsonObject extra = {}) {
        // for_me defaults to true unless the caller gives it, which lets a row be made for someone
        // else with for_me false and an assignee.
        if (!extra.contains("for_me")) extra.insert("for_me", true);
        return rig_->task(text, extra);
    }
    // The overlay root is the navigator, so dialog() looks for dialogs in nav_ and not in the
    // screen; the size is a phone-like 390 by 800.
    void open() {
        screen_ = new app::TasksScreen;
        nav_ = std::make_unique<kit::Navigator>(screen_);
        kit::markOverlayRoot(nav_.get());
        nav_->resize(390, 800);
        nav_->show();
    }
    // The filter chosen as the user chooses it, in the segmented control.
    void choose(int segment) {
        auto* bar = screen_->filterBar();
        // Integer division into three equal parts; for a bar 300 wide w is 100, and segment 1 is
        // clicked at x 150, the middle of the second segment.
        const int w = bar->width() / 3;
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(w * segment + w / 2, bar->height() / 2));
    }
    kit::Dialog* dialog() const {
        const auto open = kit::Overlay::openIn(nav_.get());
        // A dialog that has started to close counts as none, so QTRY_VERIFY(!dialog()) passes as
        // soon as closing begins; qobject_cast gives null when the top overlay is not a Dialog.
        return open.isEmpty() || open.last()->isClosing() ? nullptr : qobject_cast<kit::Dialog*>(open.last());
    }
    bool listed(const QString& id) const { return screen_->card(id) != nullptr; }
    // Counts requests of one HTTP method to the tasks path only, so requests to other tables do
    // not affect the numbers asserted below.
    int requests(const QByteArray& method) const { return rig_->backend->count(method, QStringLiteral("/rest/v1/tasks")); }

private slots:
    // Motion is scaled to zero once for the whole case, as in the other organiser tests.
    void initTestCase() { kit::motion().scale = 0; }
    void init() {
        rig_ = std::make_unique<testing::RepoRig>();
        clock_.setNow(local(kToday, 10, 0));
        // Installs the manual clock as the clock for all code, after setting it, so the screen
        // never sees a stale time.
        core::setClock(&clock_);
    }
    void cleanup() {
        screen_ = nullptr;
        nav_.reset();
        // Deferred deletions are run while the rig still exists; the clock is then unset and the
        // rig is dropped last.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        core::setClock(nullptr);
        rig_.reset();
    }

    // Today is Wednesday 12 March; an empty label column means dueLabel must return no label at
    // all.
    void dueLabels_data() {
        QTest::addColumn<QDateTime>("due");
        QTest::addColumn<QString>("dueText");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("label");  // empty: no label
        QTest::addColumn<bool>("overdue");
        const QDateTime none;
        QTest::newRow("yesterday, a plain date") << local(kToday.addDays(-1), 0, 0) << "" << false << "просрочено · 11 мар." << true;
        // Days are compared by calendar date, not by hours: 15:00 yesterday is overdue even though
        // less than a day has passed since then.
        QTest::newRow("yesterday afternoon is overdue this morning")
            << local(kToday.addDays(-1), 15, 0) << "" << false << "просрочено · 11 мар." << true;
        // A done task still gets the past date in its text, but its overdue flag is false.
        QTest::newRow("a done task is never overdue") << local(kToday.addDays(-5), 0, 0) << "" << true << "просрочено · 7 мар." << false;
        QTest::newRow("today at midnight") << local(kToday, 0, 0) << "" << false << "сегодня" << false;
        QTest::newRow("today, late") << local(kToday, 23, 59) << "" << false << "сегодня" << false;
        QTest::newRow("tomorrow just after midnight") << local(kToday.addDays(1), 0, 1) << "" << false << "завтра" << false;
        QTest::newRow("tomorrow just before midnight") << local(kToday.addDays(1), 23, 59) << "" << false << "завтра" << false;
        // Past tomorrow the label shows the weekday and date: 12 March plus 3 days is Saturday 15
        // March.
        QTest::newRow("in three days") << local(kToday.addDays(3), 9, 0) << "" << false << "сб, 15 мар." << false;
        // 01:00 on 13 March at UTC+3 keeps its written date of the 13th, so it reads as tomorrow.
        QTest::newRow("a date written with its own offset keeps its day")
            << QDateTime(kToday.addDays(1), QTime(1, 0), QTimeZone(3 * 3600)) << "" << false << "завтра" << false;
        QTest::newRow("no date: the spoken due text") << none << "к пятнице" << false << "к пятнице" << false;
        QTest::newRow("no date, no text") << none << "" << false << "" << false;
        // Whitespace alone counts as no due text.
        QTest::newRow("no date, a blank text") << none << "  " << false << "" << false;
    }
    void dueLabels() {
        QFETCH(QDateTime, due);
        QFETCH(QString, dueText);
        QFETCH(bool, done);
        QFETCH(QString, label);
        QFETCH(bool, overdue);
        TaskItem t;
        t.text = QStringLiteral("Задача");
        // The date is set only when valid and the text only when non-empty, so the "  " row
        // reaches dueLabel and its trimming is what is tested.
        if (due.isValid()) t.dueDate = due;
        if (!dueText.isEmpty()) t.dueText = dueText;
        t.done = done;
        // dueLabel is given the day directly, so these rows do not depend on the manual clock.
        const auto got = app::dueLabel(t, kToday);
        // A label is expected exactly when the table row gives a non-empty one.
        QCOMPARE(got.has_value(), !label.isEmpty());
        if (!got) return;
        QCOMPARE(got->text, label);
        QCOMPARE(got->overdue, overdue);
    }

    // What each filter keeps, in due order (undated last, equal dates newest first), and how a card shows
    // whose a task is and when it is due.
    void filtersOrderAndChips() {
        const QString undated = task(QStringLiteral("Подготовить доклад"), {{"due_text", "к пятнице"}});
        const QString later = task(QStringLiteral("Сдать отчёт"), {{"due_date", "2025-03-15"}});
        const QString olegs = task(QStringLiteral("Прислать смету"), {{"for_me", false}, {"assignee", "Олег"}, {"due_date", "2025-03-13"}});
        const QString overdue = task(QStringLiteral("Позвонить юристу"), {{"due_date", "2025-03-11T15:00:00"}});
        const QString done = task(QStringLiteral("Купить билеты"), {{"done", true}, {"due_date", "2025-03-10"}});
        // Made after "Сдать отчёт" with the same date, so it is the newer of the pair and sorts
        // before it.
        const QString sameDayOlder = task(QStringLiteral("Оплатить счёт"), {{"due_date", "2025-03-15"}});
        open();
        // Right after open the stream has not delivered yet, so loading and the ring are checked
        // before the QTRY wait.
        QVERIFY(screen_->loading());
        QVERIFY(screen_->findChild<kit::ProgressRing*>(QStringLiteral("tasksLoading"))->isVisible());
        QTRY_VERIFY(!screen_->loading());
        QVERIFY(!screen_->findChild<kit::ProgressRing*>(QStringLiteral("tasksLoading"))->isVisible());

        QCOMPARE(screen_->filter(), QStringLiteral("mine"));
        // The default filter keeps only the user's open tasks, dated by day (11, 15, 15) and the
        // undated one last; Oleg's and the done task are left out.
        QCOMPARE(texts(screen_->cards()),
                 (QStringList{"Позвонить юристу", "Оплатить счёт", "Сдать отчёт", "Подготовить доклад"}));
        QVERIFY(!listed(olegs) && !listed(done));
        TaskCard* late = screen_->card(overdue);
        QCOMPARE(chipLabels(late), (QStringList{"Вам", "просрочено · 11 мар."}));
        QCOMPARE(dueChip(late)->ink().role, kit::Role::Danger);
        QCOMPARE(late->chips()[0]->ink().role, kit::Role::AccentText);
        // A due date in the future uses the tint colour; only an overdue one that is not done uses
        // Danger.
        QCOMPARE(dueChip(screen_->card(later))->ink().role, kit::Role::TintText);
        QCOMPARE(chipLabels(screen_->card(undated)), (QStringList{"Вам", "к пятнице"}));
        QVERIFY(!late->textLabel()->textStyle().font.strikeOut());
        QCOMPARE(late->toggle()->toolTip(), QStringLiteral("Выполнено"));

        choose(1);
        QCOMPARE(screen_->filter(), QStringLiteral("all"));
        // "all" adds Oleg's task, due on the 13th, between the 11th and the 15th, but still leaves
        // the done task out.
        QCOMPARE(texts(screen_->cards()),
                 (QStringList{"Позвонить юристу", "Прислать смету", "Оплатить счёт", "Сдать отчёт", "Подготовить доклад"}));
        TaskCard* oleg = screen_->card(olegs);
        // Oleg's chip shows his name, and his 13 March date is one day after kToday.
        QCOMPARE(chipLabels(oleg), (QStringList{"Олег", "завтра"}));
        QCOMPARE(oleg->chips()[0]->ink().role, kit::Role::Muted);

        choose(2);
        QCOMPARE(screen_->filter(), QStringLiteral("done"));
        QCOMPARE(texts(screen_->cards()), QStringList{"Купить билеты"});
        TaskCard* finished = screen_->card(done);
        QVERIFY(finished->textLabel()->textStyle().font.strikeOut());
        QCOMPARE(finished->textLabel()->textStyle().ink.role, kit::Role::Muted);
        QCOMPARE(finished->toggle()->toolTip(), QStringLiteral("Вернуть"));
        // Past, but done: not in the danger colour.
        QCOMPARE(dueChip(finished)->ink().role, kit::Role::TintText);
    }

    void emptyTexts() {
        task(QStringLiteral("Прислать смету"), {{"for_me", false}, {"assignee", "Олег"}});
        open();
        QTRY_VERIFY(!screen_->loading());
        // With only someone else's task, the "mine" filter is empty and shows its own text.
        QCOMPARE(screen_->emptyText(),
                 std::optional<QString>(QStringLiteral("Здесь появятся задачи, которые поручили вам или вы пообещали сделать")));
        screen_->setFilter(QStringLiteral("done"));
        QCOMPARE(screen_->emptyText(), std::optional<QString>(QStringLiteral("Выполненных задач пока нет")));
        screen_->setFilter(QStringLiteral("all"));
        // Under "all" Oleg's task is listed, so there is no empty text.
        QCOMPARE(screen_->emptyText(), std::nullopt);
        QCOMPARE(screen_->cards().size(), 1);
        // An empty list for the whole screen gives a third, general text, different from the one
        // for each filter.
        screen_->showTasks({});
        QCOMPARE(screen_->emptyText(), std::optional<QString>(QStringLiteral("Задачи из ваших записей появятся здесь")));
    }

    // The labels are counted from the clock's day and drawn again when the page is shown on a later day.
    void labelsFollowAChangeOfDay() {
        // One minute before midnight on the 12th, the first task is still due today and the second
        // tomorrow.
        clock_.setNow(local(kToday, 23, 59));
        const QString today = task(QStringLiteral("Отправить договор"), {{"due_date", "2025-03-12T18:00:00"}});
        const QString tomorrow = task(QStringLiteral("Забрать посылку"), {{"due_date", "2025-03-13T00:01:00"}});
        open();
        QTRY_VERIFY(listed(today) && listed(tomorrow));
        QCOMPARE(dueChip(screen_->card(today))->label(), QStringLiteral("сегодня"));
        QCOMPARE(dueChip(screen_->card(tomorrow))->label(), QStringLiteral("завтра"));

        clock_.setNow(local(kToday.addDays(1), 0, 1));
        nav_->hide();
        // Hiding and showing again redraws the labels from the new day; the checks below are
        // immediate, with no QTRY wait.
        nav_->show();
        QCOMPARE(dueChip(screen_->card(today))->label(), QStringLiteral("просрочено · 12 мар."));
        QCOMPARE(dueChip(screen_->card(today))->ink().role, kit::Role::Danger);
        QCOMPARE(dueChip(screen_->card(tomorrow))->label(), QStringLiteral("сегодня"));
        QCOMPARE(dueChip(screen_->card(tomorrow))->ink().role, kit::Role::TintText);
    }

    // A tap on the circle or a swipe writes to the backend; the card moves only when the live list says so.
    void tickReopenAndDelete() {
        const QString id = task(QStringLiteral("Отправить отчёт"), {{"due_date", "2025-03-14"}});
        open();
        QTRY_VERIFY(listed(id));
        screen_->card(id)->toggle()->click();
        // The card leaves "mine" only after the live list reports the change, hence the QTRY wait.
        QTRY_VERIFY(!listed(id));
        QVERIFY(rig_->backend->row("tasks", id)->value("done").toBool());
        screen_->setFilter(QStringLiteral("done"));
        // Switching filters needs no wait: the done task is already in the list.
        QVERIFY(listed(id));

        // Swiped to the end side, a done task opens again.
        screen_->swipeRow(id)->swipe(Dir::StartToEnd);
        QTRY_VERIFY(!listed(id));
        QVERIFY(!rig_->backend->row("tasks", id)->value("done").toBool());
        screen_->setFilter(QStringLiteral("mine"));
        QVERIFY(listed(id));

        // Swiped to the start side, it is deleted without asking.
        screen_->swipeRow(id)->swipe(Dir::EndToStart);
        // A delete by swipe opens no confirmation dialog.
        QVERIFY(!dialog());
        QTRY_VERIFY(!listed(id));
        QVERIFY(!rig_->backend->row("tasks", id));
        // With the only task gone, "mine" shows its empty text.
        QCOMPARE(screen_->emptyText().has_value(), true);
    }

    // A write that fails says nothing, and the card comes back as it was.
    void failedWritesLeaveTheCardAsItWas() {
        const QString id = task(QStringLiteral("Отправить отчёт"));
        open();
        QTRY_VERIFY(listed(id));
        // Three failures cover the PATCH from the tap, the DELETE from the first swipe and the
        // PATCH from the second swipe.
        rig_->backend->failNext(QStringLiteral("/rest/v1/tasks"), 3);
        screen_->card(id)->toggle()->click();
        // Waits for the first PATCH, so the swipes below start after it.
        QTRY_COMPARE(requests("PATCH"), 1);
        kit::SwipeRow* row = screen_->swipeRow(id);
        row->swipe(Dir::EndToStart);
        // The row is hidden at once, before the backend answers, and springs back to 0 after the
        // DELETE fails.
        QCOMPARE(row->content()->x(), -row->width());  // out of sight while the backend is asked
        QTRY_COMPARE(row->content()->x(), 0);
        row->swipe(Dir::StartToEnd);
        QTRY_COMPARE(row->content()->x(), 0);
        QCOMPARE(requests("DELETE"), 1);
        QCOMPARE(requests("PATCH"), 2);
        // The same row object is kept, so the card was never rebuilt.
        QCOMPARE(screen_->swipeRow(id), row);
        QVERIFY(!rig_->backend->row("tasks", id)->value("done").toBool());
        QVERIFY(kit::SnackHost::of(screen_)->texts().isEmpty());
    }

    void tapOpensTheTasksRecording() {
        const QString rec = rig_->recording().value("id").toString();
        const QString fromRecording = task(QStringLiteral("Разослать протокол"), {{"recording_id", rec}});
        const QString byHand = task(QStringLiteral("Купить воду"));
        open();
        QTRY_VERIFY(listed(fromRecording) && listed(byHand));
        // Only a task with a recording_id has a chevron, and a tap on one without it pushes
        // nothing.
        QVERIFY(!screen_->card(byHand)->hasChevron());
        QTest::mouseClick(screen_->card(byHand), Qt::LeftButton);
        QCOMPARE(nav_->depth(), 1);
        QVERIFY(screen_->card(fromRecording)->hasChevron());
        QTest::mouseClick(screen_->card(fromRecording), Qt::LeftButton);
        QCOMPARE(nav_->depth(), 2);
        auto* opened = qobject_cast<app::RecordingScreen*>(nav_->top());
        QVERIFY(opened);
        QCOMPARE(opened->recordingId(), rec);
    }

    void addTakesTheTrimmedTextAndBlankAddsNothing() {
        open();
        QTRY_VERIFY(!screen_->loading());
        QCOMPARE(screen_->addButton()->toolTip(), QStringLiteral("Добавить задачу"));
        screen_->addButton()->click();
        QTRY_VERIFY(dialog());
        auto* field = dialog()->findChild<kit::TextField*>(QStringLiteral("promptField"))->lineEdit();
        QCOMPARE(field->placeholderText(), QStringLiteral("Что сделать"));
        QTRY_VERIFY(field->hasFocus());
        QCOMPARE(dialog()->actions().size(), 1);
        field->insert(QStringLiteral("   "));
        // The trigger is accepted and the dialog closes even for a blank text.
        QVERIFY(dialog()->trigger(QStringLiteral("Добавить")));
        QTRY_VERIFY(!dialog());

        screen_->addButton()->click();
        QTRY_VERIFY(dialog());
        dialog()->findChild<kit::TextField*>(QStringLiteral("promptField"))->lineEdit()->insert(QStringLiteral("  Купить  "));
        QVERIFY(dialog()->trigger(QStringLiteral("Добавить")));
        QTRY_COMPARE(screen_->cards().size(), 1);
        // One POST in total proves the blank entry was never sent.
        QCOMPARE(requests("POST"), 1);  // the blank one was never sent
        const QJsonObject body = rig_->lastBody("POST", QStringLiteral("/rest/v1/tasks")).toObject();
        QCOMPARE(body.value("text").toString(), QStringLiteral("Купить"));
        // A task added by hand is sent with a null recording_id and for_me true, which gives the
        // single "Вам" chip and no chevron.
        QVERIFY(body.value("recording_id").isNull());
        QCOMPARE(body.value("for_me").toBool(), true);
        QCOMPARE(chipLabels(screen_->cards()[0]), QStringList{"Вам"});
        QVERIFY(!screen_->cards()[0]->hasChevron());
    }

    void failedAddIsTold() {
        // The bar stays for its time on the real clock; the manual one would run it out at once.
        core::setClock(nullptr);
        open();
        QTRY_VERIFY(!screen_->loading());
        // Only the next request to the tasks path fails: the POST of the new task.
        rig_->backend->failNext(QStringLiteral("/rest/v1/tasks"), 1);
        screen_->addButton()->click();
        QTRY_VERIFY(dialog());
        dialog()->findChild<kit::TextField*>(QStringLiteral("promptField"))->lineEdit()->insert(QStringLiteral("Купить"));
        QVERIFY(dialog()->trigger(QStringLiteral("Добавить")));
        auto* host = kit::SnackHost::of(screen_);
        QTRY_COMPARE(host->texts().size(), 1);
        QVERIFY2(host->texts()[0].startsWith(QStringLiteral("Не удалось сохранить: ")), qPrintable(host->texts()[0]));
        // No card is added on failure, because cards come only from the live list.
        QVERIFY(screen_->cards().isEmpty());
    }
};

// The test class is declared in this file with Q_OBJECT, so its moc output is included here.
QTEST_MAIN(TasksScreenTest)
#include "test_tasks_screen.moc"
