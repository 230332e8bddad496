#include "app/ui/recording_tile.h"

#include "app/data/modes/modes.h"
#include "app/data/records/durations.h"
#include "app/data/repo/repo.h"
#include "app/data/storage/local_files.h"
#include "app/theme/theme.h"
#include "app/ui/folder_sheet.h"
#include "core/launch.h"
#include "kit/button.h"
#include "kit/card.h"
#include "kit/icon.h"
#include "kit/progress.h"
#include "kit/snack.h"
#include "kit/text.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPixmapCache>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace app {
namespace {

// The card and its parts.
constexpr int kCardPaddingH = 14;
constexpr int kCardPaddingV = 12;
constexpr int kGap = 12;
constexpr int kTextGap = 3;
// The mode box: the mode's colour at this opacity behind its icon.
constexpr int kModeBox = 46;
constexpr int kModeRadius = 14;
constexpr int kModeIcon = 24;
constexpr double kModeTint = 0.16;
constexpr int kTitlePx = 15;
constexpr int kTitleWeight = 700;
constexpr int kTitleLines = 2;
constexpr int kMetaWeight = 500;
// The status element on the right.
constexpr int kUploadRing = 26;
constexpr double kUploadStroke = 2.5;
constexpr int kSpinner = 20;
constexpr double kSpinnerStroke = 2;
constexpr int kRetryButton = 36;
constexpr int kHeart = 18;
constexpr QRgb kHeartColor = 0xFFFF4D6D;
constexpr int kLongPressMs = 500;

const QString kUploading = QStringLiteral("uploading");
const QString kQueued = QStringLiteral("queued");
const QString kProcessing = QStringLiteral("processing");
const QString kError = QStringLiteral("error");
const QString kSep = QStringLiteral(" · ");

}  // namespace

