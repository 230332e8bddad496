#include "app/result/ready_view.h"

#include "app/data/repo/repo.h"
#include "app/data/storage/local_files.h"
#include "app/result/ask_button.h"
#include "app/result/ready_header.h"
#include "app/result/ready_rules.h"
#include "app/result/ready_speakers.h"
#include "app/result/ready_style.h"
#include "app/result/result_actions.h"
#include "app/result/result_log.h"
#include "app/result/result_tabs.h"
#include "app/routes/routes.h"
#include "app/ui/desk.h"
#include "app/ui/folder_sheet.h"
#include "app/ui/orvi_orb.h"
#include "app/ui/player_bar.h"
#include "core/error.h"
#include "core/launch.h"
#include "kit/button.h"
#include "kit/list_row.h"
#include "kit/snack.h"
#include "kit/sticky_tabs.h"
#include "kit/text.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

using namespace ready_style;

namespace {

const QString kOpening = QStringLiteral("Открываю…");

// The orb over a centred muted text, and under it whatever the pane needs (the retry).
struct WaitPane {
    QWidget* widget;
    kit::TextLabel* text;
    QVBoxLayout* box;
};
WaitPane waitPane() {
    auto* w = new QWidget;
    auto* box = new QVBoxLayout(w);
    box->setSpacing(kWaitGap);
    box->addStretch();
    box->addWidget(new OrviOrb(kWaitOrb, {.glow = true}), 0, Qt::AlignHCenter);
    auto* text = new kit::TextLabel({}, kit::text(kWaitTextPx, QFont::Normal, kit::Role::Muted));
    text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    text->setMaximumWidth(kWaitTextWidth);
    box->addWidget(text, 0, Qt::AlignHCenter);
    box->addStretch();
    return {w, text, box};
}

}  // namespace

struct ReadyView::Impl {
    ReadyView* q;
    Recording recording;
    QList<Segment> segments;
    bool transcriptComplete = false;
    // A load is running whose transcript has not ended yet.
    bool transcriptPending = false;
    std::optional<Summary> summary;
    // What waits for the whole transcript, by name, in the order asked.
    QList<std::pair<QString, std::function<void()>>> afterTranscript;
    bool loading = true;
    QString busyText;
    quint64 loadSeq = 0;

    QVBoxLayout* column = nullptr;
    QStackedWidget* body = nullptr;
    WaitPane wait{};
    WaitPane failure{};
    kit::StickyTabsScroll* tabs = nullptr;
    ReadyHeader* header = nullptr;
    QPointer<TranscriptTab> transcript;
    PlayerController* player = nullptr;
    QPointer<AudioPlayerBar> bar;
    SeekFn seek;
    AskButton* ask = nullptr;
    QPointer<kit::IconButton> heart;
    QPointer<kit::MenuButton> menu;
    // The desktop panel follows this view while it is on screen.
    DeskShown* shown = nullptr;

    void showWaiting() {
        wait.text->setText(busyText.isEmpty() ? kOpening : busyText);
        body->setCurrentWidget(wait.widget);
        placeAsk();
    }

    void showFailure(const QString& error) {
        failure.text->setText(QStringLiteral("Не получилось открыть запись: ") + error);
        body->setCurrentWidget(failure.widget);
        placeAsk();
    }

    // The player bar and the seek given to the tabs exist only while the audio file is on this device. The bar
    // takes the player; the view never releases it itself.
    void syncPlayer() {
        const bool here = LocalFiles::exists(recording.localAudio);
        if (here && !bar) {
            player = new PlayerController(q);
            bar = new AudioPlayerBar(*recording.localAudio, player, q);
            bar->setObjectName(QStringLiteral("playerBar"));
            column->addWidget(bar);
            QPointer<PlayerController> controller(player);
            seek = [controller](qint64 ms) {
                if (controller) controller->seek(ms);
            };
        } else if (!here && bar) {
            // Removed by the retention clean-up while shown: the bar goes; a late time tap finds no player.
            delete bar;
        }
        // The header's length is the bar's too.
        if (bar) bar->setKnownLength(recording.durationSec.value_or(0) * 1000);
        if (!bar) seek = {};
    }

    void buildContent() {
        const int keepTab = tabs ? tabs->current() : 0;
        if (tabs) {
            body->removeWidget(tabs);
            tabs->deleteLater();
        }
        tabs = new kit::StickyTabsScroll;
        tabs->setObjectName(QStringLiteral("tabs"));
        header = new ReadyHeader(recording, hooks());
        tabs->setHeader(header);
        transcript = nullptr;
        // Each tab is made when it is first opened, from what the view holds then: the open pays for one tab.
        tabs->addTab(QStringLiteral("Итог"), [this] {
            return new SummaryTab(summary, recording.title, seek, nullptr, SummaryTab::Build::Staged);
        });
        tabs->addTab(QStringLiteral("Текст"), [this] {
            const auto pages = transcriptComplete ? TranscriptTab::Pages::All : TranscriptTab::Pages::MoreToCome;
            transcript = new TranscriptTab(recording, segments, seek, nullptr, pages);
            return transcript;
        });
        tabs->addTab(QStringLiteral("Задачи"), [this] { return new TasksTab(recording.id); });
        tabs->setCurrent(keepTab);
        body->addWidget(tabs);
        body->setCurrentWidget(tabs);
        placeAsk();
    }

