/*
 * A text field built from a one-line QLineEdit or a capped multi-line edit inside box_, with an
 * optional icon and counter. TextField paints the rounded fill and outline around box_ itself and
 * learns the editor's focus through an event filter. Each text change updates the counter, refits
 * a multi-line field's height and is re-emitted as textChanged. The one-line field is capped by
 * QLineEdit's own maximum length, the multi-line field by CappedPlainEdit, with a check in
 * textChanged behind it.
 */
#include "kit/field.h"

#include "kit/icon.h"
#include "kit/text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

namespace kit {

namespace {

// A multi-line input that refuses what would take it past its cap, as QLineEdit does: typed text, a paste, a drop
// and a composed input take only the room that is left, and what the field holds is never cut to make room.
class CappedPlainEdit : public QPlainTextEdit {
public:
    explicit CappedPlainEdit(int maxLength) : maxLength_(maxLength) {}

protected:
    void keyPressEvent(QKeyEvent* e) override {
        const QString text = e->text();
        // A key inserts when its text starts with a printable character or is Return, newline or
        // Tab; Ctrl and Alt chords are left to the base class as shortcuts.
        const bool inserts = !text.isEmpty() && (text.at(0).isPrint() || text == QLatin1String("\r") ||
                                                 text == QLatin1String("\n") || text == QLatin1String("\t"));
        if (maxLength_ > 0 && inserts && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            const qsizetype room = roomLeft();
            // Only overflowing text is handled here: with a cap of 10 and 9 characters, typing one
            // more passes through, and at 10 the key is accepted and dropped.
            if (text.size() > room) {
                e->accept();
                if (room > 0) insertFitting(text);
                return;
            }
        }
        QPlainTextEdit::keyPressEvent(e);
    }

    void insertFromMimeData(const QMimeData* source) override {
        if (maxLength_ <= 0 || !source->hasText()) return QPlainTextEdit::insertFromMimeData(source);
        insertFitting(source->text());
    }

    void inputMethodEvent(QInputMethodEvent* e) override {
        // The event is rebuilt with the same pre-edit text, attributes and replacement range but a
        // commit string cut to fit.
        if (maxLength_ > 0 && e->commitString().size() > roomLeft()) {
            QInputMethodEvent cut(e->preeditString(), e->attributes());
            cut.setCommitString(fitting(e->commitString()), e->replacementStart(), e->replacementLength());
            return QPlainTextEdit::inputMethodEvent(&cut);
        }
        QPlainTextEdit::inputMethodEvent(e);
    }

private:
    // What the text may still take, the selection (which an insert replaces) counted as free.
    [[nodiscard]] qsizetype roomLeft() const {
        const QTextCursor c = textCursor();
        // characterCount counts one trailing paragraph separator, hence the -1, and the selection
        // counts as free: 8 characters with 3 selected under a cap of 10 leave room for 5.
        const qsizetype used = document()->characterCount() - 1 - (c.selectionEnd() - c.selectionStart());
        return std::max<qsizetype>(0, maxLength_ - used);
    }
    // The start of the text that fits, never ending inside a pair.
    [[nodiscard]] QString fitting(QString text) const {
        const qsizetype room = roomLeft();
        if (text.size() <= room) return text;
        text.truncate(room);
        // A cut that ends on a high surrogate drops it, so room 3 with "ab" plus a character
        // outside the basic plane keeps just "ab".
        if (!text.isEmpty() && text.back().isHighSurrogate()) text.chop(1);
        return text;
    }
    void insertFitting(const QString& text) {
        QString piece = fitting(text);
        // The Return key's carriage return is stored as a newline.
        piece.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        if (!piece.isEmpty()) textCursor().insertText(piece);
        ensureCursorVisible();
    }

