// The memory lists of a tutor shelf: the header with its count and switch, the cards of the mistakes or words,
// the empty state, and collecting again from the shelf's ready lessons.
#include "app/data/api/api.h"
#include "app/data/repo/repo.h"
#include "app/library/library_style.h"
#include "app/library/space.h"
#include "app/ui/orvi_orb.h"
#include "app/ui/page_scroll.h"
#include "core/error.h"
#include "core/launch.h"
#include "kit/button.h"
#include "kit/card.h"
#include "kit/empty_state.h"
#include "kit/progress.h"
#include "kit/refresh.h"
#include "kit/snack.h"
#include "kit/style.h"
#include "kit/text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>

namespace app {
namespace {

constexpr QMargins kListMargins{16, 12, 16, 24};
constexpr int kCardGap = 10;
constexpr QMargins kCardPadding{16, 14, 8, 14};
constexpr int kActionPx = 36;
constexpr int kOrbPx = 72;
constexpr double kEmptyTitlePx = 17;
constexpr double kHeaderPx = 13;
constexpr double kNotePx = 13;
constexpr double kSourcePx = 11.5;
constexpr double kWordPx = 16;
constexpr double kTimesPx = 12;
constexpr int kSpinnerPx = 18;

// The type value that picks the mistake layout and labels; every other type is shown as words.
const QString kMistake = QStringLiteral("mistake");

// What was said, in the muted colour and struck through in the danger colour: the kit's strike-out would take
// the text's own colour.
class StruckText : public QWidget {
public:
    explicit StruckText(const QString& text, QWidget* parent = nullptr) : QWidget(parent), text_(text) {
        setObjectName(QStringLiteral("said"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Colours are read at paint time, so a repaint on each style revision is enough to follow
        // a theme change.
        kit::styleRevision().subscribe(this, [this](int) { update(); });
    }
    [[nodiscard]] QString text() const { return text_; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    // Lays the text out at the given width and rounds the summed line heights up to whole pixels.
    [[nodiscard]] int heightForWidth(int w) const override {
        QTextLayout layout;
        return static_cast<int>(std::ceil(lay(layout, w)));
    }
    // The height follows the width the layout gives (heightForWidth); a guess at another width would stretch the card.
    [[nodiscard]] QSize sizeHint() const override { return {200, oneLine()}; }
    // At most one line's height is asked for up front; the real height comes from heightForWidth.
    [[nodiscard]] QSize minimumSizeHint() const override { return {40, oneLine()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QTextLayout layout;
        lay(layout, width());
        p.setPen(kit::color(kit::Role::Muted));
        layout.draw(&p, QPointF());
        p.setPen(QPen(kit::color(kit::Role::Danger), 1.5));
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            // Baseline (top plus ascent) minus half the x-height puts the strike through the
            // middle of lowercase letters.
            const double y = line.y() + line.ascent() - QFontMetricsF(layout.font()).xHeight() / 2;
            // The strike spans only the text's natural width on each line, not the full line
            // width.
            p.drawLine(QPointF(line.x(), y), QPointF(line.x() + line.naturalTextWidth(), y));
        }
    }

private:
    [[nodiscard]] int oneLine() const {
        return static_cast<int>(std::ceil(QFontMetricsF(kit::baseFont(kit::metrics::bodyPx)).height()));
    }
    // Returns the total height of the wrapped lines. Each line is given at least 1 px, so a zero
    // width still lays out; WrapAtWordBoundaryOrAnywhere breaks a long word that would not fit.
    double lay(QTextLayout& layout, int w) const {
        layout.setText(text_);
        layout.setFont(kit::baseFont(kit::metrics::bodyPx));
        QTextOption o;
        o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(o);
        double y = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(1, w));
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        return y;
    }
    QString text_;
};

// A change that finishes at once, so a pull to refresh goes through changeThenLoad as a plain
// reload.
QCoro::Task<> noChange() { co_return; }

// An item's change, then a fresh load; a failed change is not reported and the list stays as it was. Not a
// lambda with captures: the button whose click started it goes with the next load's page.
QCoro::Task<> changeThenLoad(QPointer<SpaceMemoryList> self, QCoro::Task<> change) {
    co_await std::move(change);
    // The list may have been destroyed while the change ran.
    if (self) co_await SpaceMemoryList::load(self);
}

}  // namespace

struct SpaceMemoryList::Impl {
    Folder folder;
    QString type;
    QList<Recording> recordings;
    // Empty until the first successful load; an empty list means the load succeeded but found
    // nothing of this type.
    std::optional<QList<SpaceItem>> items;
    // Set by a failed load and cleared by the next successful one; render shows it in place of the
    // items.
    std::optional<QString> error;
    // True from the start of a collect walk until its reload ends or the account changes.
    bool collecting = false;
    // Which half of the items is shown: the learned ones when true, the current ones when false.
    bool showLearned = false;
    // Every load takes the next number; only the reply to the newest is applied.
    quint64 loadSeq = 0;

