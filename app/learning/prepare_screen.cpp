/*
 * Drives exam preparation through four views: a menu of kinds, a busy view, an error view with a
 * retry button, and the material for the chosen kind. Every change sets the fields kind_, busy_,
 * error_ and items_ and then calls render(), which discards and rebuilds both the app bar and the
 * body from those fields. run() asks Api::prepare for material. Each run, showReply and backToMenu
 * increments seq_, so a reply that arrives after a newer request is dropped. Replies from the
 * server and from showReply both pass through accept() before they are shown, and the tickets kind
 * opens a text form before any request is made.
 */
#include "app/learning/prepare_screen.h"

#include "app/data/api/api.h"
#include "app/data/repo/repo.h"
#include "app/learning/learning_style.h"
#include "app/learning/prepare_parts.h"
#include "app/ui/orvi_orb.h"
#include "core/error.h"
#include "core/launch.h"
#include "kit/app_bar.h"
#include "kit/button.h"
#include "kit/card.h"
#include "kit/field.h"
#include "kit/icon.h"
#include "kit/style.h"
#include "kit/text.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QPainter>
#include <QVBoxLayout>

namespace app {

namespace {

using namespace learning_style;

// No kind, or a kind not listed here, falls back to the general preparation title.
QString titleOf(const std::optional<QString>& kind) {
    if (!kind) return QStringLiteral("Подготовка");
    if (*kind == QLatin1String("drill")) return QStringLiteral("Тренировка");
    if (*kind == QLatin1String("quiz")) return QStringLiteral("Тест");
    if (*kind == QLatin1String("cards")) return QStringLiteral("Карточки");
    if (*kind == QLatin1String("tickets")) return QStringLiteral("Билеты");
    return QStringLiteral("Подготовка");
}

// Any kind other than drill, cards or tickets gets the quiz line, including the empty string that
// render passes when kind_ is unset.
QString busyLine(const QString& kind) {
    if (kind == QLatin1String("drill")) return QStringLiteral("Орви готовит тренировку по вашим ошибкам и словам.");
    if (kind == QLatin1String("cards")) return QStringLiteral("Орви готовит карточки…");
    if (kind == QLatin1String("tickets")) return QStringLiteral("Орви отвечает на билеты…");
    return QStringLiteral("Орви составляет тест…");
}

// Text labels get the full width so that their own centred alignment can wrap lines evenly; other
// widgets are centred horizontally. The stretches above and below place the group in the vertical
// middle. The returned widget has no parent until a layout takes it.
QWidget* centred(std::initializer_list<QWidget*> parts) {
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(kCentredPaddingH, kCentredPaddingV, kCentredPaddingH, kCentredPaddingV);
    col->setSpacing(kCentredGap);
    col->addStretch();
    for (QWidget* p : parts) col->addWidget(p, 0, qobject_cast<kit::TextLabel*>(p) ? Qt::Alignment() : Qt::AlignHCenter);
    col->addStretch();
    return w;
}

// Meant to be used with centred(), which gives labels the full width so that this alignment
// applies to every wrapped line.
kit::TextLabel* centredText(const QString& t, kit::TextStyle s) {
    auto* l = new kit::TextLabel(t, s);
    l->setAlignment(Qt::AlignHCenter);
    return l;
}

// The rounded square behind a menu entry's icon, tinted with the accent colour.
class TintSquare : public QWidget {
public:
    TintSquare() { setFixedSize(kEntryIconBox, kEntryIconBox); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor tint = kit::color(kit::Role::Accent);
        // A 15% tint of the accent colour, so the accent-coloured icon on top stays readable.
        tint.setAlphaF(0.15);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(QRectF(rect()), kEntryIconRadius, kEntryIconRadius);
    }
};

}  // namespace

// openedWithKind_ never changes afterwards. render() reads it to decide whether the leading arrow
// returns to the menu or leaves the page.
PrepareScreen::PrepareScreen(Scope scope, std::optional<QString> kind, QWidget* parent)
    : kit::Page(titleOf(kind), parent), scope_(std::move(scope)), openedWithKind_(kind.has_value()), bar_(nullptr),
      box_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("prepareScreen"));
    box_->setContentsMargins(0, 0, 0, 0);
    box_->setSpacing(0);
    // The subscription is made only when a recording is in scope and its title was not passed in.
    if (scope_.recordingId && scope_.recordingTitle.isEmpty()) {
        // The title under the page's name arrives with the recording's row.
        stream_ = Repo::recording(*scope_.recordingId, this, [this](const std::optional<Recording>& r) {
            // If the recording cannot be found, the subtitle stays empty.
            if (!r) return;
            scope_.recordingTitle = r->title;
            // Only the current bar is updated; later renders read the stored title through
            // subtitle(). bar_ may still be null if the row arrives before the first render.
            if (bar_) bar_->setSubtitle(subtitle());
        });
    }
    // Tickets need the user's list before a request can be made, so that kind goes through the
    // else path below and shows the input form instead of starting a run.
    if (kind && *kind != QLatin1String("tickets")) {
        core::launch(this, run(this, *kind), {});
        // run() normally renders the busy view before its first suspension. body_ is still null
        // only if it has not done so, and rendering here keeps the page from staying empty.
        if (!body_) render();
        // kind_ is not assigned here because run() sets it.
        return;
    }
    kind_ = kind;
    render();
}

