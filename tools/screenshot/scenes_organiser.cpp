// The organiser on the home screen: the tasks tab under each of its filters with forty tasks of every kind (long
// Russian texts, other people's, due dates past, near and far, a spoken due text alone, done ones), the add dialog,
// and the notification settings opened from their route with a few values changed. The tasks come from the fake
// backend over loopback, as the application reads them; the desktop width shows the pages in the centre pane.
#include "app/data/notify/notifications.h"
#include "app/data/repo/repo.h"
#include "app/organiser/tasks_screen.h"
#include "app/shell/home_screen.h"
#include "app/routes/routes.h"
#include "backend/client.h"
#include "backend/session.h"
#include "core/preferences.h"
#include "fakes/fake_backend.h"
#include "kit/drop_down.h"
#include "kit/field.h"
#include "kit/overlay.h"
#include "tools/screenshot/scene_registry.h"
#include "tools/screenshot/signed_in.h"

#include <QCoreApplication>
#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <qcoro/qcorotask.h>

namespace {

using shot::SignedIn;
using shot::spinUntil;

const QString kEmail = QStringLiteral("olga@example.com");

const char* const kTexts[] = {
    "Подготовить презентацию для совета директоров с итогами квартала и планом на следующий год",
    "Отправить клиенту договор и счёт",
    "Согласовать с юристами новую редакцию пользовательского соглашения и политики обработки персональных данных",
    "Позвонить в налоговую",
    "Собрать обратную связь от отдела продаж по новым скриптам звонков",
    "Забронировать переговорную на четверг",
    "Написать техническое задание на интеграцию с платёжным сервисом и обсудить сроки с подрядчиком",
    "Проверить отчёт по расходам",
    "Обновить дорожную карту продукта",
    "Разослать протокол планёрки всем участникам",
    "Повторить параграфы 12–14 по истории к контрольной",
    "Сдать лабораторную по физике",
};
const char* const kAssignees[] = {"Олег", "Марина Викторовна", "Дмитрий", "Команда дизайна"};
const char* const kSpoken[] = {"к пятнице", "до конца месяца", "на следующей неделе", "после отпуска"};

// The fake backend with the week's tasks and a signed-in client, made once for all scenes.
struct World {
    SignedIn in{kEmail};
    fakes::FakeBackend& backend = in.backend;
    std::unique_ptr<backend::Client>& client = in.client;
    bool ok = false;

    World() {
        if (!in.ok) return;
        const QString& uid = in.uid;
        const QString rec = backend
                                .insertRow(QStringLiteral("recordings"),
                                           {{"user_id", uid}, {"title", "Планёрка отдела продаж"}, {"status", "ready"}})
                                .value(QStringLiteral("id"))
                                .toString();
        const QDate today = QDate::currentDate();
        // Due dates of every kind: overdue, today, tomorrow, in a few days, far off, a spoken text alone, none.
        const int offsets[] = {-3, -1, 0, 1, 3, 6, 20};
        for (int i = 0; i < 40; ++i) {
            QJsonObject row{{"user_id", uid},
                            {"text", QString::fromUtf8(kTexts[i % std::size(kTexts)])},
                            {"created_at", QDateTime(today.addDays(-10), QTime(9, 0)).addSecs(i * 60).toUTC().toString(Qt::ISODate)}};
            const int kind = i % 9;
            if (kind < 7) row.insert("due_date", today.addDays(offsets[kind]).toString(Qt::ISODate));
            else if (kind == 7) row.insert("due_text", QString::fromUtf8(kSpoken[i % std::size(kSpoken)]));
            const bool mine = i % 4 != 1;
            row.insert("for_me", mine);
            if (!mine) row.insert("assignee", QString::fromUtf8(kAssignees[i % std::size(kAssignees)]));
            row.insert("done", i % 5 == 4);
            if (i % 3 == 0) row.insert("recording_id", rec);
            backend.insertRow(QStringLiteral("tasks"), row);
        }
        ok = true;
    }
    static World& get() {
        static World w;
        return w;
    }
};

QWidget* home() { return shot::signedInHome(World::get().in, QStringLiteral("Ольга")); }

app::TasksScreen* tasks(QWidget* view, const QString& filter) {
    auto* home = static_cast<app::HomeScreen*>(view);
    home->selectTab(2);
    // On a window on screen the desktop layout may build the tab's screen afresh while the loop spins: the screen
    // is looked up again after every wait, never kept across one.
    const auto screen = [home] { return home->findChild<app::TasksScreen*>(); };
    spinUntil([&] { return screen() && !screen()->loading(); });
    if (!screen()) return nullptr;
    screen()->setFilter(filter);
    spinUntil([] { return false; }, 200);  // the cards lay themselves out
    return screen();
}

// Further down the open tasks: due today, tomorrow, later this week and next, a spoken due text, none.
void scrolled(QWidget* view) {
    app::TasksScreen* screen = tasks(view, QStringLiteral("all"));
    if (!screen) return;
    if (auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("tasksScroll")))
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() * 3 / 5);
}

// The empty list's text, as a new account sees it.
void empty(QWidget* view) {
    app::TasksScreen* screen = tasks(view, QStringLiteral("mine"));
    if (screen) screen->showTasks({});
}

void addDialog(QWidget* view) {
    app::TasksScreen* screen = tasks(view, QStringLiteral("mine"));
    if (!screen) return;
    screen->add();
    for (auto* field : view->window()->findChildren<kit::TextField*>(QStringLiteral("promptField")))
        if (field->lineEdit()) field->lineEdit()->setText(QStringLiteral("Купить подарок Марине"));
}

void notificationSettings(QWidget* view) {
    app::NotifSettings s;
    s.digest = true;
    s.meetings = false;
    s.morningHour = 7;
    app::Notifications::settings.set(s);
    app::routes::openNotificationSettings(view);
}

// The morning hour's list open. It is a window of its own, which a picture of the view does not hold: its picture
// is put where it opens, under the drop-down.
void hoursOpen(QWidget* view) {
    notificationSettings(view);
    spinUntil([] { return false; }, 200);
    const QList<kit::DropDown*> hours = view->window()->findChildren<kit::DropDown*>();
    if (hours.isEmpty()) return;
    kit::DropDown* box = hours.first();
    box->showPopup();
    QWidget* popup = box->view()->window();
    spinUntil([&] { return popup->isVisible(); }, 500);
    QWidget* root = kit::overlayRoot(view);
    auto* picture = new QLabel(root);
    picture->setPixmap(popup->grab());
    picture->adjustSize();
    picture->move(root->mapFromGlobal(popup->mapToGlobal(QPoint(0, 0))));
    box->hidePopup();
    picture->show();
    picture->raise();
}

SHOT_SCENE(tasks_mine, {.build = home, .after = [](QWidget* v) { tasks(v, QStringLiteral("mine")); }, .wide = true});
SHOT_SCENE(tasks_all, {.build = home, .after = [](QWidget* v) { tasks(v, QStringLiteral("all")); }, .wide = true});
SHOT_SCENE(tasks_done, {.build = home, .after = [](QWidget* v) { tasks(v, QStringLiteral("done")); }, .wide = true});
SHOT_SCENE(tasks_all_further, {.build = home, .after = scrolled, .wide = true});
SHOT_SCENE(tasks_empty, {.build = home, .after = empty, .wide = true});
SHOT_SCENE(tasks_add, {.build = home, .after = addDialog, .wide = true});
SHOT_SCENE(notification_settings, {.build = home, .after = notificationSettings, .wide = true});
SHOT_SCENE(notification_hours_open, {.build = home, .after = hoursOpen, .wide = true});

}  // namespace
