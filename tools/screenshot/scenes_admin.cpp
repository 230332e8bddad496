// The admin panel opened from the settings page: a month of a busy service (a weekly rhythm in the daily users,
// failures in the week, every mode and some the table does not know) with twenty users (long names and addresses,
// some never active, some without a name), the list further down, a refresh that failed over what was shown, and
// the refusal a user without the right sees. Profile and replies come from the fakes over loopback.
#include "app/account/admin_screen.h"
#include "app/account/settings_links.h"
#include "app/account/settings_screen.h"
#include "app/data/repo/repo.h"
#include "app/shell/home_screen.h"
#include "app/routes/routes.h"
#include "app/ui/desk.h"
#include "core/config.h"
#include "core/launch.h"
#include "fakes/fake_api.h"
#include "kit/refresh.h"
#include "tools/screenshot/scene_registry.h"
#include "tools/screenshot/signed_in.h"

#include <QJsonArray>
#include <QScrollBar>
#include <qcoro/qcorotask.h>

namespace {

using shot::SignedIn;
using shot::spinUntil;

const QString kEmail = QStringLiteral("vladimir.admin@example.com");

struct Person {
    const char* email;
    const char* name;  // empty: none
    int lastDaysAgo;   // negative: never
    int recordings;
    int minutes;
};
const Person kPeople[] = {
    {"aleksandra.preobrazhenskaya-voskresenskaya@university-of-example.ru", "Александра Константиновна Преображенская", 0, 214, 1840},
    {"ivan.petrov@mail.example", "Иван Петров", 0, 58, 412},
    {"m.kuznetsova@company.example", "Мария Кузнецова", 1, 37, 260},
    {"dmitry.sokolov.1987@example.com", "Дмитрий Соколов", 2, 12, 95},
    {"new.user.2026@example.com", "", -1, 0, 0},
    {"olga.vasilyeva@school-17.example", "Ольга Николаевна Васильева", 3, 88, 731},
    {"sergey@example.net", "Сергей", 5, 4, 18},
    {"ekaterina.morozova.lectures@gmail.example", "Екатерина Морозова", 1, 143, 1205},
    {"test-account-please-ignore@example.org", "", -1, 0, 0},
    {"nikolai.fedorov@sales.example", "Николай Фёдоров — отдел продаж", 0, 76, 590},
    {"anna.lebedeva@example.com", "Анна Лебедева", 9, 21, 0},
    {"p.novikov@clinic.example", "Павел Новиков", 14, 9, 0},
    {"tatiana.egorova.tutor@example.com", "Татьяна Егорова", 0, 302, 2460},
    {"student.2005@edu.example", "", 4, 15, 120},
    {"yuri.kozlov@example.ru", "Юрий Козлов", 27, 2, 0},
    {"irina.pavlova@hr.example", "Ирина Павлова", 2, 44, 318},
    {"maksim.semenov@example.com", "Максим Семёнов", -1, 0, 0},
    {"elena.golubeva@example.com", "Елена Голубева", 6, 19, 143},
    {"artem.vinogradov.interview@example.com", "Артём Виноградов", 1, 27, 205},
    {"natalia.bogdanova@example.com", "Наталья Богданова", 11, 6, 31},
};

QJsonObject busyMonth() {
    QJsonArray series;
    const QDate today = QDate::currentDate();
    for (int back = 29; back >= 0; --back) {
        const QDate d = today.addDays(-back);
        const bool weekend = d.dayOfWeek() >= 6;
        // Weekdays busy, weekends quiet, and a slow climb over the month.
        const int n = (weekend ? 62 : 138) + (29 - back) + (d.dayOfWeek() * 7) % 11;
        series.append(QJsonObject{{"day", d.toString(Qt::ISODate)}, {"n", n}});
    }
    QJsonArray modes;
    const std::pair<QJsonValue, int> counts[] = {{"lecture", 812}, {"meeting", 640}, {"auto", 520}, {"lesson", 402},
                                                 {"seminar", 233}, {"call", 198},    {"interview", 95}, {"sales", 71},
                                                 {"tutor", 64},    {"podcast", 12},  {QJsonValue::Null, 40}};
    for (const auto& [mode, n] : counts) modes.append(QJsonObject{{"mode", mode}, {"n", n}});
    return QJsonObject{
        {"active", QJsonObject{{"dau", 148}, {"wau", 612}, {"mau", 1874}}},
        {"series", series},
        {"users", QJsonObject{{"total", 5231}, {"today", 17}, {"d7", 143}, {"d30", 611}}},
        {"recordings", QJsonObject{{"total", 48210}, {"d7", 2140}, {"minutes30", 187345.5}, {"errors7", 12}, {"queue", 7}}},
        {"support7", 23},
        {"modes", modes},
    };
}

QJsonArray twentyUsers() {
    QJsonArray out;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const Person& p : kPeople) {
        const QString name = QString::fromUtf8(p.name);
        out.append(QJsonObject{
            {"email", QString::fromUtf8(p.email)},
            {"display_name", name.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(name)},
            {"last_active", p.lastDaysAgo < 0 ? QJsonValue(QJsonValue::Null)
                                              : QJsonValue(now.addDays(-p.lastDaysAgo).toString(Qt::ISODateWithMs))},
            {"recordings", p.recordings},
            {"minutes_month", p.minutes}});
    }
    return out;
}