QString PrepareScreen::subtitle() const {
    // A recording in scope takes precedence over a shelf. Its title may be empty until the row
    // arrives.
    if (scope_.recordingId) return scope_.recordingTitle;
    if (scope_.folderId) return QStringLiteral("Полка «") + scope_.folderName + QStringLiteral("»");
    return QStringLiteral("Все записи");
}

void PrepareScreen::setTicketsText(const QString& t) { tickets_ = t; }

QCoro::Task<> PrepareScreen::run(QPointer<PrepareScreen> self, QString kind) {
    // A reply that comes after a sign-out or another sign-in belongs to nobody on view.
    const AccountScope account;
    // The number taken here identifies this run. For example, run A takes 1; the user retries and
    // run B takes 2; when A's reply arrives, 1 != 2 and it is ignored.
    const quint64 seq = ++self->seq_;
    self->kind_ = kind;
    self->busy_ = true;
    self->error_.reset();
    self->items_ = {};
    self->render();
    // Cards ask for 15 items; quiz, drill and tickets ask for 10.
    const int count = kind == QLatin1String("cards") ? 15 : 10;
    QJsonArray items;
    std::optional<QString> error;
    try {
        // The tickets text is sent with every kind, not only with tickets.
        items = co_await Api::prepare(kind, self->scope_.recordingId, self->scope_.folderId, self->tickets_, count);
    } catch (...) {
        error = withoutExceptionPrefix(core::errorText(std::current_exception()));
        // A failure whose text is empty after the prefix is removed still shows a generic message
        // instead of a blank error.
        if (error->isEmpty()) error = QStringLiteral("Не получилось");
    }
    // A null self means the screen was destroyed during the request; a changed seq_ means a newer
    // request or a return to the menu replaced this one. In both cases nothing is touched.
    if (!self || seq != self->seq_) co_return;
    if (!account.holds()) {
        // Back to the choice of kinds, with nothing of the reply.
        self->busy_ = false;
        self->kind_.reset();
        self->render();
        co_return;
    }
    self->busy_ = false;
    if (error) {
        self->error_ = error;
        self->render();
    } else {
        // accept() may still turn a successful reply into an error.
        self->accept(kind, items);
    }
}

void PrepareScreen::showReply(const QString& kind, const QJsonArray& items) {
    // Incrementing seq_ makes any run still in flight drop its reply when it returns, so the shown
    // reply is not overwritten.
    ++seq_;
    kind_ = kind;
    busy_ = false;
    error_.reset();
    accept(kind, items);
}

// Callers reset error_ before calling, so an error from an earlier run cannot block new items.
// items_ is stored only when no error is set, which means the error view and the material are
// never both pending.
void PrepareScreen::accept(const QString& kind, const QJsonArray& items) {
    // An empty reply or a quiz whose answers name no option cannot be worked through; it reads as a failure.
    if (items.isEmpty()) {
        error_ = QStringLiteral("Орви не нашла материала для подготовки — попробуйте ещё раз");
    } else if (kind == QLatin1String("quiz") || kind == QLatin1String("drill")) {
        error_ = quizProblem(items);
    }
    if (!error_) items_ = items;
    render();
}

