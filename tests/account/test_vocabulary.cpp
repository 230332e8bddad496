// The glossary page over the real Repo against the fake backend on loopback: the list newest first, an add that
// sends the trimmed term, empties the field only once stored and reads the list again, a blank field and a second
// add while one runs that send nothing, removal by a row's cross, and failures that keep what was shown and say why.
#include "app/account/vocabulary_screen.h"
#include "data/repo/repo_rig.h"
#include "kit/button.h"
#include "kit/field.h"
#include "kit/overlay.h"
#include "kit/snack.h"
#include "support/snack_log.h"

#include <QLineEdit>
#include <QtTest>

using app::VocabularyScreen;

namespace {

const QString kTable = QStringLiteral("/rest/v1/vocabulary");

QStringList termsOf(const VocabularyScreen* page) {
    QStringList out;
    for (const app::GlossaryTerm& t : page->terms()) out << t.term;
    return out;
}

}  // namespace

class VocabularyTest : public QObject {
    Q_OBJECT
    std::unique_ptr<testing::RepoRig> rig_;
    std::unique_ptr<kit::Navigator> nav_;
    std::unique_ptr<testing::SnackLog> snacks_;
    VocabularyScreen* page_ = nullptr;

    QString term(const QString& text, const QString& createdAt) {
        return rig_->backend
            ->insertRow(QStringLiteral("vocabulary"), {{"user_id", rig_->uid}, {"term", text}, {"created_at", createdAt}})
            .value(QStringLiteral("id"))
            .toString();
    }
    void open() {
        page_ = new VocabularyScreen;
        nav_ = std::make_unique<kit::Navigator>(page_);
        kit::markOverlayRoot(nav_.get());
        nav_->resize(390, 800);
        nav_->show();
        snacks_ = std::make_unique<testing::SnackLog>(kit::SnackHost::of(nav_.get()));
        QTRY_COMPARE(requests("GET"), 1);
    }
    int requests(const QByteArray& method) const { return rig_->backend->count(method, kTable); }
    void type(const QString& text) { page_->field()->lineEdit()->setText(text); }
    void pressEnter() { QTest::keyClick(page_->field()->lineEdit(), Qt::Key_Return); }

private slots:
    void initTestCase() { kit::motion().scale = 0; }
    void init() { rig_ = std::make_unique<testing::RepoRig>(); }
    void cleanup() {
        snacks_.reset();
        page_ = nullptr;
        nav_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        rig_.reset();
    }

    // Newest first; an add sends the term trimmed, keeps the field until the insert has been stored, ignores a
    // second click or Enter meanwhile, then empties the field and reads the list again. An equal term is added
    // like any other.
    void addSendsTheTrimmedTermOnceAndReloads() {
        term(QStringLiteral("ООО «Северная логистика»"), QStringLiteral("2025-03-01T09:00:00Z"));
        term(QStringLiteral("Term"), QStringLiteral("2025-03-02T09:00:00Z"));
        open();
        QTRY_COMPARE(termsOf(page_), (QStringList{"Term", "ООО «Северная логистика»"}));

        rig_->backend->setDelay(kTable, 300);
        type(QStringLiteral("  Term  "));
        page_->addButton()->click();
        QVERIFY(page_->adding());
        page_->addButton()->click();
        pressEnter();
        page_->add();
        QTRY_COMPARE(requests("POST"), 1);
        QCOMPARE(page_->field()->text(), QStringLiteral("  Term  "));
        QCOMPARE(rig_->lastBody("POST", kTable).toObject(), (QJsonObject{{"term", "Term"}}));

        QTRY_VERIFY(!page_->adding());
        QCOMPARE(page_->field()->text(), QString());
        QTRY_COMPARE(termsOf(page_), (QStringList{"Term", "Term", "ООО «Северная логистика»"}));
        QCOMPARE(requests("GET"), 2);
        QCOMPARE(requests("POST"), 1);

        // Enter in the field adds as the button does.
        rig_->backend->setDelay(kTable, 0);
        type(QStringLiteral("Марина Викторовна"));
        pressEnter();
        QTRY_COMPARE(termsOf(page_).value(0), QStringLiteral("Марина Викторовна"));
        QCOMPARE(requests("POST"), 2);
    }

    void aBlankFieldAddsNothing() {
        open();
        type(QStringLiteral("   \t "));
        page_->addButton()->click();
        pressEnter();
        QTest::qWait(100);
        QCOMPARE(requests("POST"), 0);
        QCOMPARE(requests("GET"), 1);
        QCOMPARE(page_->field()->text(), QStringLiteral("   \t "));
    }

    // A failed insert keeps the text in the field and the list as it was; a failed removal keeps the row. Each
    // says why, and the page takes the next try.
    void failuresKeepWhatWasShown() {
        const QString id = term(QStringLiteral("Диаризация"), QStringLiteral("2025-03-01T09:00:00Z"));
        open();
        QTRY_COMPARE(termsOf(page_), QStringList{"Диаризация"});

        rig_->backend->failNext(QStringLiteral("POST ") + kTable, 1, 500, R"({"message":"нет места"})");
        type(QStringLiteral("Келвора"));
        page_->addButton()->click();
        QTRY_COMPARE(snacks_->seen, QStringList{"Не удалось сохранить: нет места"});
        QVERIFY(!page_->adding());
        QVERIFY(page_->addButton()->isEnabled());
        QCOMPARE(page_->field()->text(), QStringLiteral("Келвора"));
        QCOMPARE(requests("GET"), 1);
        QCOMPARE(termsOf(page_), QStringList{"Диаризация"});

        rig_->backend->failNext(QStringLiteral("DELETE ") + kTable, 1, 500, R"({"message":"занято"})");
        page_->removeButton(id)->click();
        QTRY_COMPARE(snacks_->seen.size(), 2);
        QCOMPARE(snacks_->seen.last(), QStringLiteral("Не удалось сохранить: занято"));
        QCOMPARE(requests("GET"), 1);
        QVERIFY(page_->removeButton(id));

        // The second try of the add goes through.
        page_->addButton()->click();
        QTRY_COMPARE(termsOf(page_), (QStringList{"Келвора", "Диаризация"}));
        QCOMPARE(page_->field()->text(), QString());
    }

    // The cross deletes the row by its id and the list is read again.
    void removeDeletesByIdAndReloads() {
        const QString keep = term(QStringLiteral("Сбербанк"), QStringLiteral("2025-03-01T09:00:00Z"));
        const QString gone = term(QStringLiteral("Константин Эдуардович"), QStringLiteral("2025-03-02T09:00:00Z"));
        open();
        QTRY_VERIFY(page_->removeButton(gone));
        page_->removeButton(gone)->click();
        QTRY_COMPARE(termsOf(page_), QStringList{"Сбербанк"});
        QCOMPARE(requests("DELETE"), 1);
        QCOMPARE(rig_->lastQuery("DELETE", kTable), QByteArray("id=eq.") + gone.toUtf8());
        QCOMPARE(requests("GET"), 2);
        QVERIFY(!page_->removeButton(gone));
        QVERIFY(page_->removeButton(keep));
    }
};

QTEST_MAIN(VocabularyTest)
#include "test_vocabulary.moc"
