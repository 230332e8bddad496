/*
 * Shows the signed-in account and its settings, switching a stacked layout between a progress
 * page, a failed page with retry and sign-out, and the scrolling settings list. The list is always
 * rebuilt as a whole from the held profile whenever the profile arrives, either from the
 * repository's published profile or from a read started on first show, or whenever the audio
 * retention changes. Each read carries a generation number so that only the latest one may update
 * the page, and the coroutines take a guarded pointer to the page and stop if it was destroyed
 * while they waited. Row taps open dialogs and pages or start save, sign-out and reset tasks.
 */
#include "app/account/settings_screen.h"

#include "app/account/settings_links.h"
#include "app/account/settings_parts.h"
#include "app/account/settings_session.h"
#include "app/account/settings_style.h"
#include "app/account/storage_sheet.h"
#include "app/data/repo/repo.h"
#include "app/data/storage/device_storage.h"
#include "app/routes/routes.h"
#include "app/theme/theme.h"
#include "app/ui/page_scroll.h"
#include "core/config.h"
#include "core/error.h"
#include "core/launch.h"
#include "kit/button.h"
#include "kit/card.h"
#include "kit/field.h"
#include "kit/icon.h"
#include "kit/navigator.h"
#include "kit/overlay.h"
#include "kit/progress.h"
#include "kit/snack.h"
#include "kit/text.h"
#include "plugins/url_launcher.h"

#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

namespace app {

namespace {

// The category is enabled from critical messages up, so the qCDebug lines below print nothing
// unless logging rules enable debug output for it.
Q_LOGGING_CATEGORY(lcSettings, "kelvora.settings", QtCriticalMsg)

using namespace settings_style;
using settings::Item;
using settings::itemRow;

// Only success snacks get this duration; failure snacks keep the kit's default.
constexpr int kSavedSnackMs = 4000;

// The theme row: palette icon, title, and the three-way switch at the right.
QWidget* themeRow(settings::ThemeSwitch* control) {
    // Built by hand instead of by itemRow because its trailing part is the switch, not a chevron,
    // and the row itself is not tappable.
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("row:theme"));
    row->setFixedHeight(kRowHeightSingle);
    auto* box = new QHBoxLayout(row);
    box->setContentsMargins(kRowInset, 0, kRowInset, 0);
    box->setSpacing(kRowGap);
    box->addWidget(new kit::Icon(QStringLiteral("palette_rounded"), kRowIcon, kit::Role::AccentText));
    auto* title = new kit::TextLabel(QStringLiteral("Тема"), kit::text(kit::metrics::bodyPx, 600));
    title->setMaxLines(1);
    // The title takes the spare width, which pushes the switch against the right inset.
    box->addWidget(title, 1);
    box->addWidget(control, 0, Qt::AlignVCenter);
    return row;
}

QWidget* labelled(const QString& label, QWidget* field) {
    auto* w = new QWidget;
    auto* box = new QVBoxLayout(w);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(kFieldLabelGap);
    box->addWidget(new kit::TextLabel(label, kit::text(kit::metrics::smallPx, 600, kit::Role::Muted)));
    box->addWidget(field);
    return w;
}

// Empty pieces are dropped, so "Гриша, , Павлович " gives two aliases and an empty text gives an
// empty list.
QStringList splitAliases(const QString& text) {
    QStringList out;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        const QString t = piece.trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}

}  // namespace

