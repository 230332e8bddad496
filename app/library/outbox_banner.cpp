/*
 * Shows a warning card only while the current account has recordings waiting in the outbox. The
 * card shows how many are waiting, a button that reveals the last queued file, and a send button.
 * send() sets sending_, swaps the button for a spinner and launches sendNow(), which flushes the
 * outbox, clears the flag and reports the result in a snack. refresh() runs when the outbox or the
 * sign-in state changes. It updates the count and visibility, then calls placeActions(), which
 * puts the buttons beside the text or below it depending on the current width.
 */
#include "app/library/outbox_banner.h"

#include "app/data/delivery/outbox.h"
#include "app/data/repo/repo.h"
#include "app/library/library_style.h"
#include "core/error.h"
#include "core/launch.h"
#include "kit/button.h"
#include "kit/card.h"
#include "kit/icon.h"
#include "kit/progress.h"
#include "kit/snack.h"
#include "kit/style.h"
#include "kit/text.h"
#include "plugins/file_revealer.h"

#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>

namespace app {
namespace {

// Silent unless switched on with QT_LOGGING_RULES.
Q_LOGGING_CATEGORY(lcBanner, "kelvora.outbox.banner", QtCriticalMsg)

constexpr int kPadding = 12;
constexpr int kRingPx = 20;

// The fill is the warning colour at 10% opacity, laid over the card.
QColor warningFill() {
    QColor c = kit::color(kit::Role::Warning);
    c.setAlphaF(0.10);
    return c;
}


// The card's own fill: a faint orange over the card colour, with an orange outline.
class WarningBox : public kit::Card {
public:
    // The outline is stored on the card, but paintEvent below draws the outline and the fill
    // itself.
    WarningBox() : kit::Card(nullptr, kit::Card::Kind::Plain) { setOutline(kit::color(kit::Role::Warning)); }

protected:
    void paintEvent(QPaintEvent* e) override {
        Q_UNUSED(e);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kit::color(kit::Role::Warning), 1));
        p.setBrush(warningFill());
        // Insetting by half a pixel centres the 1-pixel stroke on whole pixels so that no edge is
        // clipped by the widget's bounds.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius(), radius());
    }
};

}  // namespace

QString OutboxBanner::text(int n) {
    // One recording gets its own sentence; every other count uses the "count: n" form.
    if (n == 1) return QStringLiteral("Не отправлена 1 запись — нет связи с сервером");
    return QStringLiteral("Не отправлено записей: ") + QString::number(n) + QStringLiteral(" — нет связи с сервером");
}

QString OutboxBanner::sentText(int n) {
    // Zero also covers a failed flush, which sendNow reports as 0 sent.
    if (n <= 0) return QStringLiteral("Сервер пока недоступен. Если включён VPN — выключите его и попробуйте снова.");
    return QStringLiteral("Отправлено: ") + QString::number(n) + QStringLiteral(". Орви уже расшифровывает.");
}

