/*
 * Builds the after-talk feedback page as one scrolling column: the orb, the title, a section for
 * each non-empty list of the feedback, the next-step hint and the done button. The helpers above
 * it each build one kind of line or card. The constructor stacks these into the column, which sits
 * inside the scroll area that pageScroll makes. texts() walks that scroll area's content and reads
 * back every label and rich line as plain text.
 */
#include "app/assistant/voice_feedback.h"

#include "app/assistant/voice_style.h"
#include "app/assistant/voice_text.h"
#include "app/ui/orvi_orb.h"
#include "app/ui/page_scroll.h"
#include "kit/button.h"
#include "kit/card.h"
#include "kit/icon.h"
#include "kit/text.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QTextDocumentFragment>
#include <QVBoxLayout>

namespace app {

namespace st = voice_style;

namespace {

kit::TextLabel* heading(const QString& text) {
    return new kit::TextLabel(text, kit::display(st::kHeadingPx));
}

// The icon is aligned to the top so that it stays beside the first line when the text wraps; the
// label takes all the stretch.
QWidget* goodLine(const QString& text) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(st::kCheckGap);
    h->addWidget(new kit::Icon(QStringLiteral("check_circle"), st::kCheckIcon, kit::Role::Success), 0, Qt::AlignTop);
    h->addWidget(new kit::TextLabel(text, kit::text(kit::metrics::bodyPx, 500)), 1);
    return row;
}

// The struck-through phrase as said, then the correct one in bold, and the note only when it is
// non-empty.
QWidget* mistakeBox(const TalkFeedback::Mistake& m) {
    auto* card = new kit::Card(nullptr, kit::Card::Kind::Outlined, st::kMistakeRadius);
    card->setContentsMargins(st::kMistakePadding);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(st::kMistakeLineGap);
    auto* said = new kit::TextLabel(m.said, kit::text(kit::metrics::bodyPx, 500, kit::Role::Muted));
    said->setStrikeOut(true);
    v->addWidget(said);
    v->addWidget(new kit::TextLabel(m.correct, kit::text(kit::metrics::bodyPx, 700)));
    if (!m.note.isEmpty()) v->addWidget(new kit::TextLabel(m.note, kit::text(st::kNotePx, 400, kit::Role::Muted)));
    return card;
}

QWidget* wordLine(const TalkFeedback::Word& w) {
    // The word is captured by copy, so the builder stays valid after the feedback it came from is
    // gone.
    return new RichLine(kit::metrics::bodyPx, [w] {
        return richParagraph(richSpan(w.word, kit::color(kit::Role::Text), 800) +
                                 richSpan(QStringLiteral(" — ") + w.translation, kit::color(kit::Role::Text)),
                             kit::metrics::bodyPx, st::kFeedbackLineHeight);
    });
}

}  // namespace

VoiceFeedbackView::VoiceFeedbackView(const TalkFeedback& f, int minutes, QWidget* parent)
    : QWidget(parent),
      title_(new kit::TextLabel(QStringLiteral("Отличная практика! %1 мин разговора").arg(minutes),
                                kit::display(st::kFeedbackTitlePx))),
      done_(new kit::Button(QStringLiteral("Готово"))) {
    // A column as wide as the conversation's, in the middle of a wide window.
    auto* inner = new QWidget;
    // The margins apply around the column, and the column's maximum width keeps it narrow.
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(st::kFeedbackMargins);
    auto* column = new QWidget;
    column->setMaximumWidth(st::kColumnMaxWidth);
    row->addWidget(column);
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(st::kItemGap);
    v->addWidget(new OrviOrb(st::kFeedbackOrb, {.glow = true}), 0, Qt::AlignHCenter);
    title_->setAlignment(Qt::AlignHCenter);
    v->addWidget(title_);
    // The layout already puts kItemGap before every widget, so this extra spacing brings the space
    // above a heading to kSectionGap in all. The next-step hint and the done button below use the
    // same sum.
    const auto section = [v](const QString& text) {
        v->addSpacing(st::kSectionGap - st::kItemGap);
        v->addWidget(heading(text));
    };
    // Any section whose list is empty leaves out its heading as well.
    if (!f.good.isEmpty()) {
        section(QStringLiteral("Что получилось"));
        for (const QString& g : f.good) v->addWidget(goodLine(g));
    }
    if (!f.mistakes.isEmpty()) {
        section(QStringLiteral("Над чем поработать"));
        for (const auto& m : f.mistakes) v->addWidget(mistakeBox(m));
    }
    if (!f.words.isEmpty()) {
        section(QStringLiteral("Новые слова"));
        for (const auto& w : f.words) v->addWidget(wordLine(w));
    }
    if (!f.next.isEmpty()) {
        v->addSpacing(st::kSectionGap - st::kItemGap);
        v->addWidget(new kit::TextLabel(
            f.next, kit::text(kit::metrics::bodyPx, 500, kit::Role::Muted, st::kFeedbackLineHeight)));
    }
    v->addSpacing(st::kSectionGap - st::kItemGap);
    done_->setHeight(st::kDoneHeight);
    v->addWidget(done_);
    // The stretch keeps a short feedback at the top of the page instead of spreading it over the
    // height.
    v->addStretch();
    scroll_ = pageScroll({}, inner);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(scroll_);
    connect(done_, &kit::Button::clicked, this, &VoiceFeedbackView::done);
}

QStringList VoiceFeedbackView::texts() const {
    QStringList out;
    // Searches every descendant of the scroll area's content. A rich line's HTML is reduced to
    // plain text, so a word and its translation come out as one string.
    for (QWidget* w : scroll_->widget()->findChildren<QWidget*>()) {
        if (auto* t = qobject_cast<kit::TextLabel*>(w)) out << t->text();
        else if (auto* r = qobject_cast<RichLine*>(w)) out << QTextDocumentFragment::fromHtml(r->text()).toPlainText();
    }
    return out;
}

}  // namespace app
