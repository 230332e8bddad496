/*
 * Shows the user's calendar subscription address in a dialog with three actions: request a new
 * address, open the outside calendar service's page, and copy. The constructor builds the text,
 * the selectable address box and a `LinkActions` row. `panelRect()` lets the panel grow wider than
 * the kit's default. `reset()` starts `askNew` with an incremented `seq_`, so only the reply to
 * the latest request replaces `url_`, and a failure is reported as a snack on the anchor page.
 * `copy()` relies on `url_` holding the address on screen.
 */
#include "app/organiser/calendar_link.h"

#include "app/data/api/api.h"
#include "app/organiser/organiser_style.h"
#include "core/config.h"
#include "core/launch.h"
#include "kit/button.h"
#include "kit/card.h"
#include "kit/snack.h"
#include "kit/text.h"
#include "plugins/url_launcher.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>

namespace app {

namespace s = organiser_style;
namespace m = kit::metrics;

namespace {

// The error text is appended after this prefix.
const QString kFailed = QStringLiteral("Не удалось получить ссылку: ");

// The dialog's three actions: in one row at the end when they fit, else one under the other at full width, so
// that no label is cut at the phone's width.
class LinkActions : public QWidget {
public:
    // The buttons are reparented to this widget and positioned by hand in `resizeEvent`; no layout
    // manages them.
    explicit LinkActions(QList<kit::Button*> buttons, QWidget* parent = nullptr) : QWidget(parent), buttons_(std::move(buttons)) {
        for (kit::Button* b : buttons_) b->setParent(this);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    // In one row the height is one button's. Stacked, it is the buttons plus the gaps between
    // them; with a 40 px button and an 8 px gap, three buttons need 3·40 + 2·8 = 136.
    [[nodiscard]] int heightForWidth(int w) const override {
        const int h = buttonHeight();
        return fits(w) ? h : int(buttons_.size()) * h + (int(buttons_.size()) - 1) * m::spacing;
    }
    [[nodiscard]] QSize sizeHint() const override { return {rowWidth(), buttonHeight()}; }
    // The minimum width is one button's, so the dialog can shrink below the row's width, and that
    // is what switches to the stacked form.
    [[nodiscard]] QSize minimumSizeHint() const override { return {m::buttonMinWidth, buttonHeight()}; }

protected:
    void resizeEvent(QResizeEvent*) override {
        const int h = buttonHeight();
        if (fits(width())) {
            // The row is right-aligned: at 300 px width and a 260 px row, the first button starts
            // at x = 40.
            int x = width() - rowWidth();
            for (kit::Button* b : buttons_) {
                const int w = b->sizeHint().width();
                b->setGeometry(x, 0, w, h);
                x += w + m::spacing;
            }
            return;
        }
        int y = 0;
        // The primary action comes first when they stand one under the other.
        for (auto it = buttons_.crbegin(); it != buttons_.crend(); ++it) {
            (*it)->setGeometry(0, y, width(), h);
            y += h + m::spacing;
        }
    }

private:
    // All buttons are taken to share the first one's height; an empty list gives 0.
    [[nodiscard]] int buttonHeight() const { return buttons_.isEmpty() ? 0 : buttons_.first()->sizeHint().height(); }
    [[nodiscard]] int rowWidth() const {
        int w = 0;
        for (kit::Button* b : buttons_) w += b->sizeHint().width();
        return w + (int(buttons_.size()) - 1) * m::spacing;
    }
    // The row is used only when the summed preferred widths, with their gaps, fit the width.
    [[nodiscard]] bool fits(int w) const { return rowWidth() <= w; }
    QList<kit::Button*> buttons_;
};

// Every dialog action shares one height and one label font, so the row and the stack line up.
kit::Button* action(const QString& label, kit::Button::Kind kind, const QString& name) {
    auto* b = new kit::Button(label, kind);
    b->setObjectName(name);
    b->setHeight(s::kCalLinkActionHeight);
    b->setLabelFont(s::kCalLinkActionPx, m::buttonLabelWeight);
    return b;
}

}  // namespace

CalendarLinkDialog::CalendarLinkDialog(QWidget* anchor, QString url)
    : kit::Dialog(anchor, QStringLiteral("Подписка на календарь")),
      anchor_(anchor),
      url_(std::move(url)),
      link_(new kit::TextLabel(url_, kit::text(s::kCalLinkPx, 600, kit::Role::Text, s::kCalLinkLineHeight))),
      reset_(action(QStringLiteral("Новая ссылка"), kit::Button::Kind::Text, QStringLiteral("linkReset"))) {
    setObjectName(QStringLiteral("calendarLinkDialog"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(s::kCalLinkGap);
    // The muted helper texts share weight, role and line height and differ only in size.
    const auto muted = [](double px) { return kit::text(px, 500, kit::Role::Muted, s::kCalLinkLineHeight); };
    column->addWidget(new kit::TextLabel(
        QStringLiteral("Добавьте эту ссылку в Яндекс или Google Календарь как подписку — события и сроки задач из "
                       "Келвора будут появляться там сами и обновляться."),
        muted(m::bodyPx)));

    auto* box = new kit::Card(nullptr, kit::Card::Kind::Outlined, s::kCalLinkBoxRadius);
    box->setObjectName(QStringLiteral("linkBox"));
    box->setContentsMargins(s::kCalLinkBoxPadding, s::kCalLinkBoxPaddingV, s::kCalLinkBoxPadding, s::kCalLinkBoxPaddingV);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    link_->setObjectName(QStringLiteral("linkText"));
    // A selectable address can also be copied by hand, apart from the copy button.
    link_->setSelectable(true);
    boxLayout->addWidget(link_);
    column->addWidget(box);

    column->addWidget(new kit::TextLabel(
        QStringLiteral("Яндекс Календарь: «+» рядом с «Мои календари» → «Новая подписка».\n"
                       "Google Календарь: «Другие календари» → «+» → «Добавить по URL»."),
        muted(s::kCalLinkPx)));
    column->addWidget(new kit::TextLabel(QStringLiteral("Ссылка личная — не пересылайте её другим."), muted(s::kCalLinkPx)));

    auto* service = action(QStringLiteral("Яндекс Календарь"), kit::Button::Kind::Text, QStringLiteral("linkService"));
    auto* copyButton = action(QStringLiteral("Скопировать"), kit::Button::Kind::Filled, QStringLiteral("linkCopy"));
    column->addSpacing(m::spacing / 2);
    // In this order the filled copy button ends the row at the right and heads the stack.
    column->addWidget(new LinkActions({reset_, service, copyButton}));
    setBody(body);

    connect(reset_, &QAbstractButton::clicked, this, [this] { reset(); });
    connect(service, &QAbstractButton::clicked, this, [this] { openService(); });
    connect(copyButton, &QAbstractButton::clicked, this, [this] { copy(); });
}

QRect CalendarLinkDialog::panelRect() const {
    // The kit's dialog is narrower than the address wants; the content here may take up to its own width.
    const int w = qMin(width() - 2 * m::dialogMargin, s::kCalLinkMaxWidth + 2 * m::dialogPadding);
    const QLayout* box = panel_->layout();
    // Height follows the chosen width when the layout supports height-for-width, so a wrapped
    // address and stacked buttons are counted. The result is capped to the window and centred.
    const int wanted = box->hasHeightForWidth() ? box->totalHeightForWidth(w) : box->totalSizeHint().height();
    const int h = qMin(wanted, height() - 2 * m::dialogMargin);
    return {(width() - w) / 2, (height() - h) / 2, w, h};
}

void CalendarLinkDialog::reset() {
    reset_->setBusy(true);
    // Each press increments `seq_`, so a reply to an earlier press is dropped in `askNew`.
    core::launch(this, askNew(this, ++seq_), [this](const QString& error) {
        reset_->setBusy(false);
        // The old address may already be dead on the server: the user has to know the new one did not come.
        kit::showSnack(anchor_ ? anchor_.data() : this, kFailed + error);
    });
}

QCoro::Task<> CalendarLinkDialog::askNew(QPointer<CalendarLinkDialog> self, int seq) {
    const QString url = co_await Api::calendarLink(Api::CalendarLink::Reset);
    // The result is dropped if the dialog is gone or a newer reset has started; the newer one
    // clears busy itself.
    if (!self || seq != self->seq_) co_return;
    self->reset_->setBusy(false);
    // `url_` is updated along with the label, so a later copy puts the new address on the
    // clipboard.
    self->url_ = url;
    self->link_->setText(url);
    // A new address can wrap into a different number of lines, so the panel is laid out again.
    self->relayout();
}

void CalendarLinkDialog::copy() {
    QGuiApplication::clipboard()->setText(url_);
    // The anchor is held locally before `close()`, so the snack after it does not go through the
    // dialog's members.
    const QPointer<QWidget> page = anchor_;
    close();
    if (page) kit::showSnack(page, QStringLiteral("Ссылка скопирована"));
}

void CalendarLinkDialog::openService() {
    // Without a URL launcher nothing happens.
    if (auto launcher = plugins::urlLauncher()) launcher->launch(QUrl(core::config().calendarPageUrl));
}

}  // namespace app
