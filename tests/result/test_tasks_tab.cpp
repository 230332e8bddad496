// The tasks tab over the real Repo against the fake backend: this recording's tasks from the live list, the
// done toggle, removal, adding through the prompt, the line under each task, and failed writes told in a snack.
#include "app/result/result_tabs.h"
#include "core/launch.h"
#include "data/repo/repo_rig.h"
#include "kit/button.h"
#include "kit/card.h"
#include "kit/field.h"
#include "kit/overlay.h"
#include "kit/snack.h"
#include "kit/style.h"
#include "kit/text.h"

#include <QLineEdit>
#include <QtTest>

// init gives each test a fresh rig, recording and overlay root, and cleanup tears them down, so no
// rows, tasks or dialogs carry over from one test to the next.
class TasksTabTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::RepoRig> rig_;
    // Dialogs and snacks open in this root; the tab is its child and is deleted along with it.
    std::unique_ptr<QWidget> root_;
    // Set by open(); cleanup clears it before the root goes, so no pointer to a deleted tab is
    // kept.
    app::TasksTab* tab_ = nullptr;
    // The id of the recording the rig makes in init, which every task belongs to unless a test
    // says otherwise.
    QString rec_;

    // A task of the signed-in user; later ones are newer.
    QString task(const QString& text, QJsonObject extra = {}) {
        // A task is tied to this test's recording unless extra already has recording_id, even one
        // set to null.
        if (!extra.contains("recording_id")) extra.insert("recording_id", rec_);
        // The id that comes back is the one cards are named by, as "task:<id>".
        return rig_->task(text, extra);
    }
    void open() {
        // The tab is built for rec_ and follows the live list, so tasks added before or after this
        // call both appear.
        tab_ = new app::TasksTab(rec_, root_.get());
        tab_->resize(390, 600);
        tab_->show();
    }
    QList<kit::Card*> cards() const {
        QList<kit::Card*> out;
        for (auto* c : tab_->findChildren<kit::Card*>())
            if (c->objectName().startsWith(QLatin1String("task:"))) out << c;
        return out;
    }
    // Null when no card has that id, for example while the card is missing from the live list.
    kit::Card* card(const QString& id) const { return tab_->findChild<kit::Card*>(QStringLiteral("task:") + id); }
    QString textOf(kit::Card* c) const { return c->findChild<kit::TextLabel*>(QStringLiteral("text"))->text(); }
    kit::TextLabel* meta(kit::Card* c) const { return c->findChild<kit::TextLabel*>(QStringLiteral("meta")); }
    kit::Dialog* dialog() const {
        const auto open = kit::Overlay::openIn(root_.get());
        // Only the topmost overlay counts, and one that is closing counts as gone, so a check for
        // no dialog passes as soon as closing begins.
        return open.isEmpty() || open.last()->isClosing() ? nullptr : qobject_cast<kit::Dialog*>(open.last());
    }
    bool emptyShown() const {
        auto* e = tab_->findChild<kit::TextLabel*>(QStringLiteral("tasksEmpty"));
        // The empty label may exist while hidden; only a visible one means the list is empty.
        return e && e->isVisible();
    }
    // Counts rows held by the fake backend itself, not the cards the tab shows.
    int taskRows() const { return int(rig_->backend->rows("tasks").size()); }

