// The settings page and the storage sheet over the real Repo, backend client and device storage against the fake
// backend on loopback, in a private home whose recordings folder holds the fixture files.
#include "app/account/settings_parts.h"
#include "app/account/settings_screen.h"
#include "app/account/storage_sheet.h"
#include "app/auth_gate.h"
#include "app/data/repo/repo.h"
#include "app/data/storage/device_storage.h"
#include "app/login/login_screen.h"
#include "app/theme/theme.h"
#include "app/ui/desk.h"
#include "backend/client.h"
#include "core/config.h"
#include "core/preferences.h"
#include "engine/plugin_registry.h"
#include "fakes/fake_backend.h"
#include "kit/button.h"
#include "kit/chip.h"
#include "kit/field.h"
#include "kit/navigator.h"
#include "kit/overlay.h"
#include "kit/snack.h"
#include "kit/text.h"
#include "plugins/url_launcher.h"
#include "support/backend_client.h"
#include "support/coro_test.h"
#include "support/isolated_home.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

using app::Repo;
using app::SettingsScreen;

namespace {

// Set in main before any test runs; its recordings folder is what the storage sheet measures and
// cleans.
testing::IsolatedHome* gHome = nullptr;

const QString kEmail = QStringLiteral("grisha@example.com");

// Records each URL instead of opening it and reports success, so the test can check which pages
// the settings rows asked for.
struct FakeLauncher : plugins::UrlLauncher {
    QList<QUrl> opened;
    bool launch(const QUrl& url) override {
        opened << url;
        return true;
    }
};

// Every text the labels below w show.
QStringList textsIn(const QWidget* w) {
    // Searches all descendants of w, not only its direct children.
    QStringList out;
    for (auto* l : w->findChildren<kit::TextLabel*>()) out << l->text();
    return out;
}

// The subtitle of a list row: its second text.
QString subtitleOf(const QWidget* row) {
    // Assumes the row's title is its first label; a row with fewer than two labels gives an empty
    // string.
    const QStringList t = textsIn(row);
    return t.size() > 1 ? t[1] : QString();
}

// Creates the missing parent folders and fills the file with bytes of 'a'; any failure aborts the
// whole run, since the size checks depend on exact byte counts.
void writeFile(const QString& path, qint64 bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(bytes, 'a')) != bytes) qFatal("cannot write %s", qPrintable(path));
}

}  // namespace