    ReadyHeader::Hooks hooks() {
        QPointer<ReadyView> self(q);
        ReadyHeader::Hooks h;
        h.prepare = [self] {
            if (self) routes::openPrepare(self, self->d->recording.id);
        };
        h.speakers = [self] {
            if (!self) return;
            self->afterTranscript(QStringLiteral("speakers"), [self] {
                if (self) core::launch(self, editSpeakers(self.data(), self->d->recording, self->d->segments), {});
            });
        };
        h.moveToShelf = [self] {
            if (self) core::launch(self, showMoveSheet(self.data(), self->d->recording), {});
        };
        h.pdf = [self] {
            if (self) self->pdf();
        };
        h.share = [self] {
            if (self) core::launch(self, result_actions::shareText(self.data(), self->summaryText(), self->d->recording.title), {});
        };
        h.addPhotos = [self] {
            if (self) self->addPhotos();
        };
        h.acceptSuggestion = [self](const Folder& f) {
            if (self) core::launch(self, acceptSuggestion(self, self->d->recording.id, f), {});
        };
        h.declineSuggestion = [self] {
            // Its failure is not reported: the banner stays until the row says otherwise.
            if (self) core::launch(declineSuggestion(self->d->recording.id));
        };
        return h;
    }

    // The ask button: phone layout only (the desktop has the assistant panel beside the view), once loaded; at
    // the bottom right, above the player bar.
    void placeAsk() {
        const bool shown = !loading && body->currentWidget() == tabs && tabs && !Desk::isWide(q);
        ask->setVisible(shown);
        if (!shown) return;
        const QSize s = ask->sizeHint();
        const int bottom = q->height() - (bar ? std::max(bar->height(), bar->sizeHint().height()) : 0);
        ask->setGeometry(q->width() - kAskMargin - s.width(), bottom - kAskMargin - s.height(), s.width(), s.height());
        ask->raise();
    }

    void syncHeart() {
        if (!heart) return;
        heart->setIconName(recording.favorite ? QStringLiteral("favorite") : QStringLiteral("favorite_border"));
    }

    // A page of this load's transcript: kept, and handed to the tab when it is made (else the tab takes all
    // that has come when it is first opened).
    void addPage(QList<Segment> page) {
        if (transcript) transcript->append(page);
        segments.append(std::move(page));
    }

    void fail(std::exception_ptr failed) {
        ++loadSeq;  // what is still on its way belongs to no load now
        transcriptPending = false;
        loading = false;
        busyText.clear();
        afterTranscript.clear();
        const QString error = core::errorText(failed);
        qCWarning(lcReady) << "the result could not be loaded:" << error;
        showFailure(error);
    }

    // The tabs show as soon as the summary is in (the header comes from the row, which the view has from the
    // start), and the transcript is asked for then and follows page by page. Asked together, the server would
    // answer a page of a thousand segments beside the summary and the summary would come later, holding the
    // first frame. A failure of either is the load's.
    static QCoro::Task<> load(QPointer<ReadyView> self) {
        if (!self) co_return;
        Impl* d = self->d;
        const quint64 seq = ++d->loadSeq;
        const QString id = d->recording.id;
        d->segments.clear();
        d->transcriptComplete = false;
        d->transcriptPending = true;
        // The tabs are made again from this load; the old transcript tab takes none of its pages.
        d->transcript = nullptr;
        const auto current = [self, seq] { return self && self->d->loadSeq == seq; };
        QCoro::Task<std::optional<Summary>> summaryTask = Repo::summary(id);
        std::optional<Summary> summary;
        try {
            summary = co_await std::move(summaryTask);
        } catch (...) {
            if (current()) self->d->fail(std::current_exception());
            co_return;
        }
        if (!current()) co_return;
        d = self->d;
        d->summary = std::move(summary);
        d->loading = false;
        d->busyText.clear();
        d->buildContent();
        emit self->loaded();

        QCoro::Task<> pagesTask = Repo::segmentPages(id, [self, seq](QList<Segment> page) {
            if (self && self->d->loadSeq == seq) self->d->addPage(std::move(page));
        });
        try {
            co_await std::move(pagesTask);
        } catch (...) {
            if (current()) self->d->fail(std::current_exception());
            co_return;
        }
        if (!current()) co_return;
        d = self->d;
        d->transcriptComplete = true;
        d->transcriptPending = false;
        if (d->transcript) d->transcript->finish();
        emit self->transcriptLoaded();
        if (!current()) co_return;
        const auto waiting = std::exchange(self->d->afterTranscript, {});
        for (const auto& [name, then] : waiting) then();
    }