// The stacked layout is created on this widget, so it is the page's only layout; its three pages
// are added below in the order pending, failed, list.
SettingsScreen::SettingsScreen(QWidget* parent) : QWidget(parent), stack_(new QStackedLayout(this)) {
    setObjectName(QStringLiteral("settingsScreen"));

    pending_ = new QWidget;
    pending_->setObjectName(QStringLiteral("settingsPending"));
    auto* pbox = new QVBoxLayout(pending_);
    pbox->addStretch();
    pbox->addWidget(new kit::ProgressRing, 0, Qt::AlignCenter);
    pbox->addStretch();

    failed_ = new QWidget;
    failed_->setObjectName(QStringLiteral("settingsFailed"));
    auto* fbox = new QVBoxLayout(failed_);
    fbox->addStretch();
    auto* offline = new kit::TextLabel(QStringLiteral("Нет связи с сервером"), kit::text(kit::metrics::bodyPx, 500, kit::Role::Muted));
    offline->setAlignment(Qt::AlignHCenter);
    fbox->addWidget(offline);
    auto* retry = new kit::Button(QStringLiteral("Повторить"), kit::Button::Kind::Text);
    retry->setObjectName(QStringLiteral("settingsRetry"));
    // Retry goes through reload, which starts a new generation, so a read still running from
    // before is ignored when it ends.
    connect(retry, &QAbstractButton::clicked, this, [this] { reload(); });
    fbox->addWidget(retry, 0, Qt::AlignHCenter);
    // Signing out needs no profile: a user whose profile cannot be read is not kept in the account.
    auto* leave = new kit::Button(QStringLiteral("Выйти"), kit::Button::Kind::Text);
    leave->setObjectName(QStringLiteral("settingsSignOut"));
    connect(leave, &QAbstractButton::clicked, this, [this] { signOut(); });
    fbox->addWidget(leave, 0, Qt::AlignHCenter);
    fbox->addStretch();

    // The list is built from the profile once it is known, and set into the scroll then.
    scroll_ = pageScroll(new QScrollArea, QStringLiteral("settingsScroll"));

    stack_->addWidget(pending_);
    stack_->addWidget(failed_);
    stack_->addWidget(scroll_);

    // Any profile save elsewhere (the name dialog, onboarding) shows here at once.
    Repo::me().subscribe(this, [this](const std::optional<Profile>& p) {
        if (!p) return;
        profile_ = *p;
        load_ = Load::Ready;
        rebuild();
    });
    // The storage row's subtitle is read when the list is built, so a retention change needs a
    // rebuild; before the profile is ready there is no list to refresh.
    DeviceStorage::keepDays().subscribe(this, [this](int) {
        if (load_ == Load::Ready) rebuild();
    });
}

void SettingsScreen::showEvent(QShowEvent* e) {
    // The home screen makes every tab at start; the profile is read when this one is first seen, not then.
    if (readOnShow_) {
        readOnShow_ = false;
        // reload also clears the flag, so a reload started before the first show, for example by
        // retry or by the onboarding editor closing, prevents a second read here.
        reload();
    }
    QWidget::showEvent(e);
}

QString SettingsScreen::shownName() const {
    return profile_ ? settings::shownName(*profile_, settings::sessionEmail()) : QString();
}

void SettingsScreen::reload() {
    readOnShow_ = false;
    // The progress page shows at once, before the read starts; the pre-incremented generation
    // becomes the token this read must still match when it ends.
    load_ = Load::Pending;
    rebuild();
    core::launch(this, read(this, ++generation_), {});
}

QCoro::Task<> SettingsScreen::read(QPointer<SettingsScreen> self, quint64 generation) {
    std::optional<Profile> got;
    // Any exception from the read leaves got empty, which is handled below as a failed load.
    try {
        got = co_await Repo::profile();
    } catch (...) {
        qCDebug(lcSettings) << "profile not read:" << core::errorText(std::current_exception());
    }
    // A retry (or a later reload) replaces this read.
    if (!self || self->generation_ != generation) co_return;
    // A failed read switches to the failed page whatever the state was, including when a published
    // profile was already shown.
    if (!got) {
        self->load_ = Load::Failed;
        self->rebuild();
    } else if (self->load_ != Load::Ready) {
        // Normally the published profile has already been shown; a read for a user who has left is not.
        self->profile_ = *got;
        self->load_ = Load::Ready;
        self->rebuild();
    }
}