    kit::RefreshArea* scroll = nullptr;
    QVBoxLayout* body = nullptr;
    QWidget* shown = nullptr;  // everything between the scroll area and the rows, rebuilt on each change
};

SpaceMemoryList::SpaceMemoryList(Folder folder, QString type, QList<Recording> recordings, QWidget* parent)
    : QWidget(parent), d(new Impl) {
    setObjectName(QStringLiteral("spaceMemory"));
    d->folder = std::move(folder);
    d->type = std::move(type);
    d->recordings = std::move(recordings);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    // The list builds its page again on each change and sets it itself.
    d->scroll = pageScroll(new kit::RefreshArea, QStringLiteral("spaceMemoryScroll"));
    QPointer<SpaceMemoryList> self(this);
    // The refresh area gets the reload task itself to await.
    d->scroll->setOnRefresh([self] { return changeThenLoad(self, noChange()); });
    box->addWidget(d->scroll);
    // The first page has neither items nor error, so it shows only the collect button when there
    // are recordings, until the load replies.
    render();
    core::launch(this, load(this), {});
}

// Impl is owned by pointer and freed here; the widgets it points to belong to this widget's
// layout.
SpaceMemoryList::~SpaceMemoryList() { delete d; }

const Folder& SpaceMemoryList::folder() const { return d->folder; }
const QString& SpaceMemoryList::type() const { return d->type; }
const QList<Recording>& SpaceMemoryList::recordings() const { return d->recordings; }
const std::optional<QList<SpaceItem>>& SpaceMemoryList::items() const { return d->items; }
const std::optional<QString>& SpaceMemoryList::error() const { return d->error; }
bool SpaceMemoryList::showLearned() const { return d->showLearned; }
bool SpaceMemoryList::collecting() const { return d->collecting; }

void SpaceMemoryList::setFolder(const Folder& folder) {
    // A folder with the same id is only stored, with neither a reload nor a render.
    const bool other = folder.id != d->folder.id;
    d->folder = folder;
    if (other) core::launch(this, load(this), {});
}

void SpaceMemoryList::setType(const QString& type) {
    // The page keeps showing the old type's items until the new load replies.
    if (type == d->type) return;
    d->type = type;
    core::launch(this, load(this), {});
}

void SpaceMemoryList::setRecordings(const QList<Recording>& recordings) {
    // Recordings feed the source lines and the collect button only, so a render is enough and
    // nothing is reloaded.
    d->recordings = recordings;
    render();
}

void SpaceMemoryList::setShowLearned(bool on) {
    // Flipping only filters the items already loaded; nothing is fetched.
    d->showLearned = on;
    render();
}

QList<SpaceItem> SpaceMemoryList::shownItems() const {
    QList<SpaceItem> out;
    // Before the first load there are no items, so nothing is shown.
    for (const SpaceItem& item : d->items.value_or(QList<SpaceItem>()))
        if (item.learned == d->showLearned) out.append(item);
    return out;
}

QCoro::Task<> SpaceMemoryList::load(QPointer<SpaceMemoryList> self) {
    if (!self) co_return;
    // The account is captured before the request so that holds() can tell afterwards whether it is
    // still the same.
    const AccountScope account;
    // Example: loads 1 and 2 start; when load 1's reply comes after load 2 began, its 1 differs
    // from loadSeq 2 and it is dropped.
    const quint64 seq = ++self->d->loadSeq;
    // Type and folder are read before the await, so the reply is filtered for what was asked even
    // if they change meanwhile.
    const QString type = self->d->type;
    const QString folderId = self->d->folder.id;
    QList<SpaceItem> rows;
    std::optional<QString> error;
    try {
        rows = co_await Repo::spaceItems(folderId);
    } catch (...) {
        error = core::errorText(std::current_exception());
    }
    if (!self || seq != self->d->loadSeq) co_return;
    // Another account's list is never shown.
    if (!account.holds()) co_return;
    if (error) {
        // A failure keeps the previous items; render shows the error instead of them.
        self->d->error = error;
    } else {
        QList<SpaceItem> mine;
        for (const SpaceItem& item : rows)
            if (item.type == type) mine.append(item);
        self->d->items = std::move(mine);
        self->d->error.reset();
    }
    self->render();
}

QCoro::Task<> SpaceMemoryList::collect(QPointer<SpaceMemoryList> self) {
    // A second collect while one runs returns at once.
    if (!self || self->d->collecting) co_return;
    // The lessons are the account's that asked: a sign-out or another sign-in stops the walk and says nothing.
    const AccountScope account;
    self->d->collecting = true;
    // Shows the collect button in its busy state before the first request.
    self->render();
    QList<QString> ready;
    for (const Recording& r : self->d->recordings)
        if (r.status == QLatin1String("ready")) ready.append(r.id);
    // Only lessons the server did read count, so a dead network never reads as "nothing found".
    qint64 learnt = 0;
    qint64 mistakes = 0;
    qint64 words = 0;
    QString lastError;
    // Lessons are learnt one after another, each awaited before the next is asked for.
    for (const QString& id : ready) {
        if (!account.holds()) break;
        try {
            const QJsonObject reply = co_await Api::spacesLearn(id);
            mistakes += learnCount(reply.value(QStringLiteral("mistakes")));
            words += learnCount(reply.value(QStringLiteral("words")));
            ++learnt;
        } catch (...) {
            // Shown only when no lesson was read.
            lastError = core::errorText(std::current_exception());
            qCWarning(lcSpace) << "a lesson was not read:" << lastError;
        }
        // When the list has gone mid-walk, the walk stops without reloading or reporting.
        if (!self) co_return;
    }
    // After an account change the busy state is cleared, but nothing is reloaded and no snack is
    // shown.
    if (!account.holds()) {
        self->d->collecting = false;
        self->render();
        co_return;
    }
    // The reload runs before the report, so the new items are on the page when the snack appears.
    co_await load(self);
    if (!self) co_return;
    self->d->collecting = false;
    self->render();
    // Only a walk where every lesson failed shows the error. With 3 ready and 2 failing, the snack
    // reports 1 lesson and its counts; with no ready lesson it reports zeros.
    if (!ready.isEmpty() && learnt == 0) {
        kit::showSnack(self, QStringLiteral("Не получилось: ") + lastError);
        co_return;
    }
    // Example: 2 lessons read, 5 mistakes, 3 words give "…уроков: 2. Ошибок: 5, слов: 3."
    kit::showSnack(self, QStringLiteral("Орви просмотрела уроков: %1. Ошибок: %2, слов: %3.")
                             .arg(learnt)
                             .arg(mistakes)
                             .arg(words));
}

QString SpaceMemoryList::minutesSeconds(qint64 seconds) {
    // Negative seconds are clamped, so −5 reads "00:00"; minutes are never turned into hours.
    const qint64 s = std::max<qint64>(0, seconds);
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString SpaceMemoryList::source(const SpaceItem& item) const {
    // An item without a recording, or whose recording is not in the list, gets no source line; the
    // first recording with a matching id is used.
    if (!item.recordingId) return {};
    for (const Recording& r : d->recordings) {
        if (r.id != *item.recordingId) continue;
        if (!item.tSec) return r.title;
        return r.title + QStringLiteral(" · ") + minutesSeconds(*item.tSec);
    }
    return {};
}

void SpaceMemoryList::render() {
    // The scroll position is kept across the page swap and restored at the end of the render.
    const int scrollPos = d->scroll->verticalScrollBar() ? d->scroll->verticalScrollBar()->value() : 0;
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("spaceMemoryPage"));
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(kListMargins);
    col->setSpacing(kCardGap);
    const bool mistakes = d->type == kMistake;

    // An error is shown alone, hiding any items loaded before it.
    if (d->error) {
        auto* err = new kit::TextLabel(*d->error, kit::text(kit::metrics::bodyPx, 500, kit::Role::Danger));
        err->setObjectName(QStringLiteral("spaceMemoryError"));
        err->setAlignment(Qt::AlignHCenter);
        col->addWidget(err);
    } else if (d->items) {
        const QList<SpaceItem> shown = shownItems();
        bool anyLearned = false;
        // Looks at all items, not only the shown ones, so the switch stays visible while the
        // learned half is shown.
        for (const SpaceItem& item : *d->items) anyLearned = anyLearned || item.learned;
        auto* header = new QHBoxLayout;
        header->setSpacing(library_style::kMemoryHeaderGap);
        // The label depends on both the type and the half shown; the number after it counts the
        // shown items only.
        const QString label = mistakes ? (d->showLearned ? QStringLiteral("Исправленные ошибки: ")
                                                         : QStringLiteral("Над чем поработать: "))
                                       : (d->showLearned ? QStringLiteral("Выучено слов: ") : QStringLiteral("Учим слов: "));
        auto* count = new kit::TextLabel(label + QString::number(shown.size()),
                                         kit::text(kHeaderPx, 700, kit::Role::Muted));
        count->setObjectName(QStringLiteral("spaceMemoryHeader"));
        header->addWidget(count, 1, Qt::AlignVCenter);
        // With no learned item there is nothing to flip to, so the switch is left out.
        if (anyLearned) {
            const QString flip = d->showLearned ? QStringLiteral("Показать текущие")
                                                : (mistakes ? QStringLiteral("Исправленные") : QStringLiteral("Выученные"));
            auto* sw = new kit::Button(flip, kit::Button::Kind::Text);
            sw->setObjectName(QStringLiteral("spaceMemorySwitch"));
            sw->setHeight(kit::metrics::buttonHeightSmall);
            sw->setLabelFont(kHeaderPx, 700);
            // The button goes with the page it sits on only later (deleteLater), so flipping here is safe.
            connect(sw, &QAbstractButton::clicked, this, [this] { setShowLearned(!showLearned()); });
            header->addWidget(sw, 0, Qt::AlignVCenter);
        }
        col->addLayout(header);

        // The empty state appears only when the type has no items at all. When items exist but
        // none fall in the half shown, the header reads 0 and no cards follow.
        if (d->items->isEmpty()) {
            auto* empty = new kit::EmptyState(new OrviOrb(kOrbPx, {.glow = true}),
                                              mistakes ? QStringLiteral("Ошибок пока нет") : QStringLiteral("Словарь пока пуст"),
                                              QStringLiteral("Орви соберёт их с уроков на этой полке — с каждой новой записи сама."));
            empty->setObjectName(QStringLiteral("spaceMemoryEmpty"));
            empty->titleLabel()->setTextStyle(kit::display(kEmptyTitlePx));
            col->addWidget(empty);
        }
        for (const SpaceItem& item : shown) col->addWidget(tile(item));
    }

    // The button appears whenever there are recordings; whether any are ready is decided in
    // collect, so a walk over none reports zeros.
    if (!d->recordings.isEmpty()) {
        auto* collectButton = new kit::Button(d->collecting ? QStringLiteral("Орви просматривает уроки…")
                                                            : QStringLiteral("Собрать заново со всех уроков полки"),
                                              kit::Button::Kind::Outlined);
        collectButton->setObjectName(QStringLiteral("spaceCollect"));
        // Disabled while busy; the click handler checks collecting() again before launching.
        collectButton->setEnabled(!d->collecting);
        if (d->collecting) {
            // The label stays readable beside the spinner, which the kit's busy state would replace it with.
            auto* spinner = new kit::ProgressRing(kSpinnerPx, library_style::kCollectSpinnerStroke, collectButton);
            spinner->setObjectName(QStringLiteral("spaceCollectSpinner"));
            // The spinner is a child of the button placed by hand, vertically centred:
            // (buttonHeight − 18) / 2 from the top.
            spinner->move(library_style::kCollectSpinnerLeft, (kit::metrics::buttonHeight - kSpinnerPx) / 2);
        } else {
            collectButton->setIconName(QStringLiteral("auto_awesome"));
        }
        QPointer<SpaceMemoryList> self(this);
        connect(collectButton, &QAbstractButton::clicked, this, [self] {
            if (self && !self->collecting()) core::launch(self, collect(self), {});
        });
        col->addSpacing(library_style::kCollectTop);
        col->addWidget(collectButton);
    }
    col->addStretch(1);

    // The old page may hold the button whose click brought us here: it goes once that click is done.
    QWidget* old = d->scroll->takeWidget();
    d->scroll->setWidget(page);
    if (old) {
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    // The saved position is put back on the new page; the scroll bar clamps it when the page is
    // shorter.
    d->scroll->verticalScrollBar()->setValue(scrollPos);
}

QWidget* SpaceMemoryList::tile(const SpaceItem& item) {
    // The list's type, not the item's, picks the card layout.
    const bool mistake = d->type == kMistake;
    auto* card = new kit::Card(nullptr, kit::Card::Kind::Outlined, kit::metrics::cardRadiusSmall);
    card->setObjectName(QStringLiteral("spaceItem:") + item.id);
    card->setContentsMargins(kCardPadding);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(library_style::kItemGap);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(library_style::kItemLineGap);
    if (mistake) {
        texts->addWidget(new StruckText(item.text));
        // The correction is shown even when empty.
        auto* fix = new kit::TextLabel(item.fix.value_or(QString()), kit::text(kit::metrics::bodyPx, 700));
        fix->setObjectName(QStringLiteral("fix"));
        texts->addWidget(fix);
        // The note line only appears when it has text; the same holds for the word example below.
        if (item.note && !item.note->isEmpty()) {
            auto* note = new kit::TextLabel(*item.note, kit::text(kNotePx, 400, kit::Role::Muted));
            note->setObjectName(QStringLiteral("note"));
            texts->addWidget(note);
        }
    } else {
        auto* head = new QHBoxLayout;
        head->setSpacing(library_style::kItemWordGap);
        auto* word = new kit::TextLabel(item.text, kit::text(kWordPx, 800));
        word->setObjectName(QStringLiteral("word"));
        head->addWidget(word, 0, Qt::AlignBaseline);
        // A count of 1 shows no badge; 3 shows "×3".
        if (item.times > 1) {
            auto* times = new kit::TextLabel(QStringLiteral("×") + QString::number(item.times),
                                             kit::text(kTimesPx, 700, kit::Role::AccentText));
            times->setObjectName(QStringLiteral("times"));
            head->addWidget(times, 0, Qt::AlignVCenter);
        }
        head->addStretch(1);
        texts->addLayout(head);
        auto* fix = new kit::TextLabel(item.fix.value_or(QString()), kit::text(kit::metrics::bodyPx));
        fix->setObjectName(QStringLiteral("fix"));
        texts->addWidget(fix);
        if (item.example && !item.example->isEmpty()) {
            kit::TextStyle style = kit::text(kNotePx, 400, kit::Role::Muted);
            style.font.setItalic(true);
            auto* example = new kit::TextLabel(*item.example, style);
            example->setObjectName(QStringLiteral("example"));
            texts->addWidget(example);
        }
    }
    const QString source = this->source(item);
    if (!source.isEmpty()) {
        auto* line = new kit::TextLabel(source, kit::text(kSourcePx, 400, kit::Role::Muted));
        line->setObjectName(QStringLiteral("source"));
        texts->addWidget(line);
    }
    // The stretch keeps the text lines at the top when the action column is taller.
    texts->addStretch(1);
    row->addLayout(texts, 1);

    auto* actions = new QVBoxLayout;
    actions->setSpacing(library_style::kItemActionsGap);
    // On a learned item the same button returns it to work (undo); otherwise it marks it learned
    // (check).
    auto* learn = new kit::IconButton(
        item.learned ? QStringLiteral("undo") : QStringLiteral("check"),
        item.learned ? QStringLiteral("Вернуть в работу")
                     : (mistake ? QStringLiteral("Больше не ошибаюсь") : QStringLiteral("Выучил")));
    learn->setObjectName(QStringLiteral("learn"));
    learn->setDiameter(kActionPx);
    learn->setInk(item.learned ? kit::Role::Muted : kit::Role::Success);
    auto* drop = new kit::IconButton(QStringLiteral("close"), mistake ? QStringLiteral("Это не ошибка (неверно распознано)")
                                                                      : QStringLiteral("Убрать из словаря"));
    drop->setObjectName(QStringLiteral("drop"));
    drop->setDiameter(kActionPx);
    drop->setInk(kit::Role::Muted);
    actions->addWidget(learn);
    actions->addWidget(drop);
    actions->addStretch(1);
    row->addLayout(actions);

    QPointer<SpaceMemoryList> self(this);
    // The id and state are copied so the handlers touch neither the item nor the card, which the
    // next render replaces.
    const QString id = item.id;
    const bool learned = item.learned;
    connect(learn, &QAbstractButton::clicked, this,
            [self, id, learned] { core::launch(self, changeThenLoad(self, Repo::setItemLearned(id, !learned)), {}); });
    connect(drop, &QAbstractButton::clicked, this,
            [self, id] { core::launch(self, changeThenLoad(self, Repo::deleteSpaceItem(id)), {}); });
    return card;
}

}  // namespace app
