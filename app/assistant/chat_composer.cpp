/*
 * Builds the chat's input row: a multi-line field with two round ChatAction buttons aligned to its
 * bottom edge. ChatAction paints its own circle and icon, shows a spinner in place of the icon
 * when asked, and fades when disabled. The composer turns Enter in the inner text edit into
 * sendRequested through an event filter, and a mic press into micRequested. The owner drives it
 * back through setDictation, setBusy and setMicOffered. The field refits its height whenever the
 * document layout's size changes, so rewrapping on a resize also refits it.
 */
#include "app/assistant/chat_composer.h"

#include "app/assistant/assistant_style.h"
#include "app/theme/theme.h"
#include "kit/field.h"
#include "kit/icon.h"
#include "kit/progress.h"
#include "kit/style.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>

namespace app {

using namespace assistant_style;

ChatAction::ChatAction(const QString& iconName, const QString& tooltip, QWidget* parent)
    : QAbstractButton(parent), icon_(iconName), spinner_(new kit::ProgressRing(kSpinnerPx, kSpinnerStroke, this)) {
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // The tooltip also serves as the accessible name, because the button has no text.
    setTip(tooltip);
    spinner_->hide();
}

void ChatAction::setIconName(const QString& name) {
    icon_ = name;
    update();
}

void ChatAction::setTip(const QString& tooltip) {
    setToolTip(tooltip);
    setAccessibleName(tooltip);
}

void ChatAction::setLook(std::optional<QColor> fill, std::optional<QColor> ink) {
    fill_ = fill;
    ink_ = ink;
    update();
}

void ChatAction::setAccent(bool on) {
    accent_ = on;
    // Mirrors the state onto the kFocusOnAccent property, so styling that reads it follows the
    // button.
    setProperty(kit::kFocusOnAccent, on);
    update();
}

void ChatAction::setSpinning(bool on) {
    spinner_->setVisible(on);
    update();
}

// Uses isHidden rather than isVisible, so the answer holds even while the button or its window is
// not shown.
bool ChatAction::spinning() const { return !spinner_->isHidden(); }

// As tall as a one-line field, so that the circle stands level with its text.
QSize ChatAction::sizeHint() const { return {kActionSize, kit::metrics::inputHeight}; }

void ChatAction::resizeEvent(QResizeEvent*) {
    // Centres the spinner: a 44 × 48 button puts it at (12, 14).
    spinner_->setGeometry((width() - kSpinnerPx) / 2, (height() - kSpinnerPx) / 2, kSpinnerPx, kSpinnerPx);
}

void ChatAction::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Kv& k = kv(this);
    // The circle is always kActionSize wide at the left edge, centred vertically when the button
    // is taller than that.
    const QRectF r = QRectF(0, (height() - kActionSize) / 2.0, kActionSize, kActionSize).adjusted(0.5, 0.5, -0.5, -0.5);
    // Accent overrides any colours set through setLook.
    std::optional<QColor> fill = accent_ ? std::optional<QColor>(k.accent) : fill_;
    QColor ink = accent_ ? k.onAccent : ink_.value_or(k.text);
    if (fill) {
        QColor f = *fill;
        // A disabled fill keeps 45% of its own alpha.
        if (!isEnabled()) f.setAlphaF(f.alphaF() * 0.45);
        p.setPen(Qt::NoPen);
        p.setBrush(f);
        p.drawEllipse(r);
    }
    // Hover lays the text colour over the circle at 7%, a press at 14%.
    if (isEnabled() && (underMouse() || isDown())) {
        QColor o = k.text;
        o.setAlphaF(isDown() ? 0.14 : 0.07);
        p.setPen(Qt::NoPen);
        p.setBrush(o);
        p.drawEllipse(r);
    }
    // The fill is still drawn under the spinner; only the icon gives way.
    if (spinning()) return;
    // The disabled icon is set to half opacity outright, not scaled from the ink's own alpha.
    if (!isEnabled()) ink.setAlphaF(0.5);
    const QRectF icon((width() - kActionIconPx) / 2.0, (height() - kActionIconPx) / 2.0, kActionIconPx, kActionIconPx);
    kit::paintIcon(p, icon, icon_, ink);
}