void SettingsScreen::rebuild() {
    if (load_ == Load::Pending) {
        stack_->setCurrentWidget(pending_);
        return;
    }
    // Ready with no profile held cannot show a list, so it falls to the failed page as well.
    if (load_ == Load::Failed || !profile_) {
        stack_->setCurrentWidget(failed_);
        return;
    }
    // The list is built anew from the profile; the reader keeps their place in it.
    const int at = scroll_->verticalScrollBar()->value();
    scroll_->setWidget(buildList(*profile_));
    scroll_->verticalScrollBar()->setValue(at);
    stack_->setCurrentWidget(scroll_);
}

QWidget* SettingsScreen::buildHeader(const Profile& p) {
    const QString email = settings::sessionEmail();
    const QString shown = settings::shownName(p, email);
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("accountHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(kit::metrics::spacing / 2, kit::metrics::spacing, 0, kit::metrics::spacing);
    row->setSpacing(kHeaderGap);
    // The avatar's letter comes from the same shown name as the title, so a user with no display
    // name gets the first letter of the e-mail's local part.
    row->addWidget(new settings::Avatar(settings::avatarLetter(shown)));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(kNameGap);
    texts->addStretch();
    auto* name = new kit::TextLabel(shown, kit::display(kNamePx, kNameWeight));
    name->setObjectName(QStringLiteral("shownName"));
    name->setMaxLines(1);
    auto* mail = new kit::TextLabel(email, kit::text(kEmailPx, 400, kit::Role::Muted));
    mail->setObjectName(QStringLiteral("email"));
    mail->setMaxLines(1);
    texts->addWidget(name);
    texts->addWidget(mail);
    texts->addStretch();
    row->addLayout(texts, 1);
    auto* edit = new kit::IconButton(QStringLiteral("edit_rounded"), QStringLiteral("Изменить имя"));
    edit->setObjectName(QStringLiteral("editName"));
    edit->setKind(kit::IconButton::Kind::Tonal);
    // The pencil opens the same dialog as the name row.
    connect(edit, &QAbstractButton::clicked, this, [this] { editName(); });
    row->addWidget(edit, 0, Qt::AlignVCenter);
    return header;
}

QWidget* SettingsScreen::buildList(const Profile& p) {
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("settingsList"));
    auto* box = new QVBoxLayout(list);
    box->setContentsMargins(kit::metrics::spacingLarge, kit::metrics::spacingLarge, kit::metrics::spacingLarge,
                            kit::metrics::bottomBarClearance);
    box->setSpacing(0);
    box->addWidget(buildHeader(p));

    // Computed once for the settings group's roles row; the admin row below builds its own text
    // with a lower-case fallback.
    const QString roles = settings::rolesText(p.roles, QStringLiteral("Не выбрано"));
    // The admin group, with its caption, exists only for admins and is built again on every
    // rebuild, so a change of isAdmin in a published profile shows at once.
    if (p.isAdmin) {
        box->addWidget(settings::caption(QStringLiteral("Администратор")));
        box->addWidget(settings::group({
            itemRow({.icon = QStringLiteral("insights_rounded"),
                     .title = QStringLiteral("Админ-панель"),
                     .subtitle = QStringLiteral("DAU/WAU/MAU"),
                     .onTap = [this] { routes::show(this, settings::makeAdminPage()); },
                     .name = QStringLiteral("row:admin")}),
            itemRow({.icon = QStringLiteral("swap_horiz_rounded"),
                     .title = QStringLiteral("Сменить роль"),
                     .subtitle = QStringLiteral("Сейчас: ") + settings::rolesText(p.roles, QStringLiteral("не выбрана")),
                     .onTap = [this] { openOnboardingEditor(); },
                     .name = QStringLiteral("row:changeRole")}),
            itemRow({.icon = QStringLiteral("restart_alt_rounded"),
                     .title = QStringLiteral("Показать знакомство заново"),
                     .subtitle = QStringLiteral("Откроется при следующем запуске"),
                     .onTap = [this] { resetOnboarding(); },
                     .name = QStringLiteral("row:resetOnboarding")}),
        }));
    }

    auto* theme = new settings::ThemeSwitch;
    // The initial position is set before the signal is connected, so opening the page never writes
    // the theme.
    theme->setCurrent(settings::themeIndexOf(ThemeController::mode().value()));
    connect(theme, &kit::OptionRow::currentChanged, this, [](int index) {
        // Following a change made elsewhere moves the switch too; that is not a new choice.
        const QString mode = settings::themeModeAt(index);
        if (ThemeController::mode().value() != mode) ThemeController::set(mode);
    });
    // Subscribing moves the switch when the mode changes elsewhere; the guard in the handler above
    // then finds the mode equal and writes nothing back.
    ThemeController::mode().subscribe(theme, [theme](const QString& mode) { theme->setCurrent(settings::themeIndexOf(mode)); });

    box->addWidget(settings::caption(QStringLiteral("Настройки")));
    box->addWidget(settings::group({
        itemRow({.icon = QStringLiteral("badge_rounded"),
                 .title = QStringLiteral("Имя"),
                 .subtitle = p.displayName && !p.displayName->isEmpty() ? *p.displayName : QStringLiteral("Не указано"),
                 .onTap = [this] { editName(); },
                 .name = QStringLiteral("row:name")}),
        itemRow({.icon = QStringLiteral("person_search_rounded"),
                 .title = QStringLiteral("Роль и полки"),
                 .subtitle = roles,
                 .onTap = [this] { openOnboardingEditor(); },
                 .name = QStringLiteral("row:roles")}),
        itemRow({.icon = QStringLiteral("notifications_none_rounded"),
                 .title = QStringLiteral("Уведомления"),
                 .subtitle = QStringLiteral("Что присылать и во сколько"),
                 .onTap = [this] { routes::openNotificationSettings(this); },
                 .name = QStringLiteral("row:notifications")}),
        itemRow({.icon = QStringLiteral("sd_storage_rounded"),
                 .title = QStringLiteral("Память телефона"),
                 .subtitle = settings::keepText(DeviceStorage::keepDays().value()),
                 .onTap = [this] { openStorage(); },
                 .name = QStringLiteral("row:storage")}),
        itemRow({.icon = QStringLiteral("spellcheck_rounded"),
                 .title = QStringLiteral("Словарь терминов"),
                 .subtitle = QStringLiteral("Имена и термины — Орви напишет их правильно"),
                 .onTap = [this] { routes::show(this, settings::makeGlossaryPage()); },
                 .name = QStringLiteral("row:glossary")}),
        themeRow(theme),
    }));

    box->addWidget(settings::caption(QStringLiteral("Помощь")));
    box->addWidget(settings::group({
        itemRow({.icon = QStringLiteral("phone_rounded"),
                 .title = QStringLiteral("Как записывать звонки"),
                 .onTap = [this] { showCallHelp(); },
                 .name = QStringLiteral("row:callHelp")}),
        itemRow({.icon = QStringLiteral("support_agent_rounded"),
                 .title = QStringLiteral("Написать в поддержку"),
                 .subtitle = QStringLiteral("Ответим здесь и на почту"),
                 .onTap = [this] { routes::openSupport(this); },
                 .name = QStringLiteral("row:support")}),
        itemRow({.icon = QStringLiteral("privacy_tip_rounded"),
                 .title = QStringLiteral("Политика конфиденциальности"),
                 .onTap = [this] { openSite(QStringLiteral("/privacy")); },
                 .name = QStringLiteral("row:privacy")}),
        itemRow({.icon = QStringLiteral("description_rounded"),
                 .title = QStringLiteral("Пользовательское соглашение"),
                 .onTap = [this] { openSite(QStringLiteral("/terms")); },
                 .name = QStringLiteral("row:terms")}),
    }));

    // The sign-out group has no caption, only the spacing a caption would leave above it.
    box->addSpacing(kCaptionAbove);
    box->addWidget(settings::group({
        itemRow({.icon = QStringLiteral("logout_rounded"),
                 .title = QStringLiteral("Выйти"),
                 .onTap = [this] { signOut(); },
                 .danger = true,
                 .name = QStringLiteral("row:signOut")}),
    }));

    box->addSpacing(kCaptionAbove);
    // A fixed text, not read from any configuration.
    auto* version = new kit::TextLabel(QStringLiteral("Келвора · версия 1.0"), kit::text(kVersionPx, 400, kit::Role::Muted));
    version->setObjectName(QStringLiteral("versionLine"));
    version->setAlignment(Qt::AlignHCenter);
    box->addWidget(version);
    box->addStretch();
    return list;
}

