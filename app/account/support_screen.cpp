/*
 * Runs the support chat page. A stacked body switches between a spinner, an empty state with topic
 * chips and the message list, with the composer always below. Repo::support delivers the live
 * conversation to onList, which rebuilds the rows only when the shown content changed; when the
 * message count changes, it marks unread staff replies read and scrolls to the end. send trims the
 * text, sets the busy state and runs sendTask, which posts the text with deviceText and clears the
 * field on success. The sent message appears only when the live list brings it back. Resizing caps
 * every bubble at a share of the page width.
 */
#include "app/account/support_screen.h"

#include "app/account/support_bubble.h"
#include "app/account/support_style.h"
#include "app/data/api/api.h"
#include "app/data/repo/repo.h"
#include "app/theme/theme.h"
#include "app/ui/end_scroll.h"
#include "app/ui/orb_title_bar.h"
#include "app/ui/orvi_orb.h"
#include "app/ui/page_scroll.h"
#include "core/error.h"
#include "core/launch.h"
#include "kit/button.h"
#include "kit/chip.h"
#include "kit/empty_state.h"
#include "kit/field.h"
#include "kit/progress.h"
#include "kit/snack.h"
#include "kit/text.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QLoggingCategory>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QSysInfo>
#include <QVBoxLayout>

namespace app {

using namespace support_style;
namespace m = kit::metrics;

namespace {

Q_LOGGING_CATEGORY(lcSupport, "kelvora.support", QtCriticalMsg)

const QString kDateName = QStringLiteral("supportDate");

// The composer's bar, with a hairline over it so that the conversation scrolling above does not run into it.
class ComposerBar : public QWidget {
protected:
    // Only the top 1-px line is painted.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(0, 0, width(), 1), kv(this).line);
    }
};

// The topics in centred rows. As wide as all of them in one row, so that the centring column gives it all the
// width it has before they wrap.
class TopicRows : public QWidget {
public:
    [[nodiscard]] QSize sizeHint() const override {
        int w = 0;
        // The chips' widths plus a gap between each pair: chips of 120, 140 and 100 px with a
        // 10-px gap give 380 px, and the height is the layout's height at that width.
        for (int i = 0; i < layout()->count(); ++i) w += layout()->itemAt(i)->sizeHint().width() + (i > 0 ? kChipsGap : 0);
        return {w, layout()->heightForWidth(w)};
    }
};

// A staff message that has no read time yet.
bool unreadReply(const SupportMsg& msg) { return !msg.mine && !msg.readAt; }

// Whether two lists show the same conversation (a read time set changes nothing on screen).
bool sameShown(const QList<SupportMsg>& a, const QList<SupportMsg>& b) {
    if (a.size() != b.size()) return false;
    // readAt is left out of the comparison, so marking replies read does not rebuild the rows.
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].id != b[i].id || a[i].text != b[i].text || a[i].mine != b[i].mine || a[i].createdAt != b[i].createdAt)
            return false;
    return true;
}

}  // namespace

QString SupportScreen::deviceText() {
#ifdef Q_OS_WIN
    // On Windows the kernel version is reported after a "Windows " prefix; elsewhere Qt's product
    // name is used.
    return QStringLiteral("Windows ") + QSysInfo::kernelVersion();
#else
    return QSysInfo::prettyProductName();
#endif
}

QStringList SupportScreen::topics() {
    return {QStringLiteral("Запись не загружается"), QStringLiteral("Неточная расшифровка"),
            QStringLiteral("Идея для Орви")};
}

