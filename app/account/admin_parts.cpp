/*
 * Draws the admin panel's small widgets by hand: a figure that shrinks its font to fit its width,
 * a tile with label, figure and caption, a bar chart of daily counts with a tooltip per day, an
 * inert chip and a user card. The widgets it paints itself read their colours from kit roles at
 * paint time and subscribe to the kit's style revision, so a style change only needs a repaint.
 * BarsChart works out its bars from the series on every paint through barRects. Bars wraps the
 * chart on a card whose caption reads the chart's maximum, so the chart is built before the
 * caption.
 */
#include "app/account/admin_parts.h"

#include "app/account/admin_style.h"
#include "kit/text.h"

#include <QBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace app::admin {

namespace s = admin_style;

namespace {

// The revision number is ignored; each change only schedules a repaint, which picks up the new
// colours because they are looked up while painting.
void repaintOnStyle(QWidget* w) {
    kit::styleRevision().subscribe(w, [w](int) { w->update(); });
}

// The object name is set only when one is given, so unnamed labels keep Qt's default empty name.
kit::TextLabel* oneLine(const QString& text, const kit::TextStyle& style, const QString& name = {}) {
    auto* label = new kit::TextLabel(text, style);
    label->setMaxLines(1);
    if (!name.isEmpty()) label->setObjectName(name);
    return label;
}

}  // namespace

// ---- FitValue ----

FitValue::FitValue(const QString& text, kit::Role ink, QWidget* parent) : QWidget(parent), text_(text), ink_(ink) {
    setObjectName(QStringLiteral("kpiValue"));
    // The width policy is Ignored: the tile decides the width and the text is shrunk to fit it in
    // fittedPx, instead of the text widening the tile.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    repaintOnStyle(this);
}

// Steps down from kValuePx by kValueStepPx while the text is wider than the widget and the size is
// still above kValueMinPx. From 24 px in 0.5 px steps to the 9 px floor that is at most 30 steps,
// and it stops at 9 even if the text is still too wide.
double FitValue::fittedPx() const {
    double px = s::kValuePx;
    while (px > s::kValueMinPx && QFontMetricsF(kit::displayFont(px)).horizontalAdvance(text_) > width())
        px -= s::kValueStepPx;
    return px;
}

QSize FitValue::sizeHint() const {
    // The width is the text at full size, rounded up. The height comes from minimumSizeHint, so
    // the hint and the minimum share one line height.
    return {qCeil(QFontMetricsF(kit::displayFont(s::kValuePx)).horizontalAdvance(text_)), minimumSizeHint().height()};
}

// The minimum width is zero so the tiles of a row can all shrink. The height is always the line
// height at full size, so a shrunk value keeps the tile's height.
QSize FitValue::minimumSizeHint() const { return {0, qCeil(QFontMetricsF(kit::displayFont(s::kValuePx)).height())}; }

void FitValue::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The size is recomputed from the current width on each paint, so a resize needs no
    // bookkeeping of its own.
    const QFont font = kit::displayFont(fittedPx());
    p.setFont(font);
    p.setPen(color());
    // Even the smallest size may not hold a very long value: its end gives way.
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(font).elidedText(text_, Qt::ElideRight, width()));
}

// ---- Kpi ----

Kpi::Kpi(const KpiArgs& args, QWidget* parent) : kit::Card(parent, Kind::Outlined, s::kTileRadius) {
    // The name carries the label, for example "kpi:DAU".
    setObjectName(QStringLiteral("kpi:") + args.label);
    // Width is Ignored here too, so a long value does not widen its tile; the enclosing row sets
    // the widths.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setContentsMargins(s::kTilePaddingH, s::kTilePaddingV, s::kTilePaddingH, s::kTilePaddingV);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(s::kTileLineGap);
    box->addWidget(oneLine(args.label, kit::text(s::kTileLabelPx, s::kTileLabelWeight, kit::Role::Muted)));
    // The alert flag only picks the value's colour: Danger instead of Text.
    value_ = new FitValue(args.value, args.alert ? kit::Role::Danger : kit::Role::Text);
    box->addWidget(value_);
    box->addWidget(oneLine(args.caption, kit::text(s::kCaptionPx, 400, kit::Role::Muted), QStringLiteral("kpiCaption")));
}

// ---- BarsChart ----

BarsChart::BarsChart(QList<AdminStats::Day> series, QWidget* parent) : QWidget(parent), series_(std::move(series)) {
    setObjectName(QStringLiteral("barsChart"));
    // The fixed height must match barRects, which measures every bar up from kBarsHeight.
    setFixedHeight(s::kBarsHeight);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    repaintOnStyle(this);
}

double BarsChart::maximum() const {
    double m = 1;
    for (const AdminStats::Day& d : series_) m = std::max(m, d.n.toDouble());
    return m;
}

QList<QRectF> BarsChart::barRects() const {
    QList<QRectF> out;
    if (series_.isEmpty()) return out;
    // Each day gets an equal slot. With 300 px and 30 days a slot is 10 px and the bar 7 px wide,
    // after kBarGap on each side.
    const double slot = double(width()) / double(series_.size());
    const double m = maximum();
    for (qsizetype i = 0; i < series_.size(); ++i) {
        // Negative counts are drawn as 0.
        const double n = std::max(0.0, series_[i].n.toDouble());
        // The highest day gets 66 + 4 = 70 px, exactly the widget height, and a zero day still
        // shows a 4 px stub. With a maximum of 200 and n = 50 the bar is 50 × 66 / 200 + 4 = 20.5
        // px tall.
        const double h = n * s::kBarSpan / m + s::kBarFloor;
        // Bars hang from the bottom edge. Their width never drops below 1 px, even when a slot is
        // narrower than both gaps together.
        out.append(QRectF(double(i) * slot + s::kBarGap, s::kBarsHeight - h, std::max(1.0, slot - 2 * s::kBarGap), h));
    }
    return out;
}