kit::Dialog* SettingsScreen::editName() {
    // No dialog opens before a profile is held; callers get nullptr then.
    if (!profile_) return nullptr;
    auto* dialog = new kit::Dialog(this, QStringLiteral("Как вас зовут?"));
    dialog->setObjectName(QStringLiteral("nameDialog"));
    auto* body = new QWidget;
    auto* box = new QVBoxLayout(body);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(kDialogGap);
    auto* name = new kit::TextField;
    name->setObjectName(QStringLiteral("nameField"));
    name->setText(profile_->displayName.value_or(QString()));
    kit::TextField::Options ao;
    ao.hint = QStringLiteral("Гриша, Григорий Павлович");
    auto* aliases = new kit::TextField(ao);
    aliases->setObjectName(QStringLiteral("aliasesField"));
    // The aliases are joined with ", " so that splitAliases, applied on save, reads them back as
    // the same list.
    aliases->setText(profile_->nameAliases.join(QStringLiteral(", ")));
    box->addWidget(labelled(QStringLiteral("Имя"), name));
    box->addWidget(labelled(QStringLiteral("Как ещё обращаются"), aliases));
    box->addWidget(new kit::TextLabel(QStringLiteral("Орви отметит задачи, которые поручили лично вам."),
                                      kit::text(kit::metrics::smallPx, 400, kit::Role::Muted)));
    dialog->setBody(body);
    dialog->addAction(QStringLiteral("Отмена"), false);
    dialog->addAction(QStringLiteral("Сохранить"), true, kit::Button::Kind::Filled);
    // The fields are watched through guarded pointers because the handler runs when the dialog
    // finishes, and it returns if either field no longer exists.
    QPointer<kit::TextField> nameRef(name), aliasesRef(aliases);
    connect(dialog, &kit::Overlay::finished, this, [this, nameRef, aliasesRef](const QVariant& result) {
        if (!result.toBool() || !nameRef || !aliasesRef) return;
        const QString text = nameRef->text();
        // A blank name stores nothing, not even changed aliases.
        if (text.trimmed().isEmpty()) return;
        // The name is passed as typed, untrimmed; only the check above trims it.
        core::launch(this, saveName(this, text, aliasesRef->text()), {});
    });
    dialog->open();
    name->focusInput();
    return dialog;
}