// init gives each test a fresh fake backend, a client and a signed-in user whose profile is named
// and onboarded; cleanup tears them down in reverse order.
class SettingsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> prefs_;
    std::unique_ptr<fakes::FakeBackend> fake_;
    std::unique_ptr<backend::Client> client_;
    std::unique_ptr<QWidget> root_;
    kit::Navigator* nav_ = nullptr;
    QString uid_;

    // The client as the application makes it: the session kept in the keychain's fallback file (tests never
    // use a real keychain).
    void startClient() {
        // Token auto-refresh is off so no timer sends requests in the middle of a test; initialize
        // restores any stored session, which the last test relies on to show that none is left.
        client_ = std::make_unique<backend::Client>(fake_->url(), fake_->anonKey());
        client_->auth().setAutoRefresh(false);
        testing::run(client_->auth().initialize());
        Repo::setClient(client_.get());
    }
    QString sessionFile() const {
        // The session file lies beside the preferences file, named after the auth storage key.
        const QString dir = QFileInfo(core::Preferences::instance().filePath()).absolutePath();
        return QDir(dir).filePath(client_->auth().storageKey() + QStringLiteral(".json"));
    }
    void setProfile(const QJsonObject& values) { QVERIFY(fake_->updateRow("profiles", uid_, values)); }

    // The page on a navigator in an overlay root, as a tab of the home screen stands.
    SettingsScreen* show() {
        // Each call replaces the previous root, which destroys any page shown before; marking it
        // as the overlay root makes dialogs and sheets open inside it.
        root_ = std::make_unique<QWidget>();
        root_->resize(420, 900);
        kit::markOverlayRoot(root_.get());
        auto* box = new QVBoxLayout(root_.get());
        box->setContentsMargins(0, 0, 0, 0);
        auto* page = new SettingsScreen;
        nav_ = new kit::Navigator(page);
        box->addWidget(nav_);
        // The page reads the profile when it is first seen; the published one may show before that read ends.
        const int reads = profileReads();
        root_->show();
        // Wrapped in a lambda because QTRY_VERIFY returns on failure, which does not compile
        // inside a function returning a pointer.
        [&] { QTRY_VERIFY(page->load() == SettingsScreen::Load::Ready && profileReads() > reads); }();
        return page;
    }
    // The same page after a restart of the application: a fresh instance that reads everything again.
    SettingsScreen* restart() {
        root_.reset();
        // Clearing the published profile keeps the new page from starting with the old one in
        // memory.
        Repo::me().set(std::nullopt);
        return show();
    }
    template <typename T = QWidget>
    T* row(SettingsScreen* page, const QString& name) const {
        return page->findChild<T*>(QStringLiteral("row:") + name);
    }
    kit::Overlay* topOverlay() const {
        const auto open = kit::Overlay::openIn(root_.get());
        // An overlay that is already closing does not count; null when nothing is open.
        return open.isEmpty() || open.last()->isClosing() ? nullptr : open.last();
    }
    int profileWrites() const { return fake_->count("PATCH", "/rest/v1/profiles"); }
    int profileReads() const { return fake_->count("GET", "/rest/v1/profiles"); }
    QStringList snacks() const { return kit::SnackHost::of(root_.get())->texts(); }

    app::StorageSheetView* openStorage(SettingsScreen* page) {
        // Returns null with a warning if the sheet never appears, so the caller's QVERIFY reports
        // the failure.
        row<QAbstractButton>(page, "storage")->click();
        app::StorageSheetView* view = nullptr;
        if (!testing::waitUntil([&] { return (view = root_->findChild<app::StorageSheetView*>()) != nullptr; }))
            qWarning("the storage sheet did not open");
        return view;
    }
    // The recording is dated one day back, in UTC ISO form; local_audio is added only when a path
    // is given, and marks default to none.
    QJsonObject addRecording(const QString& status, const std::optional<QString>& audio, QJsonArray marks = {}) {
        QJsonObject row{{"user_id", uid_},
                        {"title", "Лекция по истории"},
                        {"status", status},
                        {"recorded_at", QDateTime::currentDateTime().addDays(-1).toUTC().toString(Qt::ISODateWithMs)},
                        {"marks", marks}};
        if (audio) row.insert("local_audio", *audio);
        return fake_->insertRow("recordings", row);
    }

