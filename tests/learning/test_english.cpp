// English practice: the settings wizard and the English home over the real repository, against the fake backend
// on loopback.
#include "app/learning/english_setup.h"
#include "data/repo/repo_rig.h"
#include "kit/button.h"
#include "kit/chip.h"
#include "kit/overlay.h"
#include "kit/snack.h"
#include "kit/text.h"
#include "support/snack_log.h"

#include <QJsonArray>
#include <QVBoxLayout>
#include <QtTest>

using app::EnglishProfile;
using app::EnglishSetup;
using testing::waitUntil;

namespace {

const QString kProfile = QStringLiteral("/rest/v1/english_profile");

class Rig : public testing::RepoRig {
public:
    Rig() {
        window.resize(420, 900);
        kit::markOverlayRoot(&window);
        new QVBoxLayout(&window);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) qWarning("window not exposed");
        snacks.reset(new testing::SnackLog(kit::SnackHost::of(&window)));
    }
    ~Rig() override {
        qDeleteAll(window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    EnglishSetup* setup(std::optional<EnglishProfile> p, std::function<void()> onCancel = {}) {
        auto* s = new EnglishSetup(std::move(p), [this](const EnglishProfile& saved) { done = saved; },
                                   std::move(onCancel), &window);
        window.layout()->addWidget(s);
        s->show();
        return s;
    }
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    static kit::Button* next(EnglishSetup* s) { return s->findChild<kit::Button*>(QStringLiteral("englishNext")); }
    static kit::Button* back(EnglishSetup* s) { return s->findChild<kit::Button*>(QStringLiteral("englishBack")); }
    static void toLast(EnglishSetup* s) {
        while (s->step() < EnglishSetup::kSteps - 1) click(next(s));
    }
    static kit::Chip* chip(EnglishSetup* s, const QString& label) {
        for (auto* c : s->findChildren<kit::Chip*>())
            if (c->text() == label) return c;
        return nullptr;
    }
    // Taps the tile of this title on the current step and waits for the step to show it chosen.
    static void tapTile(EnglishSetup* s, const QString& title) {
        for (auto* t : s->findChildren<kit::TextLabel*>(QStringLiteral("title")))
            if (t->text() == title) {
                QCoreApplication::processEvents();
                click(t->parentWidget());
                QCoreApplication::processEvents();
                return;
            }
        QFAIL(qPrintable(QStringLiteral("no tile ") + title));
    }

    QWidget window;
    std::unique_ptr<testing::SnackLog> snacks;
    std::optional<EnglishProfile> done;
};

}  // namespace

class TestEnglish : public QObject {
    Q_OBJECT
private slots:
    void firstSetupSavesTheDefaults();
    void editKeepsUnknownDaysAndTopicsAndOrder();
    void cancelOnlyWhenEditingAndOnlyOnFirstStep();
    void failedSaveKeepsTheLastStep();
};

void TestEnglish::firstSetupSavesTheDefaults() {
    Rig rig;
    EnglishSetup* s = rig.setup(std::nullopt);
    QVERIFY(!Rig::back(s)->isVisible());
    QCOMPARE(s->pickerStart(), QStringLiteral("19:00"));
    Rig::toLast(s);
    QCOMPARE(Rig::next(s)->text(), QStringLiteral("Готово"));
    Rig::click(Rig::next(s));
    QVERIFY(waitUntil([&] { return rig.done.has_value(); }));
    const QJsonObject body = rig.lastBody("POST", kProfile).toObject();
    QCOMPARE(body.value("user_id").toString(), rig.uid);
    QCOMPARE(body.value("level").toString(), QStringLiteral("B1"));
    QCOMPARE(body.value("goal").toString(), QStringLiteral("speak"));
    QCOMPARE(body.value("interests").toArray(), QJsonArray());
    QCOMPARE(body.value("days").toArray(), (QJsonArray{1, 3, 5}));
    QCOMPARE(body.value("time").toString(), QStringLiteral("19:00"));
    QCOMPARE(body.value("minutes").toInt(), 15);
    QCOMPARE(body.value("correction").toString(), QStringLiteral("end"));
    QCOMPARE(body.value("explain_lang").toString(), QStringLiteral("ru"));
    QVERIFY(body.contains("updated_at"));
    QVERIFY(app::Repo::english().value().has_value());
}

// Stored days and topics the chips do not offer stay; new selections go to the end in the order made, a day
// cleared and chosen again moves to the end, and a time never set stays unset until picked.
void TestEnglish::editKeepsUnknownDaysAndTopicsAndOrder() {
    Rig rig;
    EnglishProfile stored;
    stored.level = QStringLiteral("A2");
    stored.interests = {QStringLiteral("Астрономия"), QStringLiteral("Музыка")};
    stored.days = {9, 2, 4};
    stored.minutes = 20;
    stored.correction = QStringLiteral("now");
    EnglishSetup* s = rig.setup(stored, [] {});
    QVERIFY(!s->working().time.has_value());
    QCOMPARE(s->pickerStart(), QStringLiteral("19:00"));
    Rig::tapTile(s, QStringLiteral("C1 · Продвинутый"));
    Rig::click(Rig::next(s));
    Rig::tapTile(s, QStringLiteral("IELTS / TOEFL"));
    Rig::click(Rig::next(s));
    Rig::click(Rig::chip(s, QStringLiteral("Мода")));
    Rig::click(Rig::chip(s, QStringLiteral("Музыка")));
    Rig::click(Rig::chip(s, QStringLiteral("Книги")));
    Rig::click(Rig::next(s));
    QCOMPARE(s->findChild<kit::Button*>(QStringLiteral("englishTime"))->text(), QStringLiteral("Выбрать"));
    Rig::click(Rig::chip(s, QStringLiteral("Вт")));
    Rig::click(Rig::chip(s, QStringLiteral("Вс")));
    Rig::click(Rig::chip(s, QStringLiteral("Вт")));
    s->setPickedTime(9, 5);
    QCOMPARE(s->findChild<kit::Button*>(QStringLiteral("englishTime"))->text(), QStringLiteral("09:05"));
    Rig::click(Rig::next(s));
    Rig::tapTile(s, QStringLiteral("По-английски"));
    Rig::click(Rig::next(s));
    QVERIFY(waitUntil([&] { return rig.done.has_value(); }));
    const QJsonObject body = rig.lastBody("POST", kProfile).toObject();
    QCOMPARE(body.value("level").toString(), QStringLiteral("C1"));
    QCOMPARE(body.value("goal").toString(), QStringLiteral("intl_exam"));
    QCOMPARE(body.value("interests").toArray(),
             (QJsonArray{QStringLiteral("Астрономия"), QStringLiteral("Мода"), QStringLiteral("Книги")}));
    QCOMPARE(body.value("days").toArray(), (QJsonArray{9, 4, 7, 2}));
    QCOMPARE(body.value("time").toString(), QStringLiteral("09:05"));
    QCOMPARE(body.value("minutes").toInt(), 20);
    QCOMPARE(body.value("correction").toString(), QStringLiteral("now"));
    QCOMPARE(body.value("explain_lang").toString(), QStringLiteral("en"));
    QCOMPARE(rig.done->days, (QList<int>{9, 4, 7, 2}));
    // The profile handed in is untouched by the edit.
    QCOMPARE(stored.level, QStringLiteral("A2"));
}

void TestEnglish::cancelOnlyWhenEditingAndOnlyOnFirstStep() {
    Rig rig;
    int cancels = 0;
    EnglishSetup* s = rig.setup(EnglishProfile(QList<int>{1}), [&] { ++cancels; });
    QVERIFY(Rig::back(s)->isVisible());
    QCOMPARE(Rig::back(s)->text(), QStringLiteral("Отмена"));
    Rig::click(Rig::next(s));
    QCOMPARE(Rig::back(s)->text(), QStringLiteral("Назад"));
    Rig::click(Rig::back(s));
    QCOMPARE(s->step(), 0);
    QCOMPARE(cancels, 0);
    Rig::click(Rig::back(s));
    QCOMPARE(cancels, 1);
    QVERIFY(rig.backend->requests().isEmpty() || rig.lastBody("POST", kProfile).isUndefined() ||
            rig.lastBody("POST", kProfile).toObject().isEmpty());
}

void TestEnglish::failedSaveKeepsTheLastStep() {
    Rig rig;
    EnglishSetup* s = rig.setup(std::nullopt);
    Rig::toLast(s);
    Rig::tapTile(s, QStringLiteral("Только важное"));
    rig.backend->setDelay(kProfile, 300);
    rig.backend->failNext(QStringLiteral("POST ") + kProfile, 1);
    Rig::click(Rig::next(s));
    QCOMPARE(Rig::next(s)->text(), QStringLiteral("Сохраняю…"));
    QVERIFY(!Rig::next(s)->isEnabled());
    QVERIFY(waitUntil([&] { return Rig::next(s)->isEnabled(); }));
    QCOMPARE(Rig::next(s)->text(), QStringLiteral("Готово"));
    QCOMPARE(s->step(), EnglishSetup::kSteps - 1);
    QVERIFY(!rig.done.has_value());
    QCOMPARE(rig.snacks->seen.size(), 1);
    QVERIFY(rig.snacks->seen.first().startsWith(QStringLiteral("Не удалось сохранить: ")));
    QVERIFY(rig.snacks->seen.first().size() > QStringLiteral("Не удалось сохранить: ").size());
    // The choices are still held: the second try saves them.
    rig.backend->setDelay(kProfile, 0);
    Rig::click(Rig::next(s));
    QVERIFY(waitUntil([&] { return rig.done.has_value(); }));
    QCOMPARE(rig.lastBody("POST", kProfile).toObject().value("correction").toString(), QStringLiteral("important"));
}

QTEST_MAIN(TestEnglish)
#include "test_english.moc"