QCoro::Task<> SettingsScreen::saveName(QPointer<SettingsScreen> self, QString name, QString aliases) {
    std::optional<QString> failure;
    try {
        // An exception's text becomes the snack's failure message instead of escaping the task.
        co_await Repo::saveName(name, splitAliases(aliases));
    } catch (...) {
        failure = core::errorText(std::current_exception());
    }
    // The snack needs the page as its host, so nothing is shown once it has been destroyed.
    if (!self) co_return;
    kit::SnackArgs a;
    a.text = failure ? QStringLiteral("Не удалось сохранить: ") + *failure : QStringLiteral("Имя сохранено");
    if (!failure) a.durationMs = kSavedSnackMs;
    kit::showSnack(self, std::move(a));
}

kit::Dialog* SettingsScreen::signOut() {
    kit::ConfirmArgs a;
    a.title = QStringLiteral("Выйти из аккаунта?");
    a.text = QStringLiteral("Записи сохранятся — войдите снова по email.");
    a.confirmText = QStringLiteral("Выйти");
    a.cancelText = QStringLiteral("Отмена");
    a.danger = true;
    // The confirmation is a danger dialog; only a true result starts the sign-out.
    auto* dialog = kit::openConfirm(this, a);
    dialog->setObjectName(QStringLiteral("signOutDialog"));
    connect(dialog, &kit::Overlay::finished, this, [](const QVariant& result) {
        // Not bound to this page: the root view replaces it as soon as the session has ended here.
        if (result.toBool())
            core::launch(settings::signOutHere(),
                         [](const QString& e) { qCDebug(lcSettings) << "sign-out did not finish:" << e; });
    });
    return dialog;
}

