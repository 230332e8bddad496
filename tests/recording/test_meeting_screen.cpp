// The meeting screen over the real meeting link and recording session: which links it opens and how, what the
// browser is handed (a stand-in program on PATH records its arguments), opening again and coming back, recording
// in either layout, and the admins' page snapshots against a fake debugging endpoint, a write failure included.
#include "app/data/delivery/rec_session.h"
#include "app/data/meeting/meeting_link.h"
#include "app/data/repo/repo.h"
#include "app/recording/meeting_screen.h"
#include "core/clock.h"
#include "data/meeting/fake_devtools.h"
#include "kit/button.h"
#include "kit/field.h"
#include "kit/navigator.h"
#include "kit/overlay.h"
#include "kit/snack.h"
#include "kit/text.h"
#include "recorder/channel_rig.h"
#include "recorder/fake_capture.h"
#include "support/coro_test.h"
#include "support/private_home.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include "tests/support/page_window.h"

#include <QtTest>

using app::MeetingLink;
using app::MeetingScreen;

namespace {

const QString kOpenedStart = QStringLiteral("Встреча открыта в отдельном окне.");

// A stand-in for the meeting browser on an otherwise empty PATH: it notes every argument list it is started with.
class FakeBrowser {
public:
    FakeBrowser() {
        bin_ = dir_.path() + QStringLiteral("/bin");
        QDir().mkpath(bin_);
        log_ = dir_.path() + QStringLiteral("/starts.log");
        const QString script = bin_ + QStringLiteral("/chromium");
        QFile f(script);
        if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write the stand-in browser");
        f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$KELVORA_TEST_BROWSER_LOG\"\n"
                "echo --- >> \"$KELVORA_TEST_BROWSER_LOG\"\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        path_ = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin_));
        qputenv("KELVORA_TEST_BROWSER_LOG", QFile::encodeName(log_));
    }
    ~FakeBrowser() { qputenv("PATH", path_); }

    // Every start's arguments, once the detached program has written them.
    QList<QStringList> starts() const {
        // Rebuilds the list of starts from the log, one argument list for each "---"-terminated
        // block.
        QFile f(log_);
        // No log yet means no start has been recorded, so the list is empty.
        if (!f.open(QIODevice::ReadOnly)) return {};
        // The first list collects lines until the first "---"; each "---" opens a new list, and
        // removeLast drops the one after the final separator. Example: "a, b, ---, c, ---" gives
        // [[a,b],[c],[]], which becomes [[a,b],[c]]. A start still being written, with no "---"
        // yet, sits in that last list and is not counted.
        QList<QStringList> out{{}};
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (line == QLatin1String("---"))
                out << QStringList();
            else
                out.last() << line;
        }
        out.removeLast();
        return out;
    }
    // No browser at all.
    void hide() const { qputenv("PATH", QFile::encodeName(dir_.path() + QStringLiteral("/empty"))); }

private:
    // Declared first, so it exists before the constructor body uses its path, and is removed only
    // after the destructor has put PATH back.
    QTemporaryDir dir_;
    QString bin_;
    QString log_;
    QByteArray path_;
};

// A window of the given width with a navigator that the screen is pushed on.
class ScreenRig : public testing::PageWindow {
public:
    // Windows are 860 high. The tests use a width of 420 for the phone layout and 1280 for the
    // desktop one.
    explicit ScreenRig(int width) : PageWindow({width, 860}) {}
    // Clears the window's snack bars before the window itself goes.
    ~ScreenRig() override { kit::SnackHost::of(&window)->clear(); }

    // Pushes a new screen on the navigator and returns the pointer it was handed, so the test can
    // drive it.
    MeetingScreen* open() {
        auto* screen = new MeetingScreen;
        nav->open(screen);
        return screen;
    }
    // Submits the text the way a user does: fill the field, then press Return in its line edit.
    void type(MeetingScreen* screen, const QString& text) {
        screen->field()->setText(text);
        QTest::keyClick(screen->field()->lineEdit(), Qt::Key_Return);
    }
    QStringList snacks() { return kit::SnackHost::of(&window)->texts(); }

};

// A signed-in, onboarded profile. Only the admin flag varies, and through Repo::me() it decides
// whether the snapshot button shows.
app::Profile profile(bool admin) {
    app::Profile p;
    p.displayName = QStringLiteral("Анна");
    p.onboarded = true;
    p.isAdmin = admin;
    return p;
}

// The folder where snapshots are written. main calls testing::isolateHome before anything else
// runs, so this resolves after that.
QString kelvoraDocs() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Kelvora");
}

}  // namespace

