/*
 * Shows one board photo as a card: the picture on top, and below it a camera icon, the caption
 * and, when the photo has a time, a mark that calls the seek callback with that time in
 * milliseconds. The card first asks PhotoAddresses for the photo's address. That shared cache
 * keeps one entry per key, lets later askers wait on a request in flight, reuses answers while
 * fresh, and empties itself when the account signs out. With an address, the card uses a cached
 * decode or loads the image, and FigureImage shows each stage. A click asks for the address again
 * before the viewer opens.
 */
#include "app/result/figure_card.h"

#include "app/data/repo/repo.h"
#include "app/result/image_loader.h"
#include "app/result/photo_viewer.h"
#include "app/result/ready_style.h"
#include "app/result/result_log.h"
#include "app/routes/routes.h"
#include "core/clock.h"
#include "core/launch.h"
#include "kit/icon.h"
#include "kit/progress.h"
#include "kit/text.h"

#include <QHBoxLayout>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <memory>

namespace app {

using namespace ready_style::figure_card;

namespace {

// ---- the address requests ----

struct AddressEntry {
    // When the request was launched; usable() measures the age from here, so a reused answer ages
    // from its asking, not from its answer.
    QDateTime requestedAt;
    bool answered = false;
    // Empty both while waiting and after a failed answer; answered tells the two apart.
    std::optional<QString> url;
    // A waiter whose object has been destroyed by the time the answer comes is skipped.
    QList<QPair<QPointer<QObject>, PhotoAddresses::Done>> waiters;
};

// Entries are shared pointers, so an ask in flight keeps its entry even after clear() or
// replacement.
QHash<QString, std::shared_ptr<AddressEntry>>& entries() {
    static QHash<QString, std::shared_ptr<AddressEntry>> map;
    return map;
}

// An answered entry is handed out while it is young enough for what it answered.
bool usable(const AddressEntry& e) {
    // An entry still waiting is always usable, so a second request joins the first instead of
    // asking again.
    if (!e.answered) return true;
    const qint64 age = e.requestedAt.msecsTo(core::now());
    const auto keep = e.url ? std::chrono::milliseconds(PhotoAddresses::kFreshFor)
                            : std::chrono::milliseconds(PhotoAddresses::kFailureKept);
    // A URL is kept for kFreshFor and a failure for kFailureKept, both counted from requestedAt; a
    // negative age, as when the clock goes back, counts as stale.
    return age >= 0 && age < keep.count();
}

QCoro::Task<> ask(QString key, std::shared_ptr<AddressEntry> entry) {
    const std::optional<QString> url = co_await Repo::photoUrl(key);
    entry->answered = true;
    entry->url = url;
    // Answered even when the map was cleared meanwhile: the cards that asked are still waiting.
    const auto waiters = std::exchange(entry->waiters, {});
    for (const auto& [context, done] : waiters)
        if (context) done(url);
}

void watchSignOut() {
    // The static initialiser makes the sign-out connection once, on the first request, however
    // often this runs.
    static const bool hooked = [] {
        QObject::connect(&Repo::account(), &AccountEvents::signedOut, &Repo::account(), [] { PhotoAddresses::clear(); });
        return true;
    }();
    Q_UNUSED(hooked);
}

}  // namespace

void PhotoAddresses::request(const QString& key, QObject* context, Done done) {
    watchSignOut();
    auto& map = entries();
    auto it = map.find(key);
    // A missing key, or an answered entry past its keeping time, gets a fresh entry that replaces
    // it; the caller becomes its first waiter.
    if (it == map.end() || !usable(**it)) {
        auto entry = std::make_shared<AddressEntry>();
        entry->requestedAt = core::now();
        entry->waiters.append({QPointer<QObject>(context), std::move(done)});
        map.insert(key, entry);
        core::launch(ask(key, entry));
        return;
    }
    const auto& entry = *it;
    // A usable answer calls done synchronously, before request returns, so callers must be ready
    // for the callback at once.
    if (entry->answered) {
        done(entry->url);
        return;
    }
    entry->waiters.append({QPointer<QObject>(context), std::move(done)});
}

// True only while an ask for the key is in flight; an unknown key gives false.
bool PhotoAddresses::pending(const QString& key) {
    const auto entry = entries().value(key);
    return entry && !entry->answered;
}

// Asks in flight still answer their waiters through their own entry, but their answer is no longer
// cached.
void PhotoAddresses::clear() { entries().clear(); }

// ---- TimeMark ----

TimeMark::TimeMark(qint64 seconds, SeekFn onSeek, QWidget* parent)
    : QAbstractButton(parent), seconds_(seconds), onSeek_(std::move(onSeek)) {
    setText(fmtDuration(seconds));
    setAccessibleName(text());
    setFont(kit::baseFont(kMarkPx, 700));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Without onSeek the mark only displays: no hand cursor, no focus, and a click does nothing.
    if (onSeek_) setCursor(Qt::PointingHandCursor);
    setFocusPolicy(onSeek_ ? Qt::TabFocus : Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // A mark at 75 s seeks to 75000.
        if (onSeek_) onSeek_(seconds_ * 1000);
    });
    kit::styleRevision().subscribe(this, [this](int) { update(); });
}