QString BarsChart::tipAt(const QPoint& pos) const {
    if (series_.isEmpty() || width() <= 0) return {};
    // The whole slot answers, not only the bar: a low bar is a small target.
    const auto i = qsizetype(double(pos.x()) * double(series_.size()) / double(width()));
    if (i < 0 || i >= series_.size()) return {};
    // The tip is the day's text, a colon, then the count as numberText formats it.
    return dayText(series_[i].day) + QStringLiteral(": ") + numberText(series_[i].n);
}

QSize BarsChart::sizeHint() const { return {200, s::kBarsHeight}; }

bool BarsChart::event(QEvent* e) {
    // With no tip, any visible tooltip is hidden and the event is marked ignored. True is returned
    // in both cases, so QWidget's own tooltip handling never runs for this widget.
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const QString tip = tipAt(help->pos());
        if (tip.isEmpty()) {
            QToolTip::hideText();
            e->ignore();
        } else {
            QToolTip::showText(help->globalPos(), tip, this);
        }
        return true;
    }
    return QWidget::event(e);
}

void BarsChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QList<QRectF> bars = barRects();
    QColor faded = kit::color(kit::Role::Accent);
    faded.setAlphaF(s::kBarFade);
    for (qsizetype i = 0; i < bars.size(); ++i) {
        // The corner radius is capped at half the bar's width and height, so a narrow or short bar
        // still gets a valid rounded shape.
        const double r = std::min({s::kBarRadius, bars[i].width() / 2, bars[i].height() / 2});
        // Only the last bar gets the full accent; every earlier one uses the accent at kBarFade
        // alpha.
        p.setBrush(i == bars.size() - 1 ? kit::color(kit::Role::Accent) : faded);
        p.drawRoundedRect(bars[i], r, r);
    }
}

// ---- Bars ----

Bars::Bars(const QList<AdminStats::Day>& series, QWidget* parent) : kit::Card(parent, Kind::Outlined, s::kTileRadius) {
    setObjectName(QStringLiteral("adminBars"));
    setContentsMargins(s::kTilePaddingH, s::kTilePaddingV, s::kTilePaddingH, s::kTilePaddingV);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(s::kTileGap);
    chart_ = new BarsChart(series);
    // numberText gets the chart's maximum, which is at least 1, so an empty series is captioned
    // with a maximum of 1.
    box->addWidget(oneLine(QStringLiteral("DAU за 30 дней · максимум ") + numberText(chart_->maximum()),
                           kit::text(s::kTileLabelPx, s::kTileLabelWeight, kit::Role::Muted), QStringLiteral("barsCaption")));
    box->addWidget(chart_);
    // The date row needs a first day.
    if (series.isEmpty()) return;
    auto* dates = new QHBoxLayout;
    dates->setContentsMargins(0, 0, 0, 0);
    const kit::TextStyle muted = kit::text(s::kBarsDatePx, 400, kit::Role::Muted);
    dates->addWidget(oneLine(dayText(series.first().day), muted, QStringLiteral("barsFirstDay")));
    // The stretch pushes the second label to the right edge, under the last bar.
    dates->addStretch(1);
    dates->addWidget(oneLine(QStringLiteral("сегодня"), muted));
    box->addLayout(dates);
}

// ---- ModeChip ----

ModeChip::ModeChip(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setObjectName(QStringLiteral("modeChip"));
    setAccessibleName(text);
    repaintOnStyle(this);
}

QSize ModeChip::sizeHint() const {
    // The width is the text at 12.5 px and weight 600, rounded up, plus padding on both sides; the
    // height is fixed.
    const QFontMetricsF fm(kit::baseFont(s::kModePx, 600));
    return {qCeil(fm.horizontalAdvance(text_)) + 2 * s::kModePaddingH, s::kModeHeight};
}

void ModeChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset puts the 1 px stroke on pixel centres inside the widget, so it is
    // neither clipped nor blurred.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), s::kModeRadius, s::kModeRadius);
    p.fillPath(path, kit::color(kit::Role::Card));
    p.strokePath(path, QPen(kit::color(kit::Role::Line), 1));
    p.setFont(kit::baseFont(s::kModePx, 600));
    p.setPen(kit::color(kit::Role::Text));
    p.drawText(rect(), Qt::AlignCenter, text_);
}

// ---- UserTile ----

UserTile::UserTile(const AdminUserRow& row, QWidget* parent) : kit::Card(parent, Kind::Outlined, s::kTileRadius) {
    setObjectName(QStringLiteral("adminUser"));
    setContentsMargins(s::kUserPaddingH, s::kUserPaddingV, s::kUserPaddingH, s::kUserPaddingV);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(s::kUserLineGap);
    // A missing e-mail shows as a dash.
    box->addWidget(oneLine(row.email.value_or(QStringLiteral("—")), kit::text(s::kUserTitlePx, 600), QStringLiteral("userEmail")));
    // The subtitle has no line cap, unlike the e-mail, so it can wrap.
    auto* subtitle = new kit::TextLabel(userSubtitle(row), kit::text(s::kUserSubtitlePx, 400, kit::Role::Muted));
    subtitle->setObjectName(QStringLiteral("userSubtitle"));
    box->addWidget(subtitle);
}

}  // namespace app::admin