// The mode's icon on a box tinted with its colour; both come from the fixed table of modes.
class ModeBadge : public QWidget {
public:
    explicit ModeBadge(QWidget* parent = nullptr) : QWidget(parent) {
        setFixedSize(kModeBox, kModeBox);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setMode(const RecMode& m) {
        if (m.id == id_ && m.icon == icon_ && m.color == color_) return;
        id_ = m.id;
        icon_ = m.icon;
        color_ = m.color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Drawn once per mode, look and screen density for all badges, then only copied: a scrolling list hands
        // its tiles from one row to the next, and paints many badges a frame.
        const qreal dpr = devicePixelRatioF();
        const QString key = QStringLiteral("kv-mode-badge|%1|%2|%3|%4").arg(id_, icon_).arg(color_.rgba()).arg(dpr);
        QPixmap picture;
        if (!QPixmapCache::find(key, &picture)) {
            picture = QPixmap(size() * dpr);
            picture.setDevicePixelRatio(dpr);
            picture.fill(Qt::transparent);
            QPainter p(&picture);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            QColor tint = color_;
            tint.setAlphaF(kModeTint);
            QPainterPath box;
            box.addRoundedRect(QRectF(rect()), kModeRadius, kModeRadius);
            p.fillPath(box, tint);
            const QRectF glyph((width() - kModeIcon) / 2.0, (height() - kModeIcon) / 2.0, kModeIcon, kModeIcon);
            kit::paintIcon(p, glyph, icon_, color_);
            p.end();
            QPixmapCache::insert(key, picture);
        }
        QPainter(this).drawPixmap(0, 0, picture);
    }

private:
    QString id_;
    QString icon_;
    QColor color_;
};

// "shelf · date · status" on one line. When it does not fit, the shelf's name gives way first, so the date and
// where the recording stands stay readable; only a line too narrow even for that is cut at its end.
class MetaLine : public kit::TextLabel {
public:
    MetaLine() : kit::TextLabel({}, kit::text(kit::metrics::smallPx, kMetaWeight, kit::Role::Muted)) { setMaxLines(1); }
    void setParts(const QString& where, const QString& rest) {
        where_ = where;
        rest_ = rest;
        fit();
    }
    [[nodiscard]] QString fullText() const { return where_ + kSep + rest_; }

protected:
    void resizeEvent(QResizeEvent* e) override {
        kit::TextLabel::resizeEvent(e);
        fit();
    }

private:
    void fit() {
        const QString full = fullText();
        const QFontMetricsF fm(textStyle().font);
        const double room = contentsRect().width();
        if (fm.horizontalAdvance(full) <= room) return setText(full);
        const double forWhere = room - fm.horizontalAdvance(kSep + rest_);
        // At least a letter of the name, or the line is cut at its end after all.
        if (forWhere < fm.horizontalAdvance(where_.left(1) + QStringLiteral("…"))) return setText(full);
        setText(fm.elidedText(where_, Qt::ElideRight, forWhere) + kSep + rest_);
    }
    QString where_;
    QString rest_;
};

int uploadPercent(double progress) { return int(std::lround(progress * 100.0)); }

QString RecordingTile::metaText() const { return meta_->fullText(); }
kit::TextLabel* RecordingTile::metaLabel() const { return meta_; }

QString RecordingTile::uploadText(const std::optional<UploadState>& upload) {
    if (!upload) return QStringLiteral("загрузка…");
    if (upload->error) return QStringLiteral("не загрузилось");
    if (upload->progress == 0) return QStringLiteral("загрузка…");
    return QStringLiteral("загрузка %1%").arg(uploadPercent(upload->progress));
}

bool RecordingTile::stranded(const Recording& r) {
    if (r.status != kUploading || (r.audioPath && !r.audioPath->isEmpty())) return false;
    // A row without a file named is being sent from elsewhere, as far as this device can tell.
    if (!r.localAudio || r.localAudio->isEmpty()) return false;
    // Progress published and no failure: an upload is on its way.
    const std::optional<UploadState> upload = uploadStateOf(r.id);
    if (upload && !upload->error) return false;
    return !LocalFiles::exists(r.localAudio) && !Uploader::isRunning(r.id);
}

QString RecordingTile::statusText(const Recording& r, const std::optional<UploadState>& upload) {
    return statusFor(r, upload, stranded(r));
}

QString RecordingTile::statusFor(const Recording& r, const std::optional<UploadState>& upload, bool stranded) {
    if (stranded) return QStringLiteral("не загрузилось");
    if (r.status == kUploading) return uploadText(upload);
    if (r.status == kQueued) return QStringLiteral("В очереди");
    if (r.status == kProcessing) {
        if (r.stage == QLatin1String("diarizing")) return QStringLiteral("Определяю спикеров…");
        if (r.stage == QLatin1String("summarizing")) return QStringLiteral("Собираю итог…");
        return QStringLiteral("Расшифровка…");
    }
    if (r.status == kError) return QStringLiteral("Ошибка обработки");
    return fmtDuration(r.durationSec);
}

RecordingTile::RecordingTile(Recording recording, Callback onTap, Callback onLongPress, QMargins margin, QWidget* parent)
    : QWidget(parent),
      recording_(std::move(recording)),
      onTap_(std::move(onTap)),
      onLongPress_(std::move(onLongPress)),
      card_(new kit::Card(this, kit::Card::Kind::Outlined, kit::metrics::cardRadius)),
      mode_(new ModeBadge),
      title_(new kit::TextLabel({}, kit::text(kTitlePx, kTitleWeight))),
      meta_(new MetaLine),
      uploadRing_(new kit::ProgressRing(kUploadRing, kUploadStroke)),
      retry_(new kit::IconButton(QStringLiteral("refresh"), QStringLiteral("Повторить загрузку"))),
      delete_(new kit::IconButton(QStringLiteral("delete_outline"), QStringLiteral("Удалить запись"))),
      spinner_(new kit::ProgressRing(kSpinner, kSpinnerStroke)),
      heart_(new kit::Icon(QStringLiteral("favorite"), kHeart, QColor::fromRgba(kHeartColor))),
      hold_(new QTimer(this)) {
    setObjectName(QStringLiteral("recordingTile"));
    // Its height follows its width: a title of one or two lines.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(margin);
    outer->setSpacing(0);
    outer->addWidget(card_);
    card_->setClickable(true);
    card_->setContentsMargins(kCardPaddingH, kCardPaddingV, kCardPaddingH, kCardPaddingV);
    card_->installEventFilter(this);

    auto* row = new QHBoxLayout(card_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kGap);
    row->addWidget(mode_, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(kTextGap);
    // The texts sit in the middle of a taller card, but ask for no room of their own: an expanding spacer here
    // would make the whole tile take its share of a list's spare room.
    const auto centre = [] { return new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Preferred); };
    texts->addItem(centre());
    title_->setMaxLines(kTitleLines);
    texts->addWidget(title_);
    texts->addWidget(meta_);
    texts->addItem(centre());
    row->addLayout(texts, 1);
    retry_->setInk(kit::Role::Danger);
    retry_->setDiameter(kRetryButton);
    retry_->setObjectName(QStringLiteral("tileRetry"));
    delete_->setInk(kit::Role::Danger);
    delete_->setDiameter(kRetryButton);
    delete_->setObjectName(QStringLiteral("tileDelete"));
    // One slot for whichever element shows, so rings and hearts line up down the list.
    trailingSlot_ = new QWidget;
    trailingSlot_->setFixedWidth(kRetryButton);
    auto* stack = new QGridLayout(trailingSlot_);
    stack->setContentsMargins(0, 0, 0, 0);
    for (QWidget* w : {static_cast<QWidget*>(uploadRing_), static_cast<QWidget*>(retry_), static_cast<QWidget*>(delete_),
                       static_cast<QWidget*>(spinner_), static_cast<QWidget*>(heart_)}) {
        stack->addWidget(w, 0, 0, Qt::AlignCenter);
        w->hide();
    }
    row->addWidget(trailingSlot_, 0, Qt::AlignVCenter);
    for (QWidget* w : {static_cast<QWidget*>(title_), static_cast<QWidget*>(meta_), static_cast<QWidget*>(uploadRing_),
                       static_cast<QWidget*>(spinner_), static_cast<QWidget*>(heart_)})
        w->setAttribute(Qt::WA_TransparentForMouseEvents);

    connect(card_, &kit::Card::clicked, this, [this] {
        if (longFired_) return;
        if (onTap_) onTap_(recording_);
    });
    connect(retry_, &QAbstractButton::clicked, this, [this] {
        if (!recording_.localAudio) return;
        core::launch(Uploader::start(recording_.id, *recording_.localAudio));
    });
    connect(delete_, &QAbstractButton::clicked, this, [this] {
        // Soft, as every deletion: the live list lets the row go once the server has it.
        QPointer<RecordingTile> self(this);
        core::launch(Repo::delete_(recording_.id), [self](const QString& error) {
            if (self) kit::showSnack(self, QStringLiteral("Не получилось удалить: ") + error);
        });
    });
    hold_->setSingleShot(true);
    hold_->setInterval(kLongPressMs);
    connect(hold_, &QTimer::timeout, this, [this] {
        longFired_ = true;
        longPress();
    });
    // The shelf's name follows the loaded shelves.
    Repo::folders().subscribe(this, [this](const QList<Folder>&) { refreshMeta(); });
    refresh();
}

RecordingTile::~RecordingTile() = default;

void RecordingTile::setRecording(const Recording& recording) {
    recording_ = recording;
    refresh();
}

std::optional<UploadState> uploadStateOf(const QString& recordingId) {
    const auto& states = Uploader::state().value();
    const auto it = states.constFind(recordingId);
    if (it == states.cend()) return std::nullopt;
    return *it;
}

void RecordingTile::syncWatch() {
    const bool uploading = recording_.status == kUploading;
    if (uploading && !uploadWatch_) {
        uploadWatch_ = Uploader::state().subscribe(this, [this](const UploadStates&) {
            // Other recordings' progress leaves this tile alone.
            if (uploadStateOf(recording_.id) == upload_) return;
            refresh();
        });
    } else if (!uploading && uploadWatch_) {
        disconnect(uploadWatch_);
        uploadWatch_ = {};
    }
}

void RecordingTile::refresh() {
    syncWatch();
    upload_ = recording_.status == kUploading ? uploadStateOf(recording_.id) : std::nullopt;
    stranded_ = stranded(recording_);
    mode_->setMode(modeById(recording_.mode));
    title_->setText(recording_.title);
    refreshMeta();

    const Trailing t = trailingOf(recording_, upload_, stranded_);
    if (t == Trailing::UploadRing)
        uploadRing_->setValue(upload_ && upload_->progress != 0 ? std::optional<double>(upload_->progress) : std::nullopt);
    retry_->setEnabled(recording_.localAudio.has_value());
    showTrailing(t);
}

RecordingTile::Trailing RecordingTile::trailingFor(const Recording& r, const std::optional<UploadState>& upload) {
    return trailingOf(r, upload, stranded(r));
}

bool RecordingTile::hasTrailing(const Recording& r) { return r.status == kUploading || r.inProgress() || r.favorite; }

RecordingTile::Trailing RecordingTile::trailingOf(const Recording& r, const std::optional<UploadState>& upload,
                                                  bool stranded) {
    if (stranded) return Trailing::Delete;
    if (r.status == kUploading) return upload && upload->error ? Trailing::Retry : Trailing::UploadRing;
    if (r.inProgress()) return Trailing::Spinner;
    if (r.favorite) return Trailing::Heart;
    return Trailing::None;
}

void RecordingTile::refreshMeta() {
    const auto shelf = folderById(recording_.folderId);
    const QString where = shelf ? shelf->name : modeById(recording_.mode).title;
    const QString when = QLocale(QLocale::Russian).toString(recording_.recordedAt, QStringLiteral("d MMM, HH:mm"));
    meta_->setParts(where, when + kSep + statusFor(recording_, upload_, stranded_));
}

void RecordingTile::showTrailing(Trailing t) {
    trailing_ = t;
    uploadRing_->setVisible(t == Trailing::UploadRing);
    retry_->setVisible(t == Trailing::Retry);
    delete_->setVisible(t == Trailing::Delete);
    spinner_->setVisible(t == Trailing::Spinner);
    heart_->setVisible(t == Trailing::Heart);
    trailingSlot_->setVisible(t != Trailing::None);
}

void RecordingTile::longPress() {
    if (onLongPress_) onLongPress_(recording_);
}

bool RecordingTile::eventFilter(QObject* watched, QEvent* e) {
    if (watched == card_) {
        if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            longFired_ = false;
            hold_->start();
        } else if (e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::Leave) {
            hold_->stop();
        }
    }
    return QWidget::eventFilter(watched, e);
}

