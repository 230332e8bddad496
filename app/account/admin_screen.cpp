/*
 * Builds the admin page and keeps it in step with the signed-in profile, the server's replies and
 * the search field. The constructor sets up a single-shot debounce timer, the refresh button, F5
 * and pull-to-refresh, then follows the profile. follow decides whether the page is allowed, and
 * when the right is lost it drops everything that was shown. load fetches statistics and users
 * together and searchNow fetches users alone; each takes a sequence number at the start and
 * applies its reply only if that number is still the newest. render rebuilds the top area from
 * stats_ and error_, and renderUsers rebuilds the user tiles from users_.
 */
#include "app/account/admin_screen.h"

#include "app/account/admin_parts.h"
#include "app/account/admin_style.h"
#include "app/data/api/api.h"
#include "app/data/records/local_time.h"
#include "app/data/repo/repo.h"
#include "app/ui/page_scroll.h"
#include "core/error.h"
#include "core/json.h"
#include "core/launch.h"
#include "kit/app_bar.h"
#include "kit/button.h"
#include "kit/chip.h"
#include "kit/field.h"
#include "kit/progress.h"
#include "kit/refresh.h"
#include "kit/text.h"
#include "kit/layouts.h"

#include <QAction>
#include <QBoxLayout>
#include <QJsonArray>
#include <QLocale>
#include <QLoggingCategory>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>

