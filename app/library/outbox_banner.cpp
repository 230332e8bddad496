#include "app/library/outbox_banner.h"

#include "app/data/delivery/outbox.h"
#include "app/data/repo/repo.h"
#include "core/launch.h"
#include "kit/button.h"
#include "kit/card.h"
#include "kit/icon.h"
#include "kit/progress.h"
#include "kit/snack.h"
#include "kit/style.h"
#include "kit/text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>

namespace app {
namespace {

constexpr int kPadding = 12;
constexpr int kRingPx = 20;

QColor warningFill() {
    QColor c = kit::color(kit::Role::Warning);
    c.setAlphaF(0.10);
    return c;
}

QCoro::Task<> sendNow(QPointer<OutboxBanner> banner, std::function<void(int)> done) {
    int sent = 0;
    try {
        sent = co_await Outbox::flush();
    } catch (const std::exception&) {
        // A failed flush sent nothing: the user reads the same hint as for a server that does not answer.
        sent = 0;
    }
    if (banner) done(sent);
}

// The card's own fill: a faint orange over the card colour, with an orange outline.
class WarningBox : public kit::Card {
public:
    WarningBox() : kit::Card(nullptr, kit::Card::Kind::Plain) { setOutline(kit::color(kit::Role::Warning)); }

protected:
    void paintEvent(QPaintEvent* e) override {
        Q_UNUSED(e);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kit::color(kit::Role::Warning), 1));
        p.setBrush(warningFill());
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius(), radius());
    }
};

}  // namespace

QString OutboxBanner::text(int n) {
    if (n == 1) return QStringLiteral("Не отправлена 1 запись — нет связи с сервером");
    return QStringLiteral("Не отправлено записей: ") + QString::number(n) + QStringLiteral(" — нет связи с сервером");
}

QString OutboxBanner::sentText(int n) {
    if (n <= 0) return QStringLiteral("Сервер пока недоступен. Если включён VPN — выключите его и попробуйте снова.");
    return QStringLiteral("Отправлено: ") + QString::number(n) + QStringLiteral(". Орви уже расшифровывает.");
}

OutboxBanner::OutboxBanner(QWidget* parent)
    : QWidget(parent),
      label_(new kit::TextLabel({}, kit::text(kit::metrics::smallPx + 1, 600))),
      reveal_(new kit::IconButton(QStringLiteral("folder_open_rounded"), QStringLiteral("Показать файл"))),
      send_(new kit::Button(QStringLiteral("Отправить"), kit::Button::Kind::Text)),
      spinner_(new kit::ProgressRing(kRingPx)) {
    setObjectName(QStringLiteral("outboxBanner"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, kit::metrics::spacing);
    auto* box = new WarningBox;
    outer->addWidget(box);
    // The text has a line of its own: at phone width it would not fit beside the buttons.
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(kPadding, kPadding, kPadding / 2, kPadding / 2);
    column->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setSpacing(kit::metrics::spacing);
    top->addWidget(new kit::Icon(QStringLiteral("cloud_off_rounded"), kit::metrics::iconSize - 2, kit::Role::Warning),
                   0, Qt::AlignTop);
    label_->setMaxLines(3);
    top->addWidget(label_, 1);
    column->addLayout(top);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(kit::metrics::spacing / 2);
    actions->addStretch();
    reveal_->setInk(kit::Role::Muted);
    actions->addWidget(reveal_);
    actions->addWidget(send_);
    actions->addWidget(spinner_);
    column->addLayout(actions);
    spinner_->setValue(std::nullopt);

    connect(reveal_, &QAbstractButton::clicked, this, [] {
        const QList<QJsonObject> items = Outbox::ownItems();
        if (items.isEmpty()) return;
        core::launch([](QString path) -> QCoro::Task<> { co_await Outbox::reveal(path); }(
            items.last().value(QStringLiteral("path")).toString()));
    });
    connect(send_, &QAbstractButton::clicked, this, [this] { _send(); });
    Outbox::items().subscribe(this, [this](const QList<QJsonObject>&) { refresh(); });
    // Another account's recordings wait for that account: neither counted nor offered here.
    if (Repo::hasClient())
        connect(&Repo::sb().auth(), &backend::AuthClient::stateChanged, this, [this] { refresh(); });
    refresh();
}

void OutboxBanner::refresh() {
    const auto n = int(Outbox::ownItems().size());
    setVisible(n > 0);
    label_->setText(text(n));
    send_->setVisible(!_sending);
    spinner_->setVisible(_sending);
}

void OutboxBanner::_send() {
    if (_sending) return;
    _sending = true;
    refresh();
    QPointer<OutboxBanner> self(this);
    core::launch(sendNow(self, [self](int sent) {
        self->_sending = false;
        self->refresh();
        kit::showSnack(self, sentText(sent));
    }));
}

}  // namespace app