    int maxLength_;
};

}  // namespace

TextField::TextField(Options o, QWidget* parent) : QWidget(parent), o_(std::move(o)), box_(new QWidget(this)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(4);
    outer->addWidget(box_);
    auto* row = new QHBoxLayout(box_);
    row->setContentsMargins(metrics::inputPaddingH, 0, metrics::inputPaddingH, 0);
    row->setSpacing(metrics::spacing + 2);
    if (!o_.iconName.isEmpty()) {
        icon_ = new Icon(o_.iconName, metrics::iconSize - 2, Role::Muted);
        // In a multi-line field the icon stays by the first line instead of centring on the taller
        // box.
        row->addWidget(icon_, 0, o_.multiLine ? Qt::AlignTop : Qt::AlignVCenter);
    }
    if (o_.multiLine) {
        plain_ = new CappedPlainEdit(o_.maxLength);
        plain_->setFrameShape(QFrame::NoFrame);
        plain_->setPlaceholderText(o_.hint);
        plain_->setTabChangesFocus(true);
        // With no document margin, only the row's margins place the text inside the outline.
        plain_->document()->setDocumentMargin(0);
        plain_->viewport()->setAutoFillBackground(false);
        // The filter lets TextField see the editor's focus changes, which drive the outline.
        plain_->installEventFilter(this);
        // A multi-line box gets 14-px vertical margins instead of a fixed height; its height comes
        // from fitLines plus these margins.
        row->setContentsMargins(metrics::inputPaddingH, 14, metrics::inputPaddingH - 4, 14);
        // At the top of a box made taller than its lines, as a page's text starts at its top.
        row->addWidget(plain_, 0, Qt::AlignTop);
        connect(plain_, &QPlainTextEdit::textChanged, this, [this] {
            // A safety net for a path the input does not cap (every known one is refused before it goes in).
            if (o_.maxLength > 0 && plain_->toPlainText().size() > o_.maxLength) {
                QTextCursor c = plain_->textCursor();
                const int pos = c.position();
                const QSignalBlocker block(plain_);
                plain_->setPlainText(plain_->toPlainText().left(o_.maxLength));
                c = plain_->textCursor();
                c.setPosition(qMin(pos, o_.maxLength));
                plain_->setTextCursor(c);
            }
            updateCounter();
            fitLines();
            emit textChanged(plain_->toPlainText());
        });
    } else {
        line_ = new QLineEdit;
        line_->setFrame(false);
        line_->setPlaceholderText(o_.hint);
        // A maxLength of 0 sets no limit.
        if (o_.maxLength > 0) line_->setMaxLength(o_.maxLength);
        if (o_.password) line_->setEchoMode(QLineEdit::Password);
        line_->installEventFilter(this);
        line_->setAttribute(Qt::WA_MacShowFocusRect, false);
        row->addWidget(line_);
        box_->setFixedHeight(metrics::inputHeight);
        connect(line_, &QLineEdit::textChanged, this, [this](const QString& t) {
            updateCounter();
            emit textChanged(t);
        });
        connect(line_, &QLineEdit::returnPressed, this, [this] { emit submitted(line_->text()); });
    }
    if (o_.counter) {
        counter_ = new TextLabel({}, kit::text(metrics::captionPx, 500, Role::Muted));
        counter_->setAlignment(Qt::AlignRight);
        outer->addWidget(counter_);
        updateCounter();
    }
    // Focus given to the TextField goes to the editor.
    setFocusProxy(input());
    restyle();
    // Sets the minLines height before any text arrives.
    fitLines();
    styleRevision().subscribe(this, [this](int) { restyle(); });
}

// Exactly one editor exists, chosen by multiLine in the constructor.
QWidget* TextField::input() const { return line_ ? static_cast<QWidget*>(line_) : plain_; }

QString TextField::text() const { return line_ ? line_->text() : plain_->toPlainText(); }

void TextField::setText(const QString& t) {
    if (line_) line_->setText(t);
    else plain_->setPlainText(t);
}

void TextField::setHint(const QString& hint) {
    o_.hint = hint;
    if (line_) {
        line_->setPlaceholderText(hint);
    } else {
        plain_->setPlaceholderText(hint);
        // The text edit repaints only when the hint appears or goes, not when it changes while shown.
        plain_->viewport()->update();
    }
}

void TextField::focusInput() { input()->setFocus(Qt::OtherFocusReason); }

void TextField::restyle() {
    QPalette pal = input()->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, color(Role::Text));
    pal.setColor(QPalette::PlaceholderText, color(Role::Muted));
    input()->setPalette(pal);
    input()->setFont(baseFont(metrics::bodyPx, 500));
    // The viewport paints the text area, so it also needs the transparent Base for the card fill
    // painted by TextField to show through.
    if (plain_) plain_->viewport()->setPalette(pal);
    update();
}

void TextField::updateCounter() {
    if (!counter_) return;
    // Counts UTF-16 units, the same unit the cap is measured in.
    const auto n = text().size();
    counter_->setText(o_.maxLength > 0 ? QStringLiteral("%1 / %2").arg(n).arg(o_.maxLength) : QString::number(n));
}

void TextField::fitLines() {
    if (!plain_) return;
    const QFontMetrics fm(plain_->font());
    // The plain-text layout reports its height in lines, clamped here between minLines and the
    // larger of minLines and maxLines; e.g. 8 lines with limits 3 and 6 give 6 lines, plus 4 px.
    const int lines = qBound(o_.minLines, int(plain_->document()->size().height()), qMax(o_.minLines, o_.maxLines));
    plain_->setFixedHeight(lines * fm.lineSpacing() + 4);
}

bool TextField::eventFilter(QObject* o, QEvent* e) {
    if (o == input() && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)) {
        // The outline's accent and width follow this flag; the event always goes on to the base
        // filter.
        focused_ = e->type() == QEvent::FocusIn;
        update();
    }
    return QWidget::eventFilter(o, e);
}

void TextField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = focused_ ? metrics::inputFocusWidth : 1.0;
    // The outline surrounds box_ only, so the counter sits below it, and is inset by half the pen
    // so the stroke stays inside box_.
    const QRectF r = QRectF(box_->geometry()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
    QPainterPath path;
    path.addRoundedRect(r, metrics::inputRadius, metrics::inputRadius);
    p.fillPath(path, color(Role::Card));
    p.strokePath(path, QPen(focused_ ? color(Role::Accent) : color(Role::Line), w));
}

}  // namespace kit