namespace app {

namespace s = admin_style;
namespace m = kit::metrics;

namespace {

// With QtCriticalMsg as the category's default level, the qCWarning lines below are dropped unless
// logging rules turn this category on.
Q_LOGGING_CATEGORY(lcAdmin, "kelvora.admin", QtCriticalMsg)

constexpr int kDebounceMs = 400;

std::optional<QString> textOf(const QJsonValue& v) {
    // Null, non-string and empty-string values all become nullopt, so the fallbacks further on
    // ("—", "без имени") treat them the same way.
    if (!v.isString() || v.toString().isEmpty()) return std::nullopt;
    return v.toString();
}

QList<AdminUserRow> rowsOf(const QJsonArray& list) {
    QList<AdminUserRow> out;
    // An entry that is not an object becomes an empty object here, giving a row with every field
    // absent.
    for (const QJsonValue& v : list) out.append(AdminUserRow::fromMap(v.toObject()));
    return out;
}

kit::TextLabel* sectionTitle(const QString& title) {
    auto* label = new kit::TextLabel(title, kit::display(s::kSectionPx));
    label->setContentsMargins(m::spacing / 2, s::kSectionAbove, 0, 0);
    return label;
}

QHBoxLayout* tileRow(std::initializer_list<admin::KpiArgs> tiles) {
    auto* row = new QHBoxLayout;
    row->setSpacing(s::kTileGap);
    // Every tile gets stretch 1, so the tiles of a row share its width equally.
    for (const admin::KpiArgs& t : tiles) row->addWidget(new admin::Kpi(t), 1);
    return row;
}

}  // namespace

// ---- reading the replies ----

AdminStats AdminStats::fromMap(const QJsonObject& m) {
    AdminStats out;
    // A missing key gives an empty object, so each figure from it shows as "—".
    out.active = m.value(QStringLiteral("active")).toObject();
    out.users = m.value(QStringLiteral("users")).toObject();
    out.recordings = m.value(QStringLiteral("recordings")).toObject();
    // Kept as a value: if the key is missing it is undefined and numberText shows "—".
    out.support7 = m.value(QStringLiteral("support7"));
    for (const QJsonValue& v : m.value(QStringLiteral("series")).toArray()) {
        const QJsonObject o = v.toObject();
        // A missing day becomes an empty text, which dayText returns unchanged.
        out.series.append({o.value(QStringLiteral("day")).toString(), o.value(QStringLiteral("n"))});
    }
    for (const QJsonValue& v : m.value(QStringLiteral("modes")).toArray()) {
        const QJsonObject o = v.toObject();
        out.modes.append({o.value(QStringLiteral("mode")), o.value(QStringLiteral("n"))});
    }
    return out;
}

AdminUserRow AdminUserRow::fromMap(const QJsonObject& m) {
    AdminUserRow out;
    out.email = textOf(m.value(QStringLiteral("email")));
    out.displayName = textOf(m.value(QStringLiteral("display_name")));
    // A time that cannot be read counts as none: the row itself is still worth showing.
    if (const auto when = textOf(m.value(QStringLiteral("last_active")))) {
        try {
            out.lastActive = core::json::parseIso(*when, core::json::Zone::AsWritten);
        } catch (const core::Error&) {
            qCWarning(lcAdmin) << "last activity not read:" << core::errorText(std::current_exception());
        }
    }
    // Kept as raw values; numberText formats them only when they are shown.
    out.recordings = m.value(QStringLiteral("recordings"));
    out.minutesMonth = m.value(QStringLiteral("minutes_month"));
    return out;
}

// ---- texts ----

namespace admin {

QString numberText(const QJsonValue& v) {
    // Doubles and strings go through textForm. Booleans, null, arrays, objects and missing values
    // all show as "—".
    return v.isDouble() || v.isString() ? core::json::textForm(v) : QStringLiteral("—");
}

QString modeTitle(const QJsonValue& mode) {
    static const QHash<QString, QString> titles = {
        {QStringLiteral("lesson"), QStringLiteral("Урок")},       {QStringLiteral("lecture"), QStringLiteral("Лекция")},
        {QStringLiteral("seminar"), QStringLiteral("Семинар")},   {QStringLiteral("meeting"), QStringLiteral("Встреча")},
        {QStringLiteral("call"), QStringLiteral("Звонок")},       {QStringLiteral("interview"), QStringLiteral("Собеседование")},
        {QStringLiteral("sales"), QStringLiteral("Продажи")},     {QStringLiteral("tutor"), QStringLiteral("Репетитор")},
        {QStringLiteral("auto"), QStringLiteral("Авто")},
    };
    const auto id = textOf(mode);
    if (!id) return QStringLiteral("—");
    // A known id gets its Russian title. An unknown id is shown as it is, and null or an empty
    // text shows as a dash.
    return titles.value(*id, *id);
}

QString dayText(const QString& day) {
    // Only the first ten characters are parsed, so a date-time text still reads as its date.
    // Anything that does not parse is returned unchanged.
    const QDate d = QDate::fromString(day.left(10), Qt::ISODate);
    return d.isValid() ? QLocale(QLocale::Russian).toString(d, QStringLiteral("d MMM")) : day;
}

QString userSubtitle(const AdminUserRow& row) {
    // A name that is only whitespace counts as no name.
    const QString name = row.displayName && !row.displayName->trimmed().isEmpty() ? *row.displayName
                                                                                  : QStringLiteral("без имени");
    // The day and its month stay on one line when the subtitle wraps.
    const QString seen = row.lastActive ? QStringLiteral("был ") + QLocale(QLocale::Russian)
                                                                     .toString(localTime(*row.lastActive), QStringLiteral("d MMM"))
                                                                     .replace(QLatin1Char(' '), QChar(0x00A0))
                                        : QStringLiteral("не заходил");
    // For a row with no name, no last activity, 3 recordings and 40 minutes the line reads "без
    // имени · не заходил · записей: 3 · 40 мин в этом мес.".
    return name + QStringLiteral(" · ") + seen + QStringLiteral(" · записей: ") + numberText(row.recordings) +
           QStringLiteral(" · ") + numberText(row.minutesMonth) + QStringLiteral(" мин в этом мес.");
}

}  // namespace admin

// ---- the page ----

AdminScreen::AdminScreen(QWidget* parent) : kit::Page(QStringLiteral("Админ-панель"), parent), debounce_(new QTimer(this)) {
    setObjectName(QStringLiteral("adminScreen"));
    debounce_->setSingleShot(true);
    debounce_->setInterval(kDebounceMs);
    // Each keystroke restarts the single-shot timer. Only after 400 ms without typing does it
    // fire, and searchNow then gets query_ as it stands at that moment.
    connect(debounce_, &QTimer::timeout, this, [this] { core::launch(this, searchNow(this, query_), {}); });

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    auto* bar = new kit::AppBar(QStringLiteral("Админ-панель"));
    refresh_ = new kit::IconButton(QStringLiteral("refresh_rounded"), QStringLiteral("Обновить"));
    refresh_->setObjectName(QStringLiteral("adminRefresh"));
    bar->addAction(refresh_);
    box->addWidget(bar);

    auto* refusal = new kit::TextLabel(QStringLiteral("Нет доступа: раздел только для администраторов"),
                                       kit::text(s::kRefusalPx, 500, kit::Role::Muted));
    refusal->setObjectName(QStringLiteral("adminRefusal"));
    refusal->setAlignment(Qt::AlignCenter);
    refusal->setContentsMargins(m::pagePadding, 0, m::pagePadding, 0);
    refusal_ = refusal;
    // The refusal takes stretch 1 so it is centred on the page. render shows either the refusal or
    // the scroll area, never both.
    box->addWidget(refusal_, 1);

    scroll_ = pageScroll(new kit::RefreshArea, QStringLiteral("adminScroll"));
    // The callback holds a QPointer, so a pull that comes after the page is gone starts a load
    // that returns at once.
    scroll_->setOnRefresh([self = QPointer<AdminScreen>(this)] { return load(self); });
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(m::cardMarginH, m::spacing, m::cardMarginH, m::spacingLarge);
    column->setSpacing(s::kTileGap);
    top_ = new QVBoxLayout;
    top_->setSpacing(s::kTileGap);
    column->addLayout(top_);
    column->addWidget(sectionTitle(QStringLiteral("Пользователи")));
    kit::TextField::Options o;
    o.hint = QStringLiteral("Email или имя");
    o.iconName = QStringLiteral("search_rounded");
    search_ = new kit::TextField(o);
    search_->setObjectName(QStringLiteral("adminSearch"));
    connect(search_, &kit::TextField::textChanged, this, &AdminScreen::search);
    column->addWidget(search_);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(s::kUserGap);
    column->addLayout(rows_);
    column->addStretch(1);
    scroll_->setWidget(content);
    box->addWidget(scroll_, 1);

    // F5 anywhere on the page, as well as in the list itself; a pull runs the same refresh.
    auto* again = new QAction(this);
    again->setShortcut(Qt::Key_F5);
    again->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(again);
    auto start = [this] { core::launch(this, scroll_->refresh(), {}); };
    connect(again, &QAction::triggered, this, start);
    connect(refresh_, &QAbstractButton::clicked, this, start);

    // The first render runs with allowed_ still false, so the refusal shows. follow then applies
    // the current profile, and the subscription handles later changes.
    render();
    follow(Repo::me().value());
    Repo::me().subscribe(this, [this](const std::optional<Profile>& p) { follow(p); });
}

void AdminScreen::follow(const std::optional<Profile>& me) {
    const bool admin = me && me->isAdmin;
    // Only a change of the right does anything. A profile update that keeps the admin right
    // triggers no reload.
    if (admin == allowed_) return;
    allowed_ = admin;
    if (!admin) {
        // Whoever comes next (another user, or this one without the right) sees nothing of what was shown, and no
        // request still on its way is applied.
        debounce_->stop();
        // Raising both counters makes every reply still in flight fail its sequence check.
        ++loadSeq_;
        ++usersSeq_;
        stats_.reset();
        users_.clear();
        error_.reset();
        query_.clear();
        // Blocked so that clearing the field does not call search or restart the timer.
        const QSignalBlocker quiet(search_);
        search_->setText(QString());
    }
    render();
    renderUsers();
    // Gaining the right loads at once. stats_ is empty at that point, so render has just shown the
    // progress ring.
    if (admin) core::launch(this, load(this), {});
}

QCoro::Task<> AdminScreen::load(QPointer<AdminScreen> self) {
    // This check matters because the refresh callback can still run after the page has lost the
    // right.
    if (!self || !self->allowed_) co_return;
    // Raising usersSeq_ as well means older searches are discarded, and a search typed later
    // outranks this load's user list.
    const quint64 seq = ++self->loadSeq_;
    const quint64 users = ++self->usersSeq_;
    // Both are on their way before either is awaited.
    auto statsReply = Api::adminStats();
    auto usersReply = Api::adminUsers(self->query_);
    std::optional<QString> failure;
    QJsonObject stats;
    QJsonArray rows;
    try {
        stats = co_await std::move(statsReply);
    } catch (...) {
        // Only the first failure's text is kept for the page.
        failure = core::errorText(std::current_exception());
    }
    try {
        rows = co_await std::move(usersReply);
    } catch (...) {
        // The page shows one failure; a second one leaves a line.
        if (failure) qCWarning(lcAdmin) << "users not read:" << core::errorText(std::current_exception());
        else failure = core::errorText(std::current_exception());
    }
    // Checked after both awaits. A newer load, losing the right, or the page being destroyed all
    // discard this reply.
    if (!self || seq != self->loadSeq_) co_return;
    if (failure) {
        // On failure stats_ and users_ are kept, so earlier figures stay visible under the error
        // text.
        self->error_ = withoutExceptionPrefix(*failure);
    } else {
        self->stats_ = AdminStats::fromMap(stats);
        // A successful load clears any earlier error.
        self->error_.reset();
        // A search typed while the load ran has asked for a newer list.
        if (users == self->usersSeq_) {
            self->users_ = rowsOf(rows);
            self->renderUsers();
        }
    }
    // render runs on failure too, so the error appears and the progress ring goes away.
    self->render();
}

void AdminScreen::search(const QString& text) {
    // A refused page requests nothing.
    if (!allowed_) return;
    query_ = text;
    debounce_->start();
}

QCoro::Task<> AdminScreen::searchNow(QPointer<AdminScreen> self, QString text) {
    // self is used before the first await; this task is started only from the timer on the live
    // page.
    const quint64 seq = ++self->usersSeq_;
    QJsonArray rows;
    try {
        rows = co_await Api::adminUsers(text);
    } catch (...) {
        // A failed search leaves the list as it was and says nothing.
        qCWarning(lcAdmin) << "user search failed:" << core::errorText(std::current_exception());
        co_return;
    }
    // A newer search or load, losing the right, or a destroyed page all discard this reply.
    if (!self || seq != self->usersSeq_) co_return;
    self->users_ = rowsOf(rows);
    self->renderUsers();
}

void AdminScreen::render() {
    refusal_->setVisible(!allowed_);
    scroll_->setVisible(allowed_);
    refresh_->setVisible(allowed_);
    // The top area is rebuilt from scratch on every render.
    kit::clearLayout(top_);
    if (error_) {
        auto* error = new kit::TextLabel(*error_, kit::text(s::kErrorPx, 500, kit::Role::Danger));
        error->setObjectName(QStringLiteral("adminError"));
        error->setContentsMargins(m::spacing / 2, 0, m::spacing / 2, 0);
        top_->addWidget(error);
    }
    // The progress ring shows only while there are neither statistics nor an error, which is the
    // first load.
    if (!stats_ && !error_) {
        auto* progress = new kit::ProgressRing;
        progress->setObjectName(QStringLiteral("adminProgress"));
        top_->addSpacing(m::spacingLarge);
        top_->addWidget(progress, 0, Qt::AlignHCenter);
    }
    // With an error and no statistics, only the error is shown.
    if (!stats_) return;
    const AdminStats& st = *stats_;
    // A missing key shows as "—".
    auto figure = [](const QJsonObject& o, const char* key) { return admin::numberText(o.value(QLatin1String(key))); };
    const QString plus = QStringLiteral("+");

    top_->addWidget(sectionTitle(QStringLiteral("Активность")));
    top_->addLayout(tileRow({{QStringLiteral("DAU"), figure(st.active, "dau"), QStringLiteral("сегодня")},
                             {QStringLiteral("WAU"), figure(st.active, "wau"), QStringLiteral("7 дней")},
                             {QStringLiteral("MAU"), figure(st.active, "mau"), QStringLiteral("30 дней")}}));
    top_->addWidget(new admin::Bars(st.series));

    top_->addWidget(sectionTitle(QStringLiteral("Пользователи")));
    // A users.today of 5 gives the caption "+5 сегодня"; a missing value gives "+—".
    top_->addLayout(tileRow({{QStringLiteral("Всего"), figure(st.users, "total"), plus + figure(st.users, "today") + QStringLiteral(" сегодня")},
                             {QStringLiteral("За 7 дней"), plus + figure(st.users, "d7"), plus + figure(st.users, "d30") + QStringLiteral(" за 30")}}));

    top_->addWidget(sectionTitle(QStringLiteral("Записи")));
    top_->addLayout(tileRow({{QStringLiteral("Записей"), figure(st.recordings, "total"), plus + figure(st.recordings, "d7") + QStringLiteral(" за 7 дней")},
                             {QStringLiteral("Минут"), figure(st.recordings, "minutes30"), QStringLiteral("за 30 дней")}}));
    const bool failures = st.recordings.value(QStringLiteral("errors7")).toDouble() > 0;
    top_->addLayout(tileRow({{QStringLiteral("Ошибки"), figure(st.recordings, "errors7"), QStringLiteral("за 7 дней"), failures},
                             {QStringLiteral("В очереди"), figure(st.recordings, "queue"), QStringLiteral("сейчас")},
                             {QStringLiteral("Поддержка"), admin::numberText(st.support7), QStringLiteral("за 7 дней")}}));
    // With no modes, no chip widget is created at all.
    if (st.modes.isEmpty()) return;
    auto* chips = new QWidget;
    chips->setObjectName(QStringLiteral("adminModes"));
    // The flow layout wraps the chips onto as many lines as they need.
    auto* flow = new kit::FlowLayout(chips, s::kModeGap, s::kModeGap);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const AdminStats::Mode& mode : st.modes)
        flow->addWidget(new admin::ModeChip(admin::modeTitle(mode.mode) + QStringLiteral(" · ") + admin::numberText(mode.n)));
    top_->addWidget(chips);
}

void AdminScreen::renderUsers() {
    // Kept apart from render so that a search result rebuilds only the tiles, not the statistics.
    kit::clearLayout(rows_);
    for (const AdminUserRow& row : users_) rows_->addWidget(new admin::UserTile(row));
}

}  // namespace app