private slots:
    void initTestCase() { kit::motion().scale = 0; }
    void init() {
        // prefs_ receives a fresh temporary directory here, which also holds the file used below
        // as a path outside the recordings folder.
        fake_ = testing::startFakeBackend(prefs_);
        startClient();
        uid_ = testing::signInWithCode(*client_, kEmail, [&] { return fake_->lastCode(kEmail); });
        // A named, onboarded profile is the baseline; tests that need something else change it
        // with setProfile.
        fake_->updateRow("profiles", uid_, {{"display_name", "Гриша"}, {"onboarded", true}});
        Repo::me().set(std::nullopt);
        // Theme mode, retention days and the recordings folder are reset because they persist
        // between tests.
        app::ThemeController::mode().set(QStringLiteral("system"));
        app::DeviceStorage::keepDays().set(30);
        QDir(gHome->recordings()).removeRecursively();
    }
    void cleanup() {
        // Widgets go first and their deferred deletes are flushed, so none runs after the client
        // it uses is gone; Repo is detached before the client is destroyed.
        root_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Repo::setClient(nullptr);
        client_.reset();
        fake_.reset();
        prefs_.reset();
    }

    // ---- texts ----

    void theShownName_data() {
        // The shown name is the trimmed display name; a blank or missing one falls back to the
        // mail's local part, and with neither the avatar shows "?".
        QTest::addColumn<QJsonValue>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("letter");
        QTest::newRow("the display name, trimmed") << QJsonValue(" григорий ") << "g@example.com" << "григорий" << "Г";
        QTest::newRow("blanks count as none: the mail's local part") << QJsonValue("   ") << "grisha@example.com" << "grisha" << "G";
        QTest::newRow("no name") << QJsonValue() << "anna.k@mail.ru" << "anna.k" << "A";
        QTest::newRow("neither: a question mark") << QJsonValue() << "" << "" << "?";
        QTest::newRow("a mail without local part") << QJsonValue("") << "@example.com" << "" << "?";
        // The letter is a UTF-16 surrogate pair, and avatarLetter keeps both halves instead of
        // cutting it in two.
        QTest::newRow("a letter outside the basic plane stays whole") << QJsonValue("𝒜ня") << "" << "𝒜ня" << "𝒜";
    }
    void theShownName() {
        QFETCH(QJsonValue, name);
        QFETCH(QString, email);
        QFETCH(QString, shown);
        QFETCH(QString, letter);
        app::Profile p;
        // A null value in the row leaves displayName unset, unlike an empty string.
        if (name.isString()) p.displayName = name.toString();
        QCOMPARE(app::settings::shownName(p, email), shown);
        QCOMPARE(app::settings::avatarLetter(shown), letter);
    }

    void figuresAndRetentionTexts() {
        // One GiB shows as 1.0 ГБ and about 68 hours; a byte under 15 MiB still shows 15 МБ but 0
        // hours; no figure gives a dash.
        QCOMPARE(app::settings::freeText(qint64(1) << 30), QStringLiteral("1.0 ГБ · ≈68 ч записи"));
        QCOMPARE(app::settings::freeText(std::nullopt), QStringLiteral("—"));
        QCOMPARE(app::settings::freeText(15 * 1024 * 1024 - 1), QStringLiteral("15 МБ · ≈0 ч записи"));
        QCOMPARE(app::settings::keepText(-1), QStringLiteral("Аудио хранится всегда"));
        QCOMPARE(app::settings::keepText(90), QStringLiteral("Аудио удаляется через 90 дн. после обработки"));
        QCOMPARE(app::settings::rolesText({}, QStringLiteral("Не выбрано")), QStringLiteral("Не выбрано"));
        // An unknown role id is shown as "Другое" instead of being skipped.
        QCOMPARE(app::settings::rolesText({"student", "nobody-knows"}, {}), QStringLiteral("Студент, Другое"));
    }

    // ---- the page ----

    void aBlankNameShowsTheMailInTheHeaderAndItselfInItsRow() {
        // A name of only spaces counts as none in the header and the avatar, but the name row
        // shows the stored value as is.
        setProfile({{"display_name", "   "}});
        auto* page = show();
        QCOMPARE(page->findChild<kit::TextLabel*>("shownName")->text(), QStringLiteral("grisha"));
        QCOMPARE(page->findChild<kit::TextLabel*>("email")->text(), kEmail);
        QCOMPARE(page->findChild<app::settings::Avatar*>()->letter(), QStringLiteral("G"));
        QCOMPARE(subtitleOf(row(page, "name")), QStringLiteral("   "));
        QCOMPARE(subtitleOf(row(page, "roles")), QStringLiteral("Не выбрано"));
        QVERIFY(textsIn(page).contains(QStringLiteral("Келвора · версия 1.0")));
    }

    void theAdminGroupOnlyForAdmins() {
        auto* page = show();
        // Without is_admin none of the admin rows exist.
        QVERIFY(!row(page, "admin"));
        QVERIFY(!row(page, "changeRole"));
        QVERIFY(!row(page, "resetOnboarding"));
        QVERIFY(!textsIn(page).contains(QStringLiteral("Администратор")));

        setProfile({{"is_admin", true}});
        // is_admin takes effect only on a fresh page, which reads the profile again.
        page = restart();
        QVERIFY(row(page, "admin"));
        QCOMPARE(subtitleOf(row(page, "changeRole")), QStringLiteral("Сейчас: не выбрана"));
        row<QAbstractButton>(page, "resetOnboarding")->click();
        QTRY_COMPARE(snacks(), QStringList{QStringLiteral("Перезапустите приложение — откроется знакомство")});
        // toBool(true) as the default means a missing field would fail the check; only a stored
        // false passes.
        QCOMPARE(fake_->row("profiles", uid_)->value("onboarded").toBool(true), false);

        row<QAbstractButton>(page, "admin")->click();
        QTRY_COMPARE(nav_->depth(), 2);
        QCOMPARE(nav_->top()->objectName(), QStringLiteral("adminScreen"));
    }

    void aFailedReadOffersARetry() {
        // One 503 on the profile read puts the page in its failed state; the retry button reads
        // again and the next request succeeds.
        fake_->failNext("/rest/v1/profiles", 1, 503);
        root_ = std::make_unique<QWidget>();
        auto* page = new SettingsScreen(root_.get());
        root_->show();
        QTRY_VERIFY(page->load() == SettingsScreen::Load::Failed);
        QVERIFY(textsIn(page).contains(QStringLiteral("Нет связи с сервером")));
        page->findChild<QAbstractButton*>("settingsRetry")->click();
        QTRY_VERIFY(page->load() == SettingsScreen::Load::Ready);
        QCOMPARE(page->shownName(), QStringLiteral("Гриша"));
    }

    // Without a profile the user can still leave the account from this page, through the same confirmation.
    void aFailedReadStillOffersSignOut() {
        fake_->failNext("/rest/v1/profiles", 1, 503);
        root_ = std::make_unique<QWidget>();
        // The root is marked as the overlay root so the sign-out confirmation can open even though
        // the page failed to load.
        kit::markOverlayRoot(root_.get());
        auto* page = new SettingsScreen(root_.get());
        root_->resize(420, 900);
        root_->show();
        QTRY_VERIFY(page->load() == SettingsScreen::Load::Failed);
        auto* leave = page->findChild<QAbstractButton*>("settingsSignOut");
        QVERIFY(leave && leave->isVisible());
        QCOMPARE(leave->text(), QStringLiteral("Выйти"));
        leave->click();
        auto* dialog = qobject_cast<kit::Dialog*>(topOverlay());
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), QStringLiteral("signOutDialog"));
        QVERIFY(dialog->trigger(QStringLiteral("Выйти")));
        QTRY_VERIFY(!client_->auth().currentSession());
    }

    void theNameDialogSavesOnlyANameThatIsNotBlank() {
        setProfile({{"name_aliases", QJsonArray{"Гриня"}}});
        auto* page = show();
        // Baseline PATCH count; the cancelled and the blank-name attempts must not add to it.
        int writes = profileWrites();

        // Cancelled: nothing.
        kit::Dialog* d = page->editName();
        QCOMPARE(d->findChild<kit::TextField*>("aliasesField")->text(), QStringLiteral("Гриня"));
        d->findChild<kit::TextField*>("aliasesField")->setText(QStringLiteral("Гриша"));
        QVERIFY(d->trigger(QStringLiteral("Отмена")));
        // A blank name with changed aliases: nothing either.
        d = page->editName();
        d->findChild<kit::TextField*>("nameField")->setText(QStringLiteral("   "));
        d->findChild<kit::TextField*>("aliasesField")->setText(QStringLiteral("Гриша"));
        QVERIFY(d->trigger(QStringLiteral("Сохранить")));
        // Lets any write a save would start be sent before the count is compared.
        QCoreApplication::processEvents();
        QCOMPARE(profileWrites(), writes);
        QVERIFY(snacks().isEmpty());

        d = page->editName();
        // The dialog shows the stored name, untouched by the two attempts above.
        QCOMPARE(d->findChild<kit::TextField*>("nameField")->text(), QStringLiteral("Гриша"));
        d->findChild<kit::TextField*>("nameField")->setText(QStringLiteral(" Григорий Павлович "));
        // Stored as the trimmed name and an alias list with blanks dropped, as the checks below
        // show.
        d->findChild<kit::TextField*>("aliasesField")->setText(QStringLiteral(" Гриша,, Григорий Павлович ,"));
        QVERIFY(d->trigger(QStringLiteral("Сохранить")));
        QTRY_COMPARE(snacks(), QStringList{QStringLiteral("Имя сохранено")});
        QCOMPARE(profileWrites(), writes + 1);
        const auto stored = *fake_->row("profiles", uid_);
        QCOMPARE(stored.value("display_name").toString(), QStringLiteral("Григорий Павлович"));
        QCOMPARE(stored.value("name_aliases").toArray(), (QJsonArray{"Гриша", "Григорий Павлович"}));
        // The published profile shows at once, and again after a restart.
        QTRY_COMPARE(page->findChild<kit::TextLabel*>("shownName")->text(), QStringLiteral("Григорий Павлович"));
        page = restart();
        QCOMPARE(subtitleOf(row(page, "name")), QStringLiteral("Григорий Павлович"));

        // A refused save says why; the stored name stays.
        kit::SnackHost::of(root_.get())->clear();
        // One 400 answer carries a message, and the snack must quote it after its prefix.
        fake_->failNext("/rest/v1/profiles", 1, 400, R"({"message":"поле слишком длинное"})");
        d = page->editName();
        d->findChild<kit::TextField*>("nameField")->setText(QStringLiteral("Гр"));
        QVERIFY(d->trigger(QStringLiteral("Сохранить")));
        QTRY_COMPARE(snacks().size(), 1);
        QVERIFY2(snacks().first().startsWith(QStringLiteral("Не удалось сохранить: ")), qPrintable(snacks().first()));
        QVERIFY(snacks().first().contains(QStringLiteral("поле слишком длинное")));
        // The name saved before stays in the profile after the refused save.
        QCOMPARE(fake_->row("profiles", uid_)->value("display_name").toString(), QStringLiteral("Григорий Павлович"));
    }

    void rolesAreReadAgainWhenTheQuestionnaireCloses() {
        auto* page = show();
        const int before = profileReads();
        // The roles row opens the questionnaire on the same navigator, one level deep.
        row<QAbstractButton>(page, "roles")->click();
        QTRY_COMPARE(nav_->depth(), 2);
        QCOMPARE(nav_->top()->objectName(), QStringLiteral("onboardingEditor"));
        // The questionnaire reads the profile once for its own prefill.
        QTRY_COMPARE(profileReads(), before + 1);
        // The questionnaire stored new answers, then the user went back.
        setProfile({{"roles", QJsonArray{"student", "tutor"}}});
        const int reads = profileReads();
        QVERIFY(nav_->pop());
        QTRY_COMPARE(subtitleOf(row(page, "roles")), QStringLiteral("Студент, Репетитор / учитель"));
        // Going back triggers exactly one more profile read, which refreshes the roles subtitle.
        QCOMPARE(profileReads(), reads + 1);
        page = restart();
        QCOMPARE(subtitleOf(row(page, "roles")), QStringLiteral("Студент, Репетитор / учитель"));
    }

    void theThemeIsStoredAndFollowed() {
        auto* page = show();
        auto* sw = page->findChild<app::settings::ThemeSwitch*>();
        QCOMPARE(sw->current(), 0);
        // A tap near the switch's right end chooses dark, and it is stored at once.
        QTest::mouseClick(sw, Qt::LeftButton, {}, QPoint(sw->width() * 5 / 6, sw->height() / 2));
        QCOMPARE(app::ThemeController::mode().value(), QStringLiteral("dark"));
        // Another view changes it: the switch follows.
        app::ThemeController::set(QStringLiteral("light"));
        QCOMPARE(sw->current(), 1);

        // Restarted: the stored mode is read back before the page is built.
        app::ThemeController::mode().set(QStringLiteral("system"));
        app::ThemeController::load();
        page = restart();
        QCOMPARE(page->findChild<app::settings::ThemeSwitch*>()->current(), 1);
    }

    void theRetentionRowFollowsTheSheetsChips_data() {
        // Chips are found by object name "keep:<days>"; -1 means keep for ever.
        QTest::addColumn<QString>("chip");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("for ever") << "keep:-1" << -1 << "Аудио хранится всегда";
        QTest::newRow("three months") << "keep:90" << 90 << "Аудио удаляется через 90 дн. после обработки";
        QTest::newRow("the chosen chip again") << "keep:30" << 30 << "Аудио удаляется через 30 дн. после обработки";
    }
    void theRetentionRowFollowsTheSheetsChips() {
        QFETCH(QString, chip);
        QFETCH(int, days);
        QFETCH(QString, subtitle);
        auto* page = show();
        auto* sheet = openStorage(page);
        QVERIFY(sheet);
        auto* c = sheet->findChild<kit::Chip*>(chip);
        c->click();
        QVERIFY(c->isChecked());
        // The retention chips act as one exclusive choice: only the tapped chip stays checked.
        for (auto* other : sheet->chips()) QCOMPARE(other->isChecked(), other == c);
        QCOMPARE(subtitleOf(row(page, "storage")), subtitle);
        // Stored: a restart loads it.
        app::DeviceStorage::keepDays().set(7);
        testing::run(app::DeviceStorage::load());
        QCOMPARE(app::DeviceStorage::keepDays().value(), days);
    }

    void theSheetShowsWhatTheRecordingsFolderHolds() {
        // Only files directly in the folder count: 3 MiB plus 1 MiB show as 4 МБ, while the 50 MiB
        // file in a subfolder is ignored.
        writeFile(gHome->recordings() + "/rec_1.m4a", 3 * 1024 * 1024);
        writeFile(gHome->recordings() + "/photo_1.jpg", 1024 * 1024);
        // Below it, not in it.
        writeFile(gHome->recordings() + "/old/rec_0.m4a", 50 * 1024 * 1024);
        auto* page = show();
        auto* sheet = openStorage(page);
        QVERIFY(sheet);
        QCOMPARE(sheet->findChild<QWidget*>("statUsed")->findChild<kit::TextLabel*>("value")->text(), QStringLiteral("4 МБ"));
        const QString free = sheet->findChild<QWidget*>("statFree")->findChild<kit::TextLabel*>("value")->text();
        // Free space may be unknown on the test machine, so either a dash or an hours figure is
        // accepted.
        QVERIFY2(free == QStringLiteral("—") || free.endsWith(QStringLiteral(" ч записи")), qPrintable(free));
    }

    void theCleanUpDeletesOnlyProcessedAudioInsideTheRecordingsFolder() {
        const QString dir = gHome->recordings();
        // done and its uploaded photo belong to a finished recording; unsent has no storage key;
        // busy belongs to one still processing.
        const QString done = dir + "/rec_done.m4a", photo = dir + "/photo_done.jpg", unsent = dir + "/photo_unsent.jpg";
        const QString busy = dir + "/rec_busy.m4a", outside = prefs_->filePath("elsewhere.m4a"),
                      link = dir + "/rec_link.m4a";
        writeFile(done, 1536 * 1024);
        writeFile(photo, 512 * 1024);
        writeFile(unsent, 100);
        writeFile(busy, 100);
        writeFile(outside, 100);
        // A link inside the folder that points at a file outside it.
        QVERIFY(QFile::link(outside, link));
        addRecording("ready", done,
                     {QJsonObject{{"type", "photo"}, {"path", photo}, {"key", "u/r/1.jpg"}},
                      QJsonObject{{"type", "photo"}, {"path", unsent}}});
        addRecording("processing", busy);
        // Rows name files that are not the application's: one outside the folder, one that leads out of it.
        addRecording("ready", outside);
        addRecording("ready", link);
        // A path that climbs out of the folder through "..".
        addRecording("ready", dir + "/../../../.config/secret.m4a");

        auto* page = show();
        auto* sheet = openStorage(page);
        QVERIFY(sheet);
        QPointer<app::StorageSheetView> view(sheet);
        sheet->cleanButton()->click();
        // A second tap while it runs starts nothing more.
        sheet->cleanButton()->click();
        QVERIFY(sheet->cleanButton()->isEnabled());
        QTRY_VERIFY(!view);
        // Only done (1.5 MiB) and its uploaded photo (0.5 MiB) are removed, so 2 МБ are reported;
        // the link is kept as a link, and its target is kept too.
        QTRY_COMPARE(snacks(), QStringList{QStringLiteral("Освобождено 2 МБ")});
        QVERIFY(!QFile::exists(done));
        QVERIFY(!QFile::exists(photo));
        QVERIFY(QFile::exists(unsent));
        QVERIFY(QFile::exists(busy));
        QVERIFY(QFile::exists(outside));
        QVERIFY(QFileInfo(link).isSymLink());
    }

    void aClosedSheetStopsWaitingForTheList() {
        const QString done = gHome->recordings() + "/rec_done.m4a";
        writeFile(done, 1024);
        addRecording("ready", done);
        auto* page = show();
        // The live feed cannot join at first (and waits a second before it tries again).
        fake_->failNext("realtime:join", 1);
        auto* sheet = openStorage(page);
        QVERIFY(sheet);
        QPointer<app::StorageSheetView> view(sheet);
        sheet->cleanButton()->click();
        QVERIFY(sheet->cleaning());
        // Closes the sheet's overlay directly, as a swipe or a tap outside would.
        static_cast<kit::Overlay*>(kit::Overlay::openIn(root_.get()).last())->close();
        QTRY_VERIFY(!view);
        // The feed comes back and delivers the list to whoever listens now; the closed sheet is not among them.
        fake_->clearFaults();
        QObject listener;
        bool delivered = false;
        // A fresh listener asks for the list, so the test knows when the feed is back and
        // delivering.
        Repo::recordings(&listener, [&](const QList<app::Recording>&) { delivered = true; });
        QTRY_VERIFY(delivered);
        QCoreApplication::processEvents();
        // The closed sheet did not act on the late list: the file stays and no snack appears.
        QVERIFY(QFile::exists(done));
        QVERIFY(snacks().isEmpty());
    }

    void theLegalPagesOpenOnTheSite() {
        auto launcher = std::make_shared<FakeLauncher>();
        // The fake launcher replaces the real one for this test and is removed at the end, so
        // later tests open nothing.
        engine::PluginRegistry::instance().set<plugins::UrlLauncher>(launcher);
        core::mutableConfig().siteUrl = QStringLiteral("https://kelvora.example.com");
        auto* page = show();
        row<QAbstractButton>(page, "privacy")->click();
        row<QAbstractButton>(page, "terms")->click();
        // Each legal row opens its path under the configured site address.
        QCOMPARE(launcher->opened, (QList<QUrl>{QUrl("https://kelvora.example.com/privacy"),
                                                QUrl("https://kelvora.example.com/terms")}));
        engine::PluginRegistry::instance().set<plugins::UrlLauncher>(nullptr);
    }

    // ---- sign-out ----

    void cancellingKeepsTheSession() {
        auto* page = show();
        QVERIFY(page->signOut()->trigger(QStringLiteral("Отмена")));
        QCoreApplication::processEvents();
        QVERIFY(client_->auth().currentSession());
        // Cancelling sends no logout request to the server.
        QCOMPARE(fake_->count("POST", "/auth/v1/logout"), 0);
    }

    void signingOutEndsTheSessionHereWhateverTheServer_data() {
        // up: the server answers; down: the fake backend is closed; stalled: logout waits 600 s,
        // so signing out must not wait for the server.
        QTest::addColumn<QString>("server");
        QTest::newRow("server answers") << "up";
        QTest::newRow("server down") << "down";
        QTest::newRow("server never answers") << "stalled";
    }
    void signingOutEndsTheSessionHereWhateverTheServer() {
        QFETCH(QString, server);
        QVERIFY(QFile::exists(sessionFile()));
        // The token is kept to check afterwards that an answering server revoked it.
        const QString token = client_->auth().currentSession()->accessToken;
        // With onboarded false the gate shows its signed-in view on onboarding.
        setProfile({{"onboarded", false}});
        // The root view, signed in (on onboarding: the profile says so), beside the settings page.
        app::AuthGate gate;
        QVERIFY(qobject_cast<app::SignedIn*>(gate.current()));
        auto* page = show();
        // A shelf chosen on the desk, to see it reset to "all" after sign-out.
        app::Desk::shelf().set(QStringLiteral("f-1"));
        if (server == QLatin1String("down")) fake_->close();
        if (server == QLatin1String("stalled")) fake_->setDelay("/auth/v1/logout", 600000);

        QVERIFY(page->signOut()->trigger(QStringLiteral("Выйти")));
        QTRY_VERIFY(qobject_cast<app::LoginScreen*>(gate.current()));
        QVERIFY(!client_->auth().currentSession());
        // The session is gone from memory and from its file, whatever the server did.
        QVERIFY(!QFile::exists(sessionFile()));
        // Nothing of the previous user stays in memory.
        QVERIFY(!Repo::me().value());
        QCOMPARE(app::Desk::shelf().value(), QStringLiteral("all"));
        // Only a reachable server can revoke the token.
        if (server == QLatin1String("up")) QTRY_VERIFY(fake_->userForToken(token).isEmpty());

        // A restart finds nobody.
        startClient();
        QVERIFY(!client_->auth().currentSession());
    }
};

int main(int argc, char** argv) {
    // Made before the QApplication and kept for the whole run; tests reach it through gHome.
    testing::IsolatedHome home;
    gHome = &home;
    QApplication app(argc, argv);
    SettingsTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_settings.moc"