TimeMark* TimeMark::make(std::optional<qint64> seconds, const SeekFn& onSeek, QWidget* parent) {
    // No time gives no mark: callers get nullptr and must check it.
    return seconds ? new TimeMark(*seconds, onSeek, parent) : nullptr;
}

QSize TimeMark::sizeHint() const {
    const QFontMetrics fm(font());
    // Every mark below an hour is as wide as the widest, so the rows they end line up.
    int digit = 0;
    for (char c = '0'; c <= '9'; ++c) digit = qMax(digit, fm.horizontalAdvance(QLatin1Char(c)));
    // Four widest digits plus a colon is the widest mm:ss text; an hour or more, as in 1:02:03, is
    // wider and takes its own width.
    const int minutes = 4 * digit + fm.horizontalAdvance(QLatin1Char(':'));
    return {qMax(fm.horizontalAdvance(text()), minutes) + 2 * kMarkPaddingH, kMarkHeight};
}

void TimeMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = kit::color(kit::Role::Tint);
    // Full tint only while hovered and seekable; otherwise 60% of the role's alpha.
    if (!(hover_ && onSeek_)) fill.setAlphaF(fill.alphaF() * 0.6);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kMarkRadius, kMarkRadius);
    p.setPen(kit::color(kit::Role::AccentText));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
}

void TimeMark::enterEvent(QEnterEvent*) {
    hover_ = true;
    update();
}

void TimeMark::leaveEvent(QEvent*) {
    hover_ = false;
    update();
}

// ---- FigureImage ----

FigureImage::FigureImage(QWidget* parent) : QWidget(parent), ring_(new kit::ProgressRing(kRingPx, kRingStroke, this)) {
    QSizePolicy sp(QSizePolicy::Expanding, QSizePolicy::Fixed);
    sp.setHeightForWidth(true);
    setSizePolicy(sp);
    ring_->setInk(kit::Role::Muted);
    kit::styleRevision().subscribe(this, [this](int) { update(); });
}