private slots:
    void initTestCase() { kit::motion().scale = 0; }
    void init() {
        rig_ = std::make_unique<testing::RepoRig>();
        rec_ = rig_->recording().value("id").toString();
        root_ = std::make_unique<QWidget>();
        root_->resize(390, 800);
        kit::markOverlayRoot(root_.get());
        root_->show();
    }
    void cleanup() {
        tab_ = nullptr;
        root_.reset();
        rig_.reset();
    }

    void showsThisRecordingsTasksNewestFirst() {
        open();
        // The tab opens before any task exists, so the empty note must be visible first.
        QVERIFY(emptyShown());
        QCOMPARE(tab_->findChild<kit::TextLabel*>(QStringLiteral("tasksEmpty"))->text(),
                 QStringLiteral("В этой записи задач не нашлось"));
        task(QStringLiteral("Старая"));
        // This recording_id comes from a second call to rig_->recording(); only two cards are
        // expected, so it must name a recording other than rec_.
        task(QStringLiteral("Чужой записи"), {{"recording_id", rig_->recording().value("id").toString()}});
        // The null is kept because extra already has the key, so this task belongs to no
        // recording.
        task(QStringLiteral("Без записи"), {{"recording_id", QJsonValue::Null}});
        task(QStringLiteral("Новая"));
        // Tasks written after the tab opened appear without reopening it, newest first: "Новая"
        // before "Старая".
        QTRY_COMPARE(cards().size(), 2);
        QCOMPARE(textOf(cards()[0]), QStringLiteral("Новая"));
        QCOMPARE(textOf(cards()[1]), QStringLiteral("Старая"));
        QVERIFY(!emptyShown());
        // The add button stays visible once tasks are shown.
        QVERIFY(tab_->findChild<kit::Button*>(QStringLiteral("addTask"))->isVisible());
    }

    void metaLine() {
        struct Case {
            const char* name;
            QJsonObject row;
            QString meta;  // empty: no line
            kit::Role ink;
        };
        // Own tasks read "Вам" in accent ink even when an assignee is set; other tasks show the
        // assignee in muted ink; a due text is joined with " · срок: "; an assignee that is only
        // spaces counts as none, and no meta line is made at all.
        const QList<Case> cases = {
            {"own task with a due text", {{"for_me", true}, {"due_text", "завтра"}}, "Вам · срок: завтра", kit::Role::AccentText},
            {"own task with an assignee", {{"for_me", true}, {"assignee", "Олег"}}, "Вам", kit::Role::AccentText},
            {"someone else's without a due text", {{"assignee", "Олег"}}, "Олег", kit::Role::Muted},
            {"someone else's with a due text", {{"assignee", "Олег"}, {"due_text", "до пятницы"}}, "Олег · срок: до пятницы", kit::Role::Muted},
            {"a due text alone", {{"due_text", "к 15 марта"}}, "срок: к 15 марта", kit::Role::Muted},
            {"a blank assignee counts as none", {{"assignee", "  "}}, "", kit::Role::Muted},
            {"nothing known", {}, "", kit::Role::Muted},
        };
        QList<QString> ids;
        // Each case's name is also its task's text, and ids keeps the cases' order so each card
        // can be found again.
        for (const Case& c : cases) ids << task(QString::fromUtf8(c.name), c.row);
        open();
        QTRY_COMPARE(cards().size(), int(cases.size()));
        for (int i = 0; i < cases.size(); ++i) {
            auto* line = meta(card(ids[i]));
            // The meta label must exist exactly when a text is expected.
            QVERIFY2(bool(line) == !cases[i].meta.isEmpty(), cases[i].name);
            if (!line) continue;
            QVERIFY2(line->text() == cases[i].meta, qPrintable(cases[i].name + QStringLiteral(": ") + line->text()));
            QVERIFY2(line->textStyle().ink.role == cases[i].ink, cases[i].name);
        }
    }

    void toggleAndDeleteGoThroughTheLiveList() {
        const QString id = task(QStringLiteral("Отправить отчёт"));
        open();
        QTRY_VERIFY(card(id));
        auto* toggle = card(id)->findChild<kit::IconButton*>(QStringLiteral("toggle"));
        // The tooltip names the action a click would do: "Выполнено" on an open task, "Вернуть" on
        // a done one.
        QCOMPARE(toggle->toolTip(), QStringLiteral("Выполнено"));
        QCOMPARE(toggle->iconName(), QStringLiteral("radio_button_unchecked"));
        toggle->click();
        // The card is looked up again after every change, because the live list may rebuild it; a
        // pointer kept from before could point at a deleted card.
        QTRY_VERIFY(card(id) && card(id)->findChild<kit::IconButton*>(QStringLiteral("toggle"))->toolTip() ==
                                   QStringLiteral("Вернуть"));
        // The done flag must reach the backend row, not only the card.
        QCOMPARE(rig_->backend->row("tasks", id)->value("done").toBool(), true);
        auto* text = card(id)->findChild<kit::TextLabel*>(QStringLiteral("text"));
        // A done task's text is struck out and turns muted.
        QVERIFY(text->textStyle().font.strikeOut());
        QCOMPARE(text->textStyle().ink.role, kit::Role::Muted);

        card(id)->findChild<kit::IconButton*>(QStringLiteral("toggle"))->click();
        QTRY_VERIFY(card(id) && card(id)->findChild<kit::IconButton*>(QStringLiteral("toggle"))->toolTip() ==
                                   QStringLiteral("Выполнено"));
        QCOMPARE(rig_->backend->row("tasks", id)->value("done").toBool(), false);
        QVERIFY(!card(id)->findChild<kit::TextLabel*>(QStringLiteral("text"))->textStyle().font.strikeOut());

        auto* remove = card(id)->findChild<kit::IconButton*>(QStringLiteral("remove"));
        QCOMPARE(remove->toolTip(), QStringLiteral("Удалить"));
        remove->click();  // at once, without asking
        QTRY_VERIFY(cards().isEmpty());
        // Removing opens no confirmation dialog.
        QVERIFY(!dialog());
        QCOMPARE(taskRows(), 0);
        QVERIFY(emptyShown());
    }

    void addTakesTheTrimmedTextAndBlankAddsNothing() {
        open();
        auto* add = tab_->findChild<kit::Button*>(QStringLiteral("addTask"));
        add->click();
        QTRY_VERIFY(dialog());
        auto* field = dialog()->findChild<kit::TextField*>(QStringLiteral("promptField"))->lineEdit();
        QCOMPARE(field->placeholderText(), QStringLiteral("Что сделать"));
        // QTRY waits because the field gets focus only after the dialog is shown.
        QTRY_VERIFY(field->hasFocus());
        QCOMPARE(dialog()->actions().size(), 1);
        // A text of spaces alone is accepted by the prompt, which then closes without sending
        // anything.
        field->insert(QStringLiteral("   "));
        QVERIFY(dialog()->trigger(QStringLiteral("Добавить")));
        QTRY_VERIFY(!dialog());

        add->click();
        QTRY_VERIFY(dialog());
        // The leading and trailing spaces must be dropped from the saved text.
        dialog()->findChild<kit::TextField*>(QStringLiteral("promptField"))->lineEdit()->insert(QStringLiteral("  Позвонить поставщику "));
        QVERIFY(dialog()->trigger(QStringLiteral("Добавить")));
        QTRY_COMPARE(cards().size(), 1);
        // The backend holds one row, so the blank entry was never written.
        QCOMPARE(taskRows(), 1);  // the blank one was never sent
        const QJsonObject row = rig_->backend->rows("tasks")[0].toObject();
        QCOMPARE(row.value("text").toString(), QStringLiteral("Позвонить поставщику"));
        QCOMPARE(row.value("recording_id").toString(), rec_);
        // A task added here is stored as the user's own, which is why its meta line reads "Вам".
        QCOMPARE(row.value("for_me").toBool(), true);
        QCOMPARE(meta(cards()[0])->text(), QStringLiteral("Вам"));
    }

    void failedWritesAreTold() {
        const QString id = task(QStringLiteral("Отправить отчёт"));
        open();
        QTRY_VERIFY(card(id));
        // The next two writes to the tasks endpoint fail, one for the toggle and one for the
        // removal.
        rig_->backend->failNext(QStringLiteral("/rest/v1/tasks"), 2);
        card(id)->findChild<kit::IconButton*>(QStringLiteral("toggle"))->click();
        card(id)->findChild<kit::IconButton*>(QStringLiteral("remove"))->click();
        auto* host = kit::SnackHost::of(tab_);
        // Each failed write shows its own snack, so two are expected.
        QTRY_COMPARE(host->texts().size(), 2);
        // The two replies may come back in either order.
        QStringList told = host->texts();
        // Sorting gives a fixed order: "сохранить" sorts before "удалить" because "с" comes before
        // "у".
        told.sort();
        QVERIFY2(told[0].startsWith(QStringLiteral("Не удалось сохранить: ")), qPrintable(told[0]));
        QVERIFY2(told[1].startsWith(QStringLiteral("Не удалось удалить задачу: ")), qPrintable(told[1]));
        // After both failures the row is still not done and the card is still shown.
        QCOMPARE(rig_->backend->row("tasks", id)->value("done").toBool(), false);
        QVERIFY(card(id));
    }
};

// QTEST_MAIN builds the application and runs every private slot, with init and cleanup around each
// test.
QTEST_MAIN(TasksTabTest)
#include "test_tasks_tab.moc"