ChatComposer::ChatComposer(QWidget* parent)
    : QWidget(parent),
      field_(new kit::TextField({.hint = QStringLiteral("Спросить Орви…"),
                                 .multiLine = true,
                                 .minLines = kComposerMinLines,
                                 .maxLines = kComposerMaxLines})),
      mic_(new ChatAction(QStringLiteral("mic_rounded"), QStringLiteral("Сказать голосом"))),
      send_(new ChatAction(QStringLiteral("arrow_upward_rounded"), QStringLiteral("Отправить"))) {
    setObjectName(QStringLiteral("chatComposer"));
    field_->setObjectName(QStringLiteral("chatInput"));
    mic_->setObjectName(QStringLiteral("chatMic"));
    send_->setObjectName(QStringLiteral("chatSend"));
    send_->setAccent(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kComposerMargins);
    row->setSpacing(kComposerSpacing);
    // Bottom alignment keeps the buttons level with the field's last line as it grows.
    row->addWidget(field_, 1, Qt::AlignBottom);
    row->addWidget(mic_, 0, Qt::AlignBottom);
    row->addWidget(send_, 0, Qt::AlignBottom);
    // The field wraps; it grows to five lines and scrolls only beyond them.
    edit()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit()->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    edit()->installEventFilter(this);
    // The field fits its height to its lines when its text changes; a new width wraps the same text into another
    // number of lines, so a change of the layout's line count counts as a change too.
    connect(edit()->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { emit edit()->textChanged(); });
    // Both presses are forwarded as signals; the composer never reads or clears the text itself.
    connect(mic_, &QAbstractButton::clicked, this, &ChatComposer::micRequested);
    connect(send_, &QAbstractButton::clicked, this, &ChatComposer::sendRequested);
}

QPlainTextEdit* ChatComposer::edit() const { return field_->plainEdit(); }
QString ChatComposer::text() const { return field_->text(); }
void ChatComposer::setText(const QString& text) { field_->setText(text); }

// Moves the cursor before giving focus, so the caret lands after the last character.
void ChatComposer::focusAtEnd() {
    edit()->moveCursor(QTextCursor::End);
    field_->focusInput();
}

void ChatComposer::setMicOffered(bool on) { mic_->setVisible(on); }

// While transcribing, the mic is disabled and spins. While listening, it shows a white stop on the
// recording red, and the hint says it is listening.
void ChatComposer::setDictation(bool listening, bool transcribing) {
    field_->setHint(listening ? QStringLiteral("Слушаю…") : QStringLiteral("Спросить Орви…"));
    mic_->setEnabled(!transcribing);
    mic_->setSpinning(transcribing);
    mic_->setIconName(listening ? QStringLiteral("stop_rounded") : QStringLiteral("mic_rounded"));
    mic_->setTip(listening ? QStringLiteral("Закончить") : QStringLiteral("Сказать голосом"));
    if (listening)
        mic_->setLook(QColor::fromRgba(kListeningFill), QColor::fromRgba(kListeningIcon));
    else
        mic_->setLook(std::nullopt, std::nullopt);
}

// Only the send button is disabled; the field stays editable while busy.
void ChatComposer::setBusy(bool busy) { send_->setEnabled(!busy); }

bool ChatComposer::eventFilter(QObject* o, QEvent* e) {
    if (o == edit() && e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        // Both Return and keypad Enter are caught and consumed. Shift inserts the newline by hand,
        // since the edit never sees the key; otherwise sendRequested fires whatever the text,
        // leaving any blank check to the receiver.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ShiftModifier)
                edit()->insertPlainText(QStringLiteral("\n"));
            else
                emit sendRequested();
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

}  // namespace app