void FigureImage::setState(State s) {
    if (s == state_) return;
    state_ = s;
    ring_->setVisible(s == State::Asking || s == State::Loading);
    // The hand cursor appears only for Shown and Broken, yet mouseReleaseEvent emits clicked in
    // every state; the card's openViewer decides whether anything opens.
    setCursor(s == State::Shown || s == State::Broken ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // The height depends on the state, so the layout must ask again.
    updateGeometry();
    update();
}

void FigureImage::setImage(const QImage& img) {
    image_ = img;
    setState(State::Shown);
    update();
}

// Waiting and unavailable states take a 4:3 box (320 wide gives 240 high); Shown and Broken use
// fixed heights whatever the width.
int FigureImage::heightForWidth(int w) const {
    switch (state_) {
    case State::Shown:
        return kShownHeight;
    case State::Broken:
        return kBrokenHeight;
    default:
        return w * 3 / 4;
    }
}

QSize FigureImage::sizeHint() const { return {kImageHintWidth, heightForWidth(kImageHintWidth)}; }

void FigureImage::resizeEvent(QResizeEvent*) {
    ring_->move((width() - ring_->width()) / 2, (height() - ring_->height()) / 2);
}

void FigureImage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Rounded like the card above, square where the caption row follows.
    const double r = kCardRadius - 1;
    QPainterPath clip;
    // The rounded rect reaches r below the widget; intersected with the widget, only the top
    // corners stay rounded.
    clip.addRoundedRect(QRectF(0, 0, width(), height() + r), r, r);
    QPainterPath area;
    area.addRect(rect());
    p.setClipPath(clip.intersected(area));
    if (state_ == State::Shown && !image_.isNull()) {
        // Cover: the picture fills the area, cut evenly on the sides that do not fit.
        const QSizeF target = QSizeF(image_.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRectF dst((width() - target.width()) / 2, (height() - target.height()) / 2, target.width(), target.height());
        p.drawImage(dst, image_);
        return;
    }
    // Asking and Loading show only the ring over this background.
    p.fillRect(rect(), kit::color(kit::Role::Bg));
    if (state_ == State::Unavailable || state_ == State::Broken) {
        const QString name = state_ == State::Unavailable ? QStringLiteral("image_not_supported")
                                                          : QStringLiteral("broken_image");
        const QRectF icon((width() - kStateIconPx) / 2.0, (height() - kStateIconPx) / 2.0, kStateIconPx, kStateIconPx);
        kit::paintIcon(p, icon, name, kit::color(kit::Role::Muted));
    }
}

void FigureImage::mouseReleaseEvent(QMouseEvent* e) {
    // Emitted only when the release falls inside, so a press dragged out cancels.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}

// ---- FigureCard ----

FigureCard::FigureCard(Figure figure, SeekFn onSeek, QWidget* parent)
    : kit::Card(parent, kit::Card::Kind::Outlined, kCardRadius),
      figure_(std::move(figure)),
      key_(figure_.key.value_or(QString())),
      image_(new FigureImage(this)) {
    setObjectName(QStringLiteral("figureCard"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(kCardInset, kCardInset, kCardInset, kCardInset);
    col->setSpacing(0);
    col->addWidget(image_);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(kCaptionRowMargins);
    row->setSpacing(kit::metrics::spacing);
    auto* camera = new kit::Icon(QStringLiteral("photo_camera"), kCameraPx, kit::Role::Teal, this);
    // As tall as the caption's first line, so the icon stands in its middle.
    camera->setFixedSize(kCameraPx, qCeil(kCaptionPx * kCaptionLineHeight));
    row->addWidget(camera, 0, Qt::AlignTop);
    const QString caption = figure_.caption.isEmpty() ? QStringLiteral("Фото доски") : figure_.caption;
    auto* label = new kit::TextLabel(caption, kit::text(kCaptionPx, 400, kit::Role::Text, kCaptionLineHeight), this);
    label->setObjectName(QStringLiteral("figureCaption"));
    row->addWidget(label, 1);
    if (auto* mark = TimeMark::make(figure_.tSec, onSeek, this)) row->addWidget(mark, 0, Qt::AlignTop);
    col->addLayout(row);

    connect(image_, &FigureImage::clicked, this, [this] { openViewer(); });
    // Without a key nothing is asked and the card stays unavailable.
    if (key_.isEmpty()) {
        image_->setState(FigureImage::State::Unavailable);
        return;
    }
    // This may call onAddress before the constructor returns, when the key's address is already
    // cached.
    PhotoAddresses::request(key_, this, [this](const std::optional<QString>& url) { onAddress(url); });
}

void FigureCard::onAddress(const std::optional<QString>& url) {
    // Stored even when empty, so openViewer then refuses.
    url_ = url;
    if (!url) {
        image_->setState(FigureImage::State::Unavailable);
        return;
    }
    // A decode already cached at this fit skips the Loading state.
    if (auto hit = ImageLoader::cached(key_, cardFit())) {
        image_->setImage(*hit);
        return;
    }
    image_->setState(FigureImage::State::Loading);
    // A failed load shows the broken-image icon, which can still be clicked.
    core::launch(this, loadImage(this, *url), [this](const QString& error) {
        qCWarning(lcReady) << "a board photo did not load:" << error;
        image_->setState(FigureImage::State::Broken);
    });
}

QCoro::Task<> FigureCard::loadImage(QPointer<FigureCard> self, QString url) {
    if (!self) co_return;
    const QImage img = co_await ImageLoader::load(self->key_, QUrl(url), self->cardFit());
    // The card may have been destroyed during the load.
    if (!self) co_return;
    self->image_->setImage(img);
}

ImageLoader::Fit FigureCard::cardFit() const {
    // The picture covers the card's width at the shown height, in device pixels; a card not laid out yet counts
    // as wide as the widest layout shows it.
    const double dpr = devicePixelRatioF();
    // A card not laid out yet counts as kCardDecodeWidth wide. With an image area 500 wide at
    // ratio 2, and kCardDecodeWidth at most 500, the box is 1000 wide and twice kShownHeight high.
    const int width = std::max(image_->width(), kCardDecodeWidth);
    return {.box = QSize(qCeil(width * dpr), qCeil(FigureImage::kShownHeight * dpr)), .cover = true};
}

bool FigureCard::openViewer() {
    // Without an address, whether the key is missing or the answer failed, a click opens nothing.
    if (!url_) return false;
    // The address may have aged since the picture came: the viewer gets a fresh one when it is due.
    PhotoAddresses::request(key_, this, [this](const std::optional<QString>& url) {
        if (!url) return;
        routes::showOverWindow(this, new PhotoViewer(key_, *url, figure_.caption));
    });
    return true;
}

}  // namespace app
