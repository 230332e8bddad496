/*
 * Builds the glossary page and keeps its list in step with the server. A read goes through
 * Repo::vocabulary and is drawn by showTerms; an add or removal goes through Repo and, once it
 * succeeds, reads the list again. Each asynchronous step is a coroutine started by core::launch
 * that holds the page through a QPointer, so a reply that comes after the page is gone does
 * nothing. Reads carry a sequence number and only the latest is drawn, adds run one at a time, a
 * failed change shows a snack and a failed read is only logged.
 */
#include "app/account/vocabulary_screen.h"

#include "app/account/vocabulary_style.h"
#include "app/data/api/api.h"
#include "app/data/repo/repo.h"
#include "app/ui/page_scroll.h"
#include "core/error.h"
#include "core/launch.h"
#include "kit/app_bar.h"
#include "kit/button.h"
#include "kit/card.h"
#include "kit/field.h"
#include "kit/snack.h"
#include "kit/text.h"
#include "kit/layouts.h"

#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QVBoxLayout>

namespace app {

using namespace vocabulary_style;
namespace m = kit::metrics;

namespace {

// The threshold is critical, so the warning of a failed read appears only when QT_LOGGING_RULES
// enable it.
Q_LOGGING_CATEGORY(lcVocabulary, "kelvora.vocabulary", QtCriticalMsg)

const QString kRowName = QStringLiteral("term:");

}  // namespace

// A missing or non-string key yields an empty string, since QJsonValue::toString returns one for
// any value that is not a string.
GlossaryTerm GlossaryTerm::fromMap(const QJsonObject& m) {
    return {m.value(QStringLiteral("id")).toString(), m.value(QStringLiteral("term")).toString(),
            m.value(QStringLiteral("created_at")).toString()};
}

// The layout runs from the app bar down to a scrolling column holding the explanation, the entry
// row and the card of terms. The first read starts last, after every widget that showTerms touches
// exists.
VocabularyScreen::VocabularyScreen(QWidget* parent)
    : kit::Page(QStringLiteral("Словарь терминов"), parent),
      field_(new kit::TextField({.hint = QStringLiteral("Например: DocuSeal")})),
      add_(new kit::IconButton(QStringLiteral("add"), QStringLiteral("Добавить"))),
      list_(new kit::Card),
      rows_(new QVBoxLayout(list_)) {
    setObjectName(QStringLiteral("vocabularyScreen"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(new kit::AppBar(title()));

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(m::pagePadding, m::spacing, m::pagePadding, m::pagePadding);
    column->setSpacing(m::spacingLarge);
    auto* explain = new kit::TextLabel(
        QStringLiteral("Добавьте имена коллег, названия компаний, продуктов и терминов. Орви учтёт их при подготовке "
                       "резюме и исправит в расшифровке."),
        kit::text(kExplainPx, 500, kit::Role::Muted, kExplainLineHeight));
    column->addWidget(explain);

    auto* entry = new QHBoxLayout;
    entry->setSpacing(m::spacing);
    field_->setObjectName(QStringLiteral("termField"));
    entry->addWidget(field_, 1);
    add_->setObjectName(QStringLiteral("termAdd"));
    add_->setKind(kit::IconButton::Kind::Filled);
    add_->setDiameter(m::inputHeight);
    entry->addWidget(add_);
    column->addLayout(entry);

    list_->setObjectName(QStringLiteral("termList"));
    list_->setContentsMargins(0, 0, 0, 0);
    rows_->setContentsMargins(0, m::spacing / 2, 0, m::spacing / 2);
    rows_->setSpacing(0);
    // Hidden until showTerms receives a non-empty list.
    list_->hide();
    column->addWidget(list_);
    column->addStretch(1);

    box->addWidget(pageScroll(QStringLiteral("vocabularyScroll"), content), 1);

    // The button and Enter in the field both go through add(), so the blank check and the running
    // check apply to each.
    connect(add_, &QAbstractButton::clicked, this, [this] { add(); });
    connect(field_, &kit::TextField::submitted, this, [this] { add(); });
    reload();
}

// Looks the button up by the object name showTerms gives it, kRowName followed by the id;
// findChild returns null when no row with that id is drawn.
kit::IconButton* VocabularyScreen::removeButton(const QString& id) const {
    return list_->findChild<kit::IconButton*>(kRowName + id);
}

// ---- reading ----

void VocabularyScreen::reload() { core::launch(reloadTask(this, ++readSeq_)); }

QCoro::Task<> VocabularyScreen::reloadTask(QPointer<VocabularyScreen> self, quint64 seq) {
    QList<QJsonObject> rows;
    try {
        rows = co_await Repo::vocabulary();
    } catch (...) {
        // The list keeps what it showed; the next add or removal reads it again.
        qCWarning(lcVocabulary) << "glossary not read:" << core::errorText(std::current_exception());
        co_return;
    }
    // reload increments readSeq_ before each task starts, so only the newest read is drawn. If
    // reads 3 and 4 are in flight and 4 answers first, 4 is drawn; 3 then finds 3 != 4 and is
    // dropped.
    if (!self || seq != self->readSeq_) co_return;
    QList<GlossaryTerm> terms;
    // Rows keep the server's order; nothing is sorted or deduplicated here.
    for (const QJsonObject& row : rows) terms << GlossaryTerm::fromMap(row);
    self->showTerms(std::move(terms));
}

// Rebuilds every row from scratch. A Divider goes only between rows, because rows_ is empty before
// the first row is added.
void VocabularyScreen::showTerms(QList<GlossaryTerm> terms) {
    terms_ = std::move(terms);
    kit::clearLayout(rows_);
    for (const GlossaryTerm& t : terms_) {
        if (rows_->count() > 0) rows_->addWidget(new kit::Divider);
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(kRowPaddingH, kRowPaddingV, kRowPaddingH / 2, kRowPaddingV);
        line->setSpacing(m::spacing);
        line->addWidget(new kit::TextLabel(t.term, kit::text(kTermPx, 600)), 1);
        auto* remove = new kit::IconButton(QStringLiteral("close"), QStringLiteral("Удалить"));
        // This object name is the key removeButton searches for.
        remove->setObjectName(kRowName + t.id);
        remove->setDiameter(kRemoveSize);
        remove->setInk(kit::Role::Muted);
        // The id is captured by value, so the slot does not depend on terms_, which the next read
        // replaces.
        connect(remove, &QAbstractButton::clicked, this, [this, id = t.id] { this->remove(id); });
        line->addWidget(remove, 0, Qt::AlignVCenter);
        rows_->addWidget(row);
    }
    // An empty list hides the card, so no empty frame stands under the field.
    list_->setVisible(!terms_.isEmpty());
}

// ---- changing ----

void VocabularyScreen::add() {
    const QString text = field_->text();
    // Trimming only decides whether the text is blank; the untrimmed text is what gets sent. A
    // press while adding_ is set is ignored.
    if (text.trimmed().isEmpty() || adding_) return;
    adding_ = true;
    add_->setEnabled(false);
    core::launch(addTask(this, text));
}

QCoro::Task<> VocabularyScreen::addTask(QPointer<VocabularyScreen> self, QString text) {
    std::optional<QString> error;
    try {
        co_await Repo::addTerm(text);
    } catch (...) {
        error = core::errorText(std::current_exception());
    }
    if (!self) co_return;
    // The flag and the button are reset on both outcomes; after a failure the field keeps its text
    // so it can be sent again.
    self->adding_ = false;
    self->add_->setEnabled(true);
    if (error) {
        self->failed(*error);
        co_return;
    }
    // Cleared only once the server has accepted the term, then the list is read again to show it.
    self->field_->setText({});
    self->reload();
}

// Removals are not serialised: each press starts its own task, and each success starts a reload
// whose latest reply wins through readSeq_.
void VocabularyScreen::remove(const QString& id) { core::launch(removeTask(this, id)); }

QCoro::Task<> VocabularyScreen::removeTask(QPointer<VocabularyScreen> self, QString id) {
    std::optional<QString> error;
    try {
        co_await Repo::deleteTerm(id);
    } catch (...) {
        error = core::errorText(std::current_exception());
    }
    if (!self) co_return;
    if (error) {
        self->failed(*error);
        co_return;
    }
    self->reload();
}

void VocabularyScreen::failed(const QString& error) {
    kit::showSnack(this, QStringLiteral("Не удалось сохранить: ") + withoutExceptionPrefix(error));
}

}  // namespace app