// The action row starts on its own line under the text. The first refresh() calls placeActions(),
// which moves it beside the text if it fits.
OutboxBanner::OutboxBanner(QWidget* parent)
    : QWidget(parent),
      label_(new kit::TextLabel({}, kit::text(library_style::kBannerTextPx, 600))),
      reveal_(new kit::IconButton(QStringLiteral("folder_open_rounded"), QStringLiteral("Показать файл"))),
      send_(new kit::Button(QStringLiteral("Отправить"), kit::Button::Kind::Text)),
      spinner_(new kit::ProgressRing(kRingPx)) {
    setObjectName(QStringLiteral("outboxBanner"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, kit::metrics::spacing);
    auto* box = new WarningBox;
    outer->addWidget(box);
    // The buttons stand beside the text when the whole line fits, else on a line of their own under it (at phone
    // width).
    column_ = new QVBoxLayout(box);
    column_->setContentsMargins(kPadding, kPadding, kPadding / 2, kPadding / 2);
    column_->setSpacing(0);
    top_ = new QHBoxLayout;
    top_->setSpacing(kit::metrics::spacing);
    icon_ = new kit::Icon(QStringLiteral("cloud_off_rounded"), library_style::kBannerIconPx, kit::Role::Warning);
    top_->addWidget(icon_, 0, Qt::AlignTop);
    label_->setMaxLines(3);
    top_->addWidget(label_, 1);
    column_->addLayout(top_);
    actions_ = new QWidget;
    actions_->setObjectName(QStringLiteral("outboxActions"));
    auto* actions = new QHBoxLayout(actions_);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(kit::metrics::spacing / 2);
    actions->addStretch();
    reveal_->setInk(kit::Role::Muted);
    send_->setHeight(kit::metrics::buttonHeightSmall);
    actions->addWidget(reveal_);
    actions->addWidget(send_);
    actions->addWidget(spinner_);
    column_->addWidget(actions_);
    spinner_->setValue(std::nullopt);

    connect(reveal_, &QAbstractButton::clicked, this, [] {
        const QList<QJsonObject> items = Outbox::ownItems();
        // Reveals the path of the most recently queued own item and does nothing when the list is
        // empty.
        if (items.isEmpty()) return;
        core::launch([](QString path) -> QCoro::Task<> { co_await plugins::revealFile(path); }(
            items.last().value(QStringLiteral("path")).toString()));
    });
    connect(send_, &QAbstractButton::clicked, this, [this] { send(); });
    Outbox::items().subscribe(this, [this](const QList<QJsonObject>&) { refresh(); });
    // Another account's recordings wait for that account: neither counted nor offered here.
    if (Repo::hasClient())
        connect(&Repo::sb().auth(), &backend::AuthClient::stateChanged, this, [this] { refresh(); });
    refresh();
}

// The count includes only the current account's items, and the banner hides itself at zero.
// sending_ decides whether the send button or the spinner is shown.
void OutboxBanner::refresh() {
    const auto n = int(Outbox::ownItems().size());
    setVisible(n > 0);
    label_->setText(text(n));
    send_->setVisible(!sending_);
    spinner_->setVisible(sending_);
    placeActions();
}

bool OutboxBanner::actionsBesideText() const { return top_->indexOf(actions_) >= 0; }

void OutboxBanner::placeActions() {
    // This is the width left for the text on a single line. For example, with a width of 400, an
    // icon of 22, a spacing of 8 and actions 120 wide: 400 − 12 − 6 − 22 − 16 − 120 = 224. Text up
    // to 224 pixels wide then keeps the buttons beside it.
    const int room = width() - kPadding - kPadding / 2 - icon_->sizeHint().width() - 2 * top_->spacing() -
                     actions_->sizeHint().width();
    const QFontMetricsF fm(label_->textStyle().font);
    const bool beside = fm.horizontalAdvance(label_->text()) <= room;
    // Returning early when the arrangement does not change avoids a relayout on every resize.
    if (beside == actionsBesideText()) return;
    if (beside) {
        column_->removeWidget(actions_);
        top_->addWidget(actions_, 0, Qt::AlignVCenter);
    } else {
        top_->removeWidget(actions_);
        column_->addWidget(actions_);
    }
    // One line: icon, text and buttons share its middle, with even room above and below.
    top_->setAlignment(icon_, beside ? Qt::AlignVCenter : Qt::AlignTop);
    column_->setContentsMargins(kPadding, beside ? 0 : kPadding, kPadding / 2, beside ? 0 : kPadding / 2);
    // The banner's height changes with the arrangement: the page lays it out again.
    layout()->invalidate();
    updateGeometry();
}

void OutboxBanner::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The arrangement depends on the width, so every resize checks it again.
    placeActions();
}

void OutboxBanner::send() {
    // Ignores repeated taps while a flush is running.
    if (sending_) return;
    sending_ = true;
    refresh();
    core::launch(sendNow(this));
}

QCoro::Task<> OutboxBanner::sendNow(QPointer<OutboxBanner> self) {
    int sent = 0;
    try {
        sent = co_await Outbox::flush();
    } catch (const std::exception&) {
        // A failed flush sent nothing: the user reads the same hint as for a server that does not answer.
        qCWarning(lcBanner) << "the queued recordings were not sent:" << core::errorText(std::current_exception());
        sent = 0;
    }
    // If the banner was destroyed during the flush, there is no state to reset and no snack to
    // show.
    if (!self) co_return;
    self->sending_ = false;
    // Clearing sending_ brings the send button back, and the count is re-read after the flush.
    self->refresh();
    kit::showSnack(self, sentText(sent));
}

}  // namespace app