void PrepareScreen::backToMenu() {
    // Incrementing seq_ makes a pending run drop its reply, so a late answer cannot pull the
    // screen back out of the menu.
    ++seq_;
    kind_.reset();
    busy_ = false;
    error_.reset();
    items_ = {};
    render();
}

// The body is chosen in this order: busy, error, no kind (the menu), quiz or drill, cards, tickets
// without items (the input form), and tickets with answers.
void PrepareScreen::render() {
    setTitle(titleOf(kind_));
    if (bar_) bar_->deleteLater();
    // A kind is shown on a page that was opened on the menu, so the leading arrow goes back to the
    // menu. A page opened directly on a kind keeps the bar's default back behaviour.
    const bool toMenu = kind_ && !openedWithKind_;
    bar_ = new kit::AppBar(titleOf(kind_), toMenu ? kit::AppBar::Back::Always : kit::AppBar::Back::Auto);
    bar_->setObjectName(QStringLiteral("prepareBar"));
    bar_->setTitleStyle(kit::display(kPrepareTitlePx));
    bar_->setSubtitle(subtitle());
    if (toMenu) {
        auto* back = new kit::IconButton(QStringLiteral("arrow_back"), QStringLiteral("К выбору"));
        back->setObjectName(QStringLiteral("prepareMenuBack"));
        connect(back, &QAbstractButton::clicked, this, [this] { backToMenu(); });
        bar_->setLeading(back);
    }
    // Inserting at index 0 keeps the new bar above the body, which is always added at the end.
    box_->insertWidget(0, bar_);

    if (body_) body_->deleteLater();
    if (busy_) {
        body_ = centred({new OrviOrb(kBusyOrb, {.glow = true}), centredText(busyLine(kind_.value_or(QString())), kit::display(kBusyLinePx)),
                         centredText(QStringLiteral("Обычно это занимает до минуты"), kit::text(kBusyNotePx, 400, kit::Role::Muted))});
        body_->setObjectName(QStringLiteral("prepareBusy"));
    } else if (error_) {
        auto* retry = new kit::Button(QStringLiteral("Попробовать снова"));
        retry->setObjectName(QStringLiteral("prepareRetry"));
        connect(retry, &QAbstractButton::clicked, this, [this] {
            // Retrying reruns the kind currently shown. For tickets, the current tickets_ text is
            // sent again.
            if (kind_) core::launch(this, run(this, *kind_), {});
        });
        auto* text = centredText(*error_, kit::text(kErrorPx, 500, kit::Role::Danger));
        text->setObjectName(QStringLiteral("prepareErrorText"));
        body_ = centred({text, retry});
        body_->setObjectName(QStringLiteral("prepareError"));
    } else if (!kind_) {
        body_ = menu();
    } else if (*kind_ == QLatin1String("quiz") || *kind_ == QLatin1String("drill")) {
        const QString k = *kind_;
        // The kind is copied into the callback because kind_ may change before the quiz asks for a
        // new round.
        body_ = new Quiz(items_, [this, k] { core::launch(this, run(this, k), {}); });
    } else if (*kind_ == QLatin1String("cards")) {
        body_ = new Cards(items_);
    } else if (items_.isEmpty()) {
        body_ = ticketsInput();
    } else {
        body_ = new TicketAnswers(items_);
    }
    // A stretch factor of 1 lets the body take all the height under the bar.
    box_->addWidget(body_, 1);
}