SupportScreen::SupportScreen(QWidget* parent)
    : kit::Page(QStringLiteral("Поддержка"), parent),
      titleBar_(new OrbTitleBar(title(), kNamePx, QStringLiteral("Отвечаем обычно в течение дня"))),
      body_(new QStackedWidget),
      loading_(new kit::ProgressRing) {
    setObjectName(QStringLiteral("supportScreen"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    titleBar_->setObjectName(QStringLiteral("supportTitleBar"));
    box->addWidget(titleBar_);
    box->addWidget(body_, 1);
    box->addWidget(buildComposer());

    loading_->setObjectName(QStringLiteral("supportLoading"));
    auto* waiting = new QWidget;
    auto* centre = new QVBoxLayout(waiting);
    // The stack's pages are the spinner, the empty state and the list, in that order; the first
    // page added is shown until the first list arrives.
    centre->addWidget(loading_, 0, Qt::AlignCenter);
    body_->addWidget(waiting);
    empty_ = pageScroll({}, buildEmpty());
    body_->addWidget(empty_);

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("supportMessages"));
    rows_ = new QVBoxLayout(content);
    rows_->setContentsMargins(kListMargins);
    rows_->setSpacing(kListSpacing);
    // The stretch stays last: rebuild removes every item but one and inserts rows from index 0, so
    // messages stack from the top.
    rows_->addStretch(1);
    list_ = pageScroll(QStringLiteral("supportList"), content);
    body_->addWidget(list_);
    scroller_ = new EndScroller(list_);

    // Replies that came while the chat was closed are read now; the list's own changes mark the later ones.
    core::launch(markRead());
    // The subscription is kept in sub_; each delivery of the conversation goes to onList.
    sub_ = Repo::support(this, [this](const QList<SupportMsg>& list) { onList(list); });
}

void SupportScreen::showEvent(QShowEvent* e) {
    kit::Page::showEvent(e);
    // A back button only where there is a page to go back to.
    const kit::Navigator* nav = kit::Navigator::of(this);
    titleBar_->setBackButton(nav && nav->canPop() && nav->indexOf(this) > 0);
}

QWidget* SupportScreen::buildEmpty() {
    auto* empty = new kit::EmptyState(
        new OrviOrb(kHeroOrb, {.glow = true}), QStringLiteral("Чем помочь?"),
        QStringLiteral("Напишите вопрос, ошибку или идею — сообщение сразу получит команда Келвора. Ответ придёт сюда "
                       "и на вашу почту."));
    empty->setObjectName(QStringLiteral("supportEmpty"));
    empty->titleLabel()->setTextStyle(kit::display(kHeadingPx));
    auto* chips = new TopicRows;
    chips->setObjectName(QStringLiteral("supportTopics"));
    auto* flow = new kit::FlowLayout(chips, kChipsGap, kChipsGap);
    flow->setAlignment(Qt::AlignHCenter);
    for (const QString& topic : topics()) {
        auto* chip = new kit::Chip(topic, kit::Chip::Kind::Action);
        connect(chip, &QAbstractButton::clicked, this, [this, topic] { putTopic(topic); });
        flow->addWidget(chip);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    chips->setSizePolicy(policy);
    // TopicRows has height-for-width, so its wrapped rows get their full height in the empty
    // state.
    empty->addButton(chips);
    return empty;
}

QWidget* SupportScreen::buildComposer() {
    auto* composer = new ComposerBar;
    composer->setObjectName(QStringLiteral("supportComposer"));
    field_ = new kit::TextField({.hint = QStringLiteral("Сообщение"),
                                 .maxLength = kComposerMaxChars,
                                 .multiLine = true,
                                 .minLines = 1,
                                 .maxLines = kComposerMaxLines});
    field_->setObjectName(QStringLiteral("supportInput"));
    edit()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit()->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The field fits its height to its lines when its text changes; a new width wraps the same text into another
    // number of lines, so a change of the layout's size counts as a change too.
    connect(edit()->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { emit edit()->textChanged(); });

    send_ = new kit::IconButton(QStringLiteral("arrow_upward_rounded"), QStringLiteral("Отправить"));
    send_->setObjectName(QStringLiteral("supportSend"));
    send_->setKind(kit::IconButton::Kind::Filled);
    send_->setDiameter(kSendSize);
    sending_ = new kit::ProgressRing(kSpinnerPx, kSpinnerStroke, send_);
    sending_->setInk(kit::Role::OnAccent);
    // The spinner sits centred inside the send button and stays hidden until setBusy shows it.
    sending_->setGeometry((kSendSize - kSpinnerPx) / 2, (kSendSize - kSpinnerPx) / 2, kSpinnerPx, kSpinnerPx);
    sending_->hide();
    connect(send_, &QAbstractButton::clicked, this, [this] { send(); });

    auto* row = new QHBoxLayout(composer);
    row->setContentsMargins(kComposerMargins);
    row->setSpacing(kComposerSpacing);
    row->addWidget(field_, 1, Qt::AlignBottom);
    // Level with a one-line field's text.
    auto* sendBox = new QVBoxLayout;
    sendBox->setContentsMargins(0, 0, 0, (m::inputHeight - kSendSize) / 2);
    sendBox->addWidget(send_);
    row->addLayout(sendBox);
    row->setAlignment(sendBox, Qt::AlignBottom);
    return composer;
}

QPlainTextEdit* SupportScreen::edit() const { return field_->plainEdit(); }

QList<kit::Chip*> SupportScreen::topicChips() const { return empty_->findChildren<kit::Chip*>(); }

// ---- the live list ----

void SupportScreen::onList(const QList<SupportMsg>& list) {
    const bool firstList = !loaded_;
    loaded_ = true;
    // The first list always draws, even if it is empty; later lists draw only when an id, text,
    // side or time differs.
    const bool redraw = firstList || !sameShown(msgs_, list);
    msgs_ = list;
    if (redraw) rebuild();
    body_->setCurrentWidget(msgs_.isEmpty() ? empty_ : static_cast<QWidget*>(list_));
    // Only a change in the number of messages counts: a read time being set triggers nothing.
    if (msgs_.size() == lastCount_) return;
    // markRead runs only when at least one unread staff reply is present.
    if (std::any_of(msgs_.cbegin(), msgs_.cend(), unreadReply)) core::launch(markRead());
    lastCount_ = int(msgs_.size());
    // Each change in count scrolls to the newest message.
    toBottom();
}

void SupportScreen::rebuild() {
    // Every row but the trailing stretch is removed, and its widget is deleted with it.
    while (rows_->count() > 1) {
        QLayoutItem* item = rows_->takeAt(0);
        delete item->widget();
        delete item;
    }
    const QLocale ru(QLocale::Russian);
    QDate day;
    int at = 0;
    for (const SupportMsg& msg : msgs_) {
        const QDate d = msg.createdAt.date();
        // day starts invalid, so the first message always gets a date label; later ones get one
        // only when the date changes.
        if (d != day) {
            auto* date = new kit::TextLabel(ru.toString(d, QStringLiteral("d MMMM")),
                                            kit::text(kDatePx, 600, kit::Role::Muted));
            date->setObjectName(kDateName);
            date->setAlignment(Qt::AlignHCenter);
            // Only labels after the first get the top gap.
            date->setContentsMargins(0, at == 0 ? 0 : kDateGap, 0, 0);
            rows_->insertWidget(at++, date);
            day = d;
        }
        auto* bubble = new SupportBubble(msg);
        // Before the page has a width no cap is set; the next resize applies it through
        // fitBubbles.
        if (width() > 0) bubble->setMaxBubbleWidth(int(width() * kBubbleMaxShare));
        rows_->insertWidget(at++, bubble);
    }
}

QList<SupportBubble*> SupportScreen::bubbles() const { return list_->widget()->findChildren<SupportBubble*>(); }

// Bubbles yield their text and date labels yield their text between dashes, in row order.
QStringList SupportScreen::rowTexts() const {
    QStringList out;
    for (int i = 0; i < rows_->count(); ++i) {
        QWidget* w = rows_->itemAt(i)->widget();
        if (auto* b = qobject_cast<SupportBubble*>(w))
            out << b->message().text;
        else if (auto* l = qobject_cast<kit::TextLabel*>(w))
            out << QStringLiteral("— ") + l->text() + QStringLiteral(" —");
    }
    return out;
}

void SupportScreen::resizeEvent(QResizeEvent* e) {
    kit::Page::resizeEvent(e);
    fitBubbles();
}

void SupportScreen::fitBubbles() {
    // With a share of 0.75, a 400-px page caps each bubble at 300 px.
    const int most = int(width() * kBubbleMaxShare);
    for (SupportBubble* b : bubbles()) b->setMaxBubbleWidth(most);
}

void SupportScreen::toBottom() { scroller_->toEnd(); }

QCoro::Task<> SupportScreen::markRead() {
    try {
        co_await Repo::markSupportRead();
    } catch (...) {
        // The next change of the list tries again.
        qCWarning(lcSupport) << "replies not marked read:" << core::errorText(std::current_exception());
    }
}

// ---- the composer ----

void SupportScreen::putTopic(const QString& topic) {
    // The topic followed by ": ", with the cursor at the end so the user types the details
    // straight after it.
    field_->setText(topic + QStringLiteral(": "));
    edit()->moveCursor(QTextCursor::End);
    field_->focusInput();
}

void SupportScreen::setBusy(bool busy) {
    busy_ = busy;
    send_->setEnabled(!busy);
    // The icon is cleared while busy so that only the spinner shows inside the button.
    send_->setIconName(busy ? QString() : QStringLiteral("arrow_upward_rounded"));
    sending_->setVisible(busy);
}

void SupportScreen::send() {
    const QString text = field_->text().trimmed();
    // Blank text and taps during a send do nothing.
    if (text.isEmpty() || busy_) return;
    setBusy(true);
    core::launch(sendTask(this, text));
}

QCoro::Task<> SupportScreen::sendTask(QPointer<SupportScreen> self, QString text) {
    std::optional<QString> error;
    try {
        co_await Api::support(text, deviceText());
    } catch (...) {
        error = core::errorText(std::current_exception());
    }
    // The page may have been deleted during the request; nothing is touched then.
    if (!self) co_return;
    // The message itself is shown when its row arrives through the live list.
    if (!error)
        self->field_->setText({});
    else
        kit::showSnack(self, QStringLiteral("Не отправилось: ") + withoutExceptionPrefix(*error));
    // The busy state ends after success and after failure alike; on failure the text stays in the
    // field for another try.
    self->setBusy(false);
}

}  // namespace app