    static QCoro::Task<> acceptSuggestion(QPointer<ReadyView> self, QString id, Folder folder) {
        try {
            co_await Repo::moveToFolder(id, folder.id);
        } catch (...) {
            const QString error = core::errorText(std::current_exception());
            if (self) kit::showSnack(self, QStringLiteral("Не получилось: ") + error);
            co_return;
        }
        if (self) kit::showSnack(self, QStringLiteral("Положила в «") + folder.name + QStringLiteral("»"));
    }

    static QCoro::Task<> declineSuggestion(QString id) {
        QJsonObject values;
        values.insert(QStringLiteral("suggested_folder_id"), QJsonValue::Null);
        co_await Repo::sb().from(QStringLiteral("recordings")).eq(QStringLiteral("id"), id).update(values);
    }
};

ReadyView::ReadyView(Recording recording, QWidget* parent) : QWidget(parent), d(new Impl{this, std::move(recording)}) {
    d->column = new QVBoxLayout(this);
    d->column->setContentsMargins(0, 0, 0, 0);
    d->column->setSpacing(0);
    d->body = new QStackedWidget;
    d->column->addWidget(d->body, 1);

    d->wait = waitPane();
    d->wait.widget->setObjectName(QStringLiteral("waiting"));
    d->body->addWidget(d->wait.widget);
    d->failure = waitPane();
    d->failure.widget->setObjectName(QStringLiteral("failure"));
    auto* retry = new kit::Button(QStringLiteral("Попробовать снова"), kit::Button::Kind::Outlined);
    retry->setObjectName(QStringLiteral("retry"));
    d->failure.box->insertWidget(d->failure.box->count() - 1, retry, 0, Qt::AlignHCenter);
    connect(retry, &QAbstractButton::clicked, this, [this] { core::launch(this, reload(), {}); });
    d->body->addWidget(d->failure.widget);

    d->ask = new AskButton(askLabel(d->recording.mode), this);
    d->ask->setObjectName(QStringLiteral("askButton"));
    d->ask->hide();
    connect(d->ask, &QAbstractButton::clicked, this, [this] {
        routes::openChat(this, routes::ChatScope{.recordingId = d->recording.id, .folderId = std::nullopt});
    });

    auto* heart = new kit::IconButton(QStringLiteral("favorite_border"), QStringLiteral("Избранное"));
    heart->setObjectName(QStringLiteral("heart"));
    heart->setInk(QColor::fromRgba(kHeart));
    d->heart = heart;
    // The new value arrives through the row's stream; a failure is not reported and the heart keeps the row's.
    connect(heart, &QAbstractButton::clicked, this, [this] { core::launch(Repo::setFavorite(d->recording.id, !d->recording.favorite)); });
    d->syncHeart();
    d->menu = resultMenu(this);

    d->syncPlayer();
    d->showWaiting();
    d->shown = new DeskShown(this, d->recording);
    core::launch(this, Impl::load(this), {});
}

ReadyView::~ReadyView() {
    // The heart and the menu live in the screen's app bar, but they are the view's.
    delete d->heart;
    delete d->menu;
    delete d;
}

const Recording& ReadyView::recording() const { return d->recording; }

void ReadyView::setRecording(const Recording& recording) {
    d->recording = recording;
    d->shown->setRecording(recording);
    d->syncHeart();
    d->ask->setText(askLabel(recording.mode));
    if (d->header) d->header->setRecording(recording);
    if (d->transcript) d->transcript->setRecording(recording);
    d->syncPlayer();
    d->placeAsk();
}

QList<QWidget*> ReadyView::appBarActions() const {
    QList<QWidget*> out;
    if (d->heart) out.append(d->heart);
    if (d->menu) out.append(d->menu);
    return out;
}

kit::MenuButton* ReadyView::menu() const { return d->menu; }
const QList<Segment>& ReadyView::segments() const { return d->segments; }
bool ReadyView::transcriptComplete() const { return d->transcriptComplete; }

void ReadyView::afterTranscript(const QString& name, std::function<void()> then) {
    if (d->transcriptComplete) {
        then();
        return;
    }
    // A failed load has nothing coming: its failure is on screen, and a retry starts afresh.
    if (!d->transcriptPending) return;
    for (auto& waiting : d->afterTranscript)
        if (waiting.first == name) {
            waiting.second = std::move(then);
            return;
        }
    d->afterTranscript.append({name, std::move(then)});
}
const std::optional<Summary>& ReadyView::summary() const { return d->summary; }

QCoro::Task<> ReadyView::reload() {
    d->loading = true;
    d->showWaiting();
    return Impl::load(this);
}

bool ReadyView::loading() const { return d->loading; }

void ReadyView::setBusy(const QString& text) {
    d->loading = true;
    d->busyText = text;
    d->showWaiting();
}

kit::StickyTabsScroll* ReadyView::tabs() const { return d->loading ? nullptr : d->body->currentWidget() == d->tabs ? d->tabs : nullptr; }

ReadyHeader* ReadyView::header() const { return d->header; }

bool ReadyView::seeks() const { return bool(d->seek); }

void ReadyView::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    d->placeAsk();
}

void ReadyView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    d->placeAsk();
}

}  // namespace app
