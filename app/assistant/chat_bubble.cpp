/*
 * Draws one chat message as a bubble: a row with a stretch on the side away from the speaker,
 * holding a Body that paints the rounded fill and wraps the label. Body reports a height for a
 * given width, so the layout gives wrapped text the height it needs. Its width hint is the longest
 * paragraph, capped by the maximum width the chat sets through setMaxBubbleWidth. Answers that are
 * not failures get a copy button under the bubble, which puts the content on the clipboard and
 * shows a short notice.
 */
#include "app/assistant/chat_bubble.h"

#include "app/assistant/assistant_style.h"
#include "app/theme/theme.h"
#include "app/ui/orvi_orb.h"
#include "kit/button.h"
#include "kit/snack.h"
#include "kit/text.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace app {

using namespace assistant_style;

// The filled shape with the text in it. As wide as its longest paragraph, up to the bubble's widest extent.
class ChatBubble::Body : public QWidget {
public:
    Body(ChatBubble* owner, kit::TextLabel* label) : owner_(owner), label_(label) {
        auto* box = new QVBoxLayout(this);
        box->setContentsMargins(kBubblePadding);
        box->addWidget(label);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int w) const override {
        const int pads = kBubblePadding.left() + kBubblePadding.right();
        // The padding comes off before the label is asked, with a floor of 1 px. For a width of 20
        // against 28 px of padding, the label is asked at 1 px instead of a negative width.
        return label_->heightForWidth(qMax(1, w - pads)) + kBubblePadding.top() + kBubblePadding.bottom();
    }
    [[nodiscard]] QSize sizeHint() const override {
        const QFontMetricsF fm(label_->textStyle().font);
        double widest = 0;
        // Text is split only at '\n', so each paragraph is measured as one unwrapped line.
        for (const QString& p : label_->text().split(QLatin1Char('\n'))) widest = qMax(widest, fm.horizontalAdvance(p));
        // A longest paragraph of 200.3 px gives 201 + 2 + 28 = 231; with maximumWidth 300 the
        // bubble is 231 wide, and with 180 it is 180 and the text wraps.
        const int w = qMin(qCeil(widest) + 2 + kBubblePadding.left() + kBubblePadding.right(), maximumWidth());
        return {w, heightForWidth(w)};
    }
    // Narrow enough to give way to the row; as tall as at its own width, since a layout takes the height of a
    // minimum as binding and the text would stand in a column of a few letters.
    [[nodiscard]] QSize minimumSizeHint() const override {
        const QSize hint = sizeHint();
        // With the current sizes the minimum width is min(hint, 28 + 60) = 88 px, while the height
        // stays that of the hint.
        return {qMin(hint.width(), kBubblePadding.left() + kBubblePadding.right() + kBubblePx * 4), hint.height()};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Kv& k = kv(this);
        // The half-pixel inset puts the 1 px border on whole pixels.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // Rounded all round but for the top corner on the speaker's side.
        const double big = kBubbleRadius, tail = kBubbleTailRadius;
        // A question's sharp corner is top right; an answer's is top left.
        const double tl = owner_->isUser() ? big : tail, tr = owner_->isUser() ? tail : big;
        QPainterPath path;
        path.moveTo(r.left() + tl, r.top());
        path.lineTo(r.right() - tr, r.top());
        // Each corner is a quadratic curve with its control point at the rectangle's corner.
        path.quadTo(r.right(), r.top(), r.right(), r.top() + tr);
        path.lineTo(r.right(), r.bottom() - big);
        path.quadTo(r.right(), r.bottom(), r.right() - big, r.bottom());
        path.lineTo(r.left() + big, r.bottom());
        path.quadTo(r.left(), r.bottom(), r.left(), r.bottom() - big);
        path.lineTo(r.left(), r.top() + tl);
        path.quadTo(r.left(), r.top(), r.left() + tl, r.top());
        path.closeSubpath();
        // A question is filled in the accent colour and gets no border.
        if (owner_->isUser()) {
            p.fillPath(path, k.accent);
            return;
        }
        p.fillPath(path, k.card);
        p.strokePath(path, QPen(owner_->isError() ? k.danger : k.line, 1));
    }

private:
    ChatBubble* owner_;
    kit::TextLabel* label_;
};

// label_ reads content_ and isUser_ in this list. That works only because both are declared before
// label_. isError_ is set by the mere presence of an "error" key, whatever its value.
ChatBubble::ChatBubble(const ChatMessage& message, QWidget* parent)
    : QWidget(parent),
      content_(message.value(QStringLiteral("content"))),
      isUser_(message.value(QStringLiteral("role")) == QLatin1String("user")),
      isError_(message.contains(QStringLiteral("error"))),
      label_(new kit::TextLabel(content_, kit::text(kBubblePx, 500, isUser_ ? kit::Role::OnAccent : kit::Role::Text,
                                                    kBubbleLineHeight))) {
    setObjectName(QStringLiteral("chatBubble"));
    label_->setSelectable(true);
    body_ = new Body(this, label_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kCopyGap);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    // The stretch before the body pushes a question to the right; the stretch after it keeps an
    // answer on the left.
    if (isUser_) row->addStretch(1);
    row->addWidget(body_);
    if (!isUser_) row->addStretch(1);
    column->addLayout(row);

    // Questions and failure notices stop here, so copy_ stays null for them.
    if (isUser_ || isError_) return;
    copy_ = new kit::IconButton(QStringLiteral("content_copy"), QStringLiteral("Скопировать"));
    copy_->setObjectName(QStringLiteral("copyAnswer"));
    copy_->setDiameter(kCopySize);
    copy_->setInk(kit::Role::Muted);
    column->addWidget(copy_, 0, Qt::AlignLeft);
    connect(copy_, &QAbstractButton::clicked, this, [this] {
        // Copies the stored content as received, not the label's current selection.
        QGuiApplication::clipboard()->setText(content_);
        kit::SnackArgs a;
        a.text = QStringLiteral("Скопировано");
        a.durationMs = kNoticeMs;
        kit::showSnack(this, std::move(a));
    });
}

void ChatBubble::setMaxBubbleWidth(int px) {
    // An unchanged width returns early, so repeated calls cause no relayout. updateGeometry tells
    // the layout that hints depending on maximumWidth have changed.
    if (body_->maximumWidth() == px) return;
    body_->setMaximumWidth(px);
    body_->updateGeometry();
}

ChatTyping::ChatTyping(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("chatTyping"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kTypingSpacing);
    row->addWidget(new OrviOrb(kTypingOrb));
    row->addWidget(new kit::TextLabel(QStringLiteral("Орви думает…"), kit::text(kTypingPx, 500, kit::Role::Muted)));
    row->addStretch(1);
}

}  // namespace app