void RecordingTile::contextMenuEvent(QContextMenuEvent* e) {
    e->accept();
    longPress();
}

TileHeights::TileHeights(QMargins margin) : margin_(margin) {}

void TileHeights::measure(int width) {
    width_ = width;
    // Fresh tiles each time: a tile's layout learns of a new text only once the event loop has run.
    for (const bool trailing : {false, true}) {
        Recording r;
        r.status = QStringLiteral("ready");
        r.favorite = trailing;
        r.title = QStringLiteral("x");
        Kind& k = kinds_[trailing ? 1 : 0];
        RecordingTile one(r, nullptr, nullptr, margin_);
        k.one = one.heightForWidth(width);
        // The title has the card's width less its padding, the mode box and the status slot.
        k.titleWidth = width - margin_.left() - margin_.right() - 2 * kCardPaddingH - kModeBox - kGap -
                       (trailing ? kGap + kRetryButton : 0);
        metrics_.emplace(one.titleLabel()->textStyle().font);
        advances_.clear();
        r.title = QStringLiteral("x\nx");
        k.two = RecordingTile(r, nullptr, nullptr, margin_).heightForWidth(width);
    }
}

int TileHeights::height(const Recording& r, int width) {
    if (width != width_) measure(width);
    const Kind& k = kinds_[RecordingTile::hasTrailing(r) ? 1 : 0];
    if (r.title.isEmpty()) return k.one;
    if (r.title.contains(QLatin1Char('\n'))) return k.two;
    // The sum of the letters' own widths tells most titles apart; only a title near the edge, where pairs of
    // letters drawn closer or a joined script could tip it, is shaped as the label would shape it.
    double sum = 0;
    bool plain = true;
    for (const QChar c : r.title) {
        const bool alone = !c.isSurrogate() && !c.isMark() &&
                           (c.script() == QChar::Script_Latin || c.script() == QChar::Script_Cyrillic ||
                            c.script() == QChar::Script_Common);
        if (!alone) {
            plain = false;
            break;
        }
        auto it = advances_.constFind(c.unicode());
        if (it == advances_.cend()) it = advances_.insert(c.unicode(), metrics_->horizontalAdvance(c));
        sum += *it;
    }
    const double edge = 4 + 0.02 * k.titleWidth;
    if (plain && sum < k.titleWidth - edge) return k.one;
    if (plain && sum > k.titleWidth + edge) return k.two;
    // A title that fills its line to the last pixel already wraps in the label.
    return metrics_->horizontalAdvance(r.title) <= k.titleWidth - 1 ? k.one : k.two;
}

}  // namespace app