// The signed-in user and both fakes, made once for all scenes.
struct World {
    SignedIn in{kEmail};
    fakes::FakeApi api;
    bool ok = false;

    World() {
        if (!in.ok || !api.listen()) return;
        in.backend.updateRow(QStringLiteral("profiles"), in.uid, {{"display_name", "Владимир"}, {"onboarded", true}});
        api.adminStats = busyMonth();
        api.adminUsers = twentyUsers();
        ok = true;
    }
    static World& get() {
        static World w;
        return w;
    }
};

// The home screen on its profile tab for a profile with or without the right.
QWidget* homeAs(bool admin) {
    World& w = World::get();
    app::Repo::setClient(w.in.client.get());
    core::mutableConfig().apiUrl = w.api.url();
    w.api.clear();
    w.in.backend.updateRow(QStringLiteral("profiles"), w.in.uid, {{"is_admin", admin}});
    app::Desk::reset();
    app::Repo::me().set(QCoro::waitFor(app::Repo::profile()));
    auto* home = new app::HomeScreen;
    home->selectTab(3);
    QObject::connect(home, &QObject::destroyed, &w.in.backend, [] { app::Repo::setClient(nullptr); });
    return home;
}

// The panel pushed from the settings page, as its admin row does, once it has loaded.
app::AdminScreen* openPanel(QWidget* view) {
    auto* settings = view->findChild<app::SettingsScreen*>();
    if (!settings) return nullptr;
    app::routes::show(settings, app::settings::makeAdminPage());
    app::AdminScreen* page = nullptr;
    spinUntil([&] {
        page = view->findChild<app::AdminScreen*>();
        return page && (!page->allowed() || page->stats() || page->error());
    });
    spinUntil([] { return false; }, 200);  // the tiles lay themselves out
    return page;
}

void panel(QWidget* view) { openPanel(view); }

void users(QWidget* view) {
    app::AdminScreen* page = openPanel(view);
    if (!page) return;
    auto* bar = page->findChild<kit::RefreshArea*>()->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
}

// A refresh that failed: its text over the figures of the load before.
void failedRefresh(QWidget* view) {
    app::AdminScreen* page = openPanel(view);
    if (!page) return;
    World::get().api.setReply(QStringLiteral("/admin/stats"), 503, R"({"detail":"Сервер статистики временно недоступен, попробуйте позже"})");
    core::launch(page, app::AdminScreen::load(page), {});
    spinUntil([&] { return page->error().has_value(); });
    spinUntil([] { return false; }, 200);
}

SHOT_SCENE(admin_panel, {.build = [] { return homeAs(true); }, .after = panel, .wide = true});
SHOT_SCENE(admin_panel_users, {.build = [] { return homeAs(true); }, .after = users, .wide = true});
SHOT_SCENE(admin_panel_error, {.build = [] { return homeAs(true); }, .after = failedRefresh, .wide = true});
SHOT_SCENE(admin_refusal, {.build = [] { return homeAs(false); }, .after = panel, .wide = true});

}  // namespace