// Drill is not offered here; it is reached only when the page is opened with that kind.
QWidget* PrepareScreen::menu() {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("prepareMenu"));
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(kMenuMargins);
    col->setSpacing(kMenuGap);
    col->addWidget(new kit::TextLabel(QStringLiteral("Как будем готовиться?"), kit::display(kMenuTitlePx)));
    struct Entry {
        const char* kind;
        const char* icon;
        QString title;
        QString text;
    };
    const Entry entries[] = {
        {"quiz", "quiz", QStringLiteral("Тест"), QStringLiteral("10 вопросов с вариантами ответа и объяснениями")},
        {"cards", "style", QStringLiteral("Карточки"), QStringLiteral("Термины и формулы — переворачивайте и запоминайте")},
        {"tickets", "assignment", QStringLiteral("Ответы на билеты"), QStringLiteral("Вставьте список билетов — Орви ответит словами преподавателя")},
    };
    for (const Entry& e : entries) {
        auto* card = new kit::Card(nullptr, kit::Card::Kind::Outlined);
        card->setObjectName(QStringLiteral("prepareMenu_") + QLatin1String(e.kind));
        card->setClickable(true);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(kEntryPadding);
        row->setSpacing(kEntryGap);
        auto* square = new TintSquare;
        auto* sq = new QVBoxLayout(square);
        sq->setContentsMargins(0, 0, 0, 0);
        sq->addWidget(new kit::Icon(QLatin1String(e.icon), kEntryIcon, kit::Role::AccentText), 0, Qt::AlignCenter);
        row->addWidget(square, 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(kEntryTextGap);
        texts->addWidget(new kit::TextLabel(e.title, kit::text(kEntryTitlePx, 800)));
        texts->addWidget(new kit::TextLabel(e.text, kit::text(kEntryTextPx, 400, kit::Role::Muted, kEntryTextLineHeight)));
        row->addLayout(texts, 1);
        row->addWidget(new kit::Icon(QStringLiteral("chevron_right"), kEntryChevron, kit::Role::Muted), 0, Qt::AlignVCenter);
        const QString kind = QLatin1String(e.kind);
        // kind is a QString copy, so the callback does not depend on the entries array, which
        // exists only while menu() runs. Tickets open the input form without a request; the other
        // kinds start a run at once.
        connect(card, &kit::Card::clicked, this, [this, kind] {
            if (kind == QLatin1String("tickets")) {
                kind_ = kind;
                items_ = {};
                error_.reset();
                render();
            } else {
                core::launch(this, run(this, kind), {});
            }
        });
        col->addWidget(card);
    }
    col->addStretch();
    return w;
}

// The field starts with tickets_ and writes every edit back to it. The text therefore survives
// re-renders (for example, after an error) and is what run() sends.
QWidget* PrepareScreen::ticketsInput() {
    auto* w = new QWidget;
    w->setObjectName(QStringLiteral("ticketsInput"));
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(kMenuMargins);
    col->setSpacing(kMenuGap);
    col->addWidget(new kit::TextLabel(QStringLiteral("Список билетов"), kit::display(kMenuTitlePx)));
    col->addWidget(new kit::TextLabel(QStringLiteral("Вставьте вопросы к экзамену — каждый с новой строки. Орви найдёт ответы в записях "
                                                     "лекций и подскажет, чего в них нет."),
                                      kit::text(kTicketsLeadPx, 400, kit::Role::Muted, kTicketsLeadLineHeight)));
    kit::TextField::Options o;
    o.multiLine = true;
    o.minLines = 8;
    o.maxLines = 16;
    o.hint = QStringLiteral("1. Предел функции. Определение по Коши\n2. Теорема Ролля\n3. …");
    auto* field = new kit::TextField(o);
    field->setObjectName(QStringLiteral("ticketsField"));
    // As tall as its lines (8 to 16), never stretched by the page.
    field->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    field->setText(tickets_);
    connect(field, &kit::TextField::textChanged, this, [this](const QString& t) { tickets_ = t; });
    col->addWidget(field);
    auto* go = new kit::Button(QStringLiteral("Получить ответы"));
    go->setObjectName(QStringLiteral("ticketsGo"));
    go->setHeight(kTicketsGoHeight);
    // Nothing here checks the text; an empty list is sent as it is.
    connect(go, &QAbstractButton::clicked, this, [this] { core::launch(this, run(this, QStringLiteral("tickets")), {}); });
    col->addWidget(go);
    col->addStretch();
    return w;
}

}  // namespace app