void SettingsScreen::openStorage() {
    // A second tap while the figures are measured opens no second sheet; once it is open, its scrim takes taps.
    if (storageOpening_) return;
    // The flag stays set until showStorage's await of the sheet returns, when the task clears it.
    storageOpening_ = true;
    core::launch(this, showStorage(this), {});
}

QCoro::Task<> SettingsScreen::showStorage(QPointer<SettingsScreen> self) {
    co_await showStorageSheet(self.data());
    // A page destroyed during the await has no flag left to clear.
    if (self) self->storageOpening_ = false;
}

void SettingsScreen::openOnboardingEditor() {
    // The callback is made before the page exists, so it reaches the page through this shared
    // holder, filled just after; the guarded pointer is null if the page is already gone, and then
    // nothing is popped.
    auto holder = std::make_shared<QPointer<QWidget>>();
    QWidget* page = settings::makeOnboardingEditor([holder] {
        if (QWidget* p = *holder)
            if (auto* nav = kit::Navigator::of(p)) nav->popPage(p);
    });
    *holder = page;
    // However the page closes, by finishing or by the back action, the saved answers are read again.
    connect(page, &QObject::destroyed, this, [this] { reload(); });
    // The editor writes the saved answers itself; this page sees the result only through the
    // reload connected above.
    routes::show(this, page);
}

void SettingsScreen::resetOnboarding() {
    // A failed reset is only logged, and no snack is shown.
    core::launch(this, resetOnboardingTask(this),
                 [](const QString& e) { qCDebug(lcSettings) << "onboarding not reset:" << e; });
}

QCoro::Task<> SettingsScreen::resetOnboardingTask(QPointer<SettingsScreen> self) {
    // The snack comes only after the update has finished; a thrown error skips it and reaches the
    // launch's error handler.
    co_await settings::resetOnboarding();
    if (!self) co_return;
    kit::SnackArgs a;
    a.text = QStringLiteral("Перезапустите приложение — откроется знакомство");
    a.durationMs = kSavedSnackMs;
    kit::showSnack(self, std::move(a));
}

void SettingsScreen::showCallHelp() {
    auto* dialog = new kit::Dialog(this, QStringLiteral("Запись звонков"));
    dialog->setObjectName(QStringLiteral("callHelpDialog"));
    // The steps are a fixed text; the dialog has no actions added here.
    dialog->setText(QStringLiteral("1. В приложении «Телефон» включите автоматическую запись вызовов.\n\n"
                                   "2. После звонка на главной нажмите «Звонок» и выберите файл записи.\n\n"
                                   "Обычно записи лежат в папке Music/Recordings/Call Recordings. Предупреждайте "
                                   "собеседника о записи разговора."));
    dialog->open();
}

void SettingsScreen::openSite(const QString& path) {
    // The address is the configured site address followed by the path, such as "/privacy". When no
    // URL launcher is available, nothing opens and nothing is reported.
    if (auto launcher = plugins::urlLauncher()) launcher->launch(QUrl(core::config().siteUrl + path));
}

}  // namespace app