class MeetingScreenTest : public QObject {
    Q_OBJECT

private slots:
    // MeetingLink::i() and Repo::me() are shared by every test, so the profile, the test launch
    // hook and the clock are reset after each one. The meeting link itself is not cleared here, so
    // tests that need a known link set it first.
    void cleanup() {
        app::Repo::me().set(std::nullopt);
        MeetingLink::setTestLaunch(std::nullopt);
        core::setClock(nullptr);
    }

    // Each row gives what the user types and the link that gets opened; an empty expected link
    // means the input is refused.
    void linkIsNormalised_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("opened");  // empty: refused
        QTest::newRow("no scheme") << "meet.example.org/r" << "https://meet.example.org/r";
        QTest::newRow("spaces around") << "  meet.example.org/r \n" << "https://meet.example.org/r";
        QTest::newRow("no scheme, a port") << "meet.example.org:8443/r" << "https://meet.example.org:8443/r";
        QTest::newRow("capital scheme kept") << "HTTP://x.org/a" << "HTTP://x.org/a";
        QTest::newRow("https kept") << "https://meet.jit.si/Планёрка" << "https://meet.jit.si/Планёрка";
        QTest::newRow("ftp refused") << "ftp://x.org" << "";
        QTest::newRow("a script refused") << "javascript:alert(1)" << "";
        QTest::newRow("a local file refused") << "file:///etc/passwd" << "";
        QTest::newRow("no host") << "https://" << "";
        // For telemost, skip_app=1 is appended after the existing query, and the percent-encoded
        // parts are kept exactly as typed.
        QTest::newRow("telemost gets skip_app, the rest byte for byte")
            << "https://telemost.yandex.ru/j/4815?a=%20b&c=%D0%B9+x&d"
            << "https://telemost.yandex.ru/j/4815?a=%20b&c=%D0%B9+x&d&skip_app=1";
        QTest::newRow("telemost without a query") << "telemost.yandex.ru/j/4815"
                                                  << "https://telemost.yandex.ru/j/4815?skip_app=1";
        // The fragment stays at the end, after the appended parameter.
        QTest::newRow("telemost with a fragment") << "https://telemost.yandex.ru/j/4815?x=1#join"
                                                  << "https://telemost.yandex.ru/j/4815?x=1&skip_app=1#join";
        // The host matches regardless of case, and a skip_app that is already present, whatever
        // its value, is left alone.
        QTest::newRow("telemost with skip_app unchanged") << "https://TELEMOST.yandex.ru/j/4815?skip_app=0&x=%41"
                                                          << "https://TELEMOST.yandex.ru/j/4815?skip_app=0&x=%41";
        QTest::newRow("another service's query unchanged") << "https://meet.example.org/r?x=%41&y"
                                                           << "https://meet.example.org/r?x=%41&y";
    }
    void linkIsNormalised() {
        QFETCH(QString, typed);
        QFETCH(QString, opened);
        // value_or maps a refusal (nullopt) to the empty string used in the data rows.
        QCOMPARE(MeetingScreen::normaliseLink(typed).value_or(QString()), opened);
    }

    void openingHandsTheLinkToTheBrowserAndComingBackShowsIt() {
        FakeBrowser browser;
        ScreenRig rig(420);
        MeetingScreen* screen = rig.open();
        QCOMPARE(screen->openButton()->text(), QStringLiteral("Открыть встречу"));
        QVERIFY(!screen->recordButton()->isVisible());
        QVERIFY(!screen->statusLabel()->isVisible());

        rig.type(screen, QStringLiteral("telemost.yandex.ru/j/4815?a=%20b"));
        const QString link = QStringLiteral("https://telemost.yandex.ru/j/4815?a=%20b&skip_app=1");
        QCOMPARE(MeetingLink::i().link(), std::optional<QString>(link));
        QVERIFY(screen->statusLabel()->text().startsWith(kOpenedStart));
        QCOMPARE(screen->openButton()->text(), QStringLiteral("Открыть ещё раз"));
        QVERIFY(screen->recordButton()->isVisible());
        // The browser runs detached and writes its log on its own, so the check waits for it.
        QTRY_COMPARE(browser.starts().size(), 1);
        const QString profile = MeetingLink::profileDir();
        // The full argument list in order, with --app and the link last.
        QCOMPARE(browser.starts().first(),
                 (QStringList{"--remote-debugging-port=0", "--user-data-dir=" + profile, "--no-first-run",
                              "--no-default-browser-check", "--disable-sync",
                              "--disable-features=msImplicitSignin,msEdgeSyncConsent", "--window-size=1280,800",
                              "--app=" + link}));
        // 0x0077 covers the group and other permission bits, so the profile directory must give
        // them nothing.
        QCOMPARE(QFileInfo(profile).permissions() & 0x0077, QFileDevice::Permissions());

        // Each further press starts another browser with the same link.
        QTest::mouseClick(screen->openButton(), Qt::LeftButton);
        QTRY_COMPARE(browser.starts().size(), 2);
        QCOMPARE(browser.starts().last().last(), "--app=" + link);

        // Later in the same run the screen opens ready to record the meeting.
        rig.nav->pop();
        MeetingScreen* again = rig.open();
        QCOMPARE(again->field()->text(), link);
        QCOMPARE(again->openButton()->text(), QStringLiteral("Открыть ещё раз"));
        QVERIFY(again->recordButton()->isVisible());
    }

    void refusedLinkOrNoBrowserStartsNothing() {
        FakeBrowser browser;
        ScreenRig rig(420);
        // A link set beforehand shows that a refused input leaves it in place.
        MeetingLink::i().setLink(QStringLiteral("https://meet.example.org/before"));
        MeetingScreen* screen = rig.open();
        rig.type(screen, QStringLiteral("ftp://x.org/meeting"));
        QVERIFY(screen->statusLabel()->isVisible());
        QVERIFY(screen->statusLabel()->text().startsWith(QStringLiteral("Это не ссылка на встречу")));
        QCOMPARE(MeetingLink::i().link(), std::optional<QString>(QStringLiteral("https://meet.example.org/before")));

        // An empty field does nothing at all.
        rig.type(screen, QStringLiteral("   "));
        QVERIFY(screen->statusLabel()->text().startsWith(QStringLiteral("Это не ссылка на встречу")));

        // With no browser on PATH, the status reports the missing browser, yet the link is still
        // stored.
        browser.hide();
        rig.type(screen, QStringLiteral("meet.example.org/next"));
        QCOMPARE(screen->statusLabel()->text(), QStringLiteral("Не найден Microsoft Edge — он нужен для окна встречи."));
        // The link is kept for the recording all the same.
        QCOMPARE(MeetingLink::i().link(), std::optional<QString>(QStringLiteral("https://meet.example.org/next")));
        // Gives a detached start time to write its log, so a count of zero means nothing was
        // started.
        QTest::qWait(200);
        QCOMPARE(browser.starts().size(), 0);
    }

    void onlyAdminsSeeTheSnapshotButton() {
        FakeBrowser browser;
        ScreenRig rig(420);
        MeetingLink::i().setLink(QStringLiteral("https://meet.example.org/admins"));
        app::Repo::me().set(profile(false));
        MeetingScreen* screen = rig.open();
        QVERIFY(screen->recordButton()->isVisible());
        QVERIFY(!screen->sampleButton()->isVisible());
        // The button's visibility follows the profile while the screen stays open; it does not
        // need to be reopened.
        app::Repo::me().set(profile(true));
        QVERIFY(screen->sampleButton()->isVisible());
        QCOMPARE(screen->sampleButton()->text(), QStringLiteral("Снимок страницы для разработчика (60 с)"));
    }

    void snapshotsGoToAFileAndAWriteFailureIsShown() {
        // cleanup puts the clock back after the test.
        core::ManualClock clock(QDateTime::currentDateTimeUtc());
        core::setClock(&clock);
        testing::FakeDevtools debugger;
        debugger.listPage(debugger.pageSocket());
        int asked = 0;
        // Only the page-dump script gets a snapshot; any other expression gets an empty JSON
        // value.
        debugger.answer = [&](const QString& expression) -> std::optional<QJsonValue> {
            if (expression != MeetingLink::pageDumpScript()) return QJsonValue();
            // Every third snapshot fails in the page (a value that is no text).
            if (++asked % 3 == 0) return QJsonValue();
            const QJsonObject shot{{"url", "https://meet.example.org/r"}, {"title", "Планёрка"}, {"t", 1},
                                   {"frames", 0}, {"nodes", QJsonArray()}};
            return QString::fromUtf8(QJsonDocument(shot).toJson(QJsonDocument::Compact));
        };
        // The screen reads the page through the fake debugging endpoint rather than through a real
        // browser.
        MeetingLink::setTestLaunch(debugger.launch());
        MeetingLink::i().setLink(QStringLiteral("https://meet.example.org/snapshots"));
        app::Repo::me().set(profile(true));
        ScreenRig rig(420);
        MeetingScreen* screen = rig.open();

        // While sampling runs, the button is disabled and shows a busy label; it is enabled again
        // once sampling ends.
        QTest::mouseClick(screen->sampleButton(), Qt::LeftButton);
        QVERIFY(screen->sampling());
        QVERIFY(!screen->sampleButton()->isEnabled());
        QCOMPARE(screen->sampleButton()->text(), QStringLiteral("Пишу снимки…"));
        QVERIFY(screen->statusLabel()->text().startsWith(QStringLiteral("Пишу снимки 60 секунд.")));
        QTRY_VERIFY_WITH_TIMEOUT(!screen->sampling(), 20000);
        QCOMPARE(asked, 30);
        const QString prefix = QStringLiteral("Готово (20 снимков): ");
        QVERIFY2(screen->statusLabel()->text().startsWith(prefix), qPrintable(screen->statusLabel()->text()));
        // The file path is whatever follows the "done" prefix in the status text.
        const QString path = screen->statusLabel()->text().mid(prefix.size());
        QCOMPARE(QFileInfo(path).dir().path(), kelvoraDocs());
        QVERIFY(QFileInfo(path).fileName().startsWith(QLatin1String("meet_")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonArray shots = QJsonDocument::fromJson(file.readAll()).array();
        QCOMPARE(shots.size(), 20);
        QCOMPARE(shots.first().toObject().value(QStringLiteral("title")).toString(), QStringLiteral("Планёрка"));
        QVERIFY(screen->sampleButton()->isEnabled());

        // A file where the folder should be: nothing can be written, and the screen says so.
        QVERIFY(QDir(kelvoraDocs()).removeRecursively());
        QFile blocker(kelvoraDocs());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QTest::mouseClick(screen->sampleButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->sampling(), 20000);
        QVERIFY2(screen->statusLabel()->text().startsWith(QStringLiteral("Не удалось записать снимки: ")),
                 qPrintable(screen->statusLabel()->text()));
        QVERIFY(screen->sampleButton()->isEnabled());
        QVERIFY(QFile::remove(kelvoraDocs()));

        // No window to read: the status names why.
        debugger.targets = QJsonArray();
        MeetingLink::i().setLink(QStringLiteral("https://meet.example.org/no-window"));
        QTest::mouseClick(screen->sampleButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->sampling(), 20000);
        QCOMPARE(screen->statusLabel()->text(),
                 QStringLiteral("Не удалось прочитать окно встречи: ") + MeetingLink::noWindowText());
    }

    // At desktop width the record button records in place through RecSession, with the recording
    // hosted over the rig's messenger.
    void desktopRecordsWithTheWatcherAndSaysWhenItCannot() {
        ChannelRig host(fake::platform(fake::Setup{}));
        app::RecSession::useMessenger(&host.messenger);
        app::RecSession& session = app::RecSession::i();
        MeetingLink::i().setLink(QStringLiteral("https://meet.example.org/desk"));
        ScreenRig rig(1280);
        MeetingScreen* screen = rig.open();
        QTest::mouseClick(screen->recordButton(), Qt::LeftButton);
        // The recorder appears asynchronously once the host answers.
        QTRY_VERIFY_WITH_TIMEOUT(session.recorder() != nullptr, 10000);
        QCOMPARE(session.mode(), QStringLiteral("auto"));
        QVERIFY(!session.folderId());
        QVERIFY(MeetingLink::i().watching());
        // Already recording: nothing changes and nothing is said.
        QTest::mouseClick(screen->recordButton(), Qt::LeftButton);
        QTest::qWait(100);
        QVERIFY(rig.snacks().isEmpty());
        // Discarding the recording also ends the watching of the meeting link.
        testing::run(session.discard());
        QVERIFY(!MeetingLink::i().watching());

        // A platform that cannot be reached turns the press into a single snack, and no recorder
        // is created.
        ChannelRig deaf(fake::platform(fake::Setup{.reachable = false}));
        app::RecSession::useMessenger(&deaf.messenger);
        QTest::mouseClick(screen->recordButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.snacks().isEmpty(), 10000);
        QCOMPARE(rig.snacks(), QStringList{QStringLiteral("Нет доступа к микрофону или звуку компьютера")});
        QVERIFY(!session.recorder());
        // Detaches the messenger so RecSession does not keep pointing at this test's rig.
        app::RecSession::useMessenger(nullptr);
    }

    // Depth 2 is the root page plus this screen. At phone width the record button pushes a record
    // page instead of recording in place, and starts neither a recorder nor watching.
    void phoneOpensTheRecordPageWithoutWatching() {
        MeetingLink::i().setLink(QStringLiteral("https://meet.example.org/phone"));
        ScreenRig rig(420);
        MeetingScreen* screen = rig.open();
        QCOMPARE(rig.nav->depth(), 2);
        QTest::mouseClick(screen->recordButton(), Qt::LeftButton);
        QCOMPARE(rig.nav->depth(), 3);
        QVERIFY(rig.nav->top() != screen);
        QVERIFY(!app::RecSession::i().recorder());
        QVERIFY(!MeetingLink::i().watching());
    }
};

// The home directory is isolated before the application exists, so every path the tests use
// resolves inside it.
int main(int argc, char** argv) {
    testing::isolateHome();
    QApplication app(argc, argv);
    MeetingScreenTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_meeting_screen.moc"
