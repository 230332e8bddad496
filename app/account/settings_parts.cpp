/*
 * Builds the pieces of the settings page: tappable rows, outlined group cards with indented
 * dividers, captions, a gradient avatar, a three-segment theme switch and storage figure tiles,
 * plus the texts they show. The row, caption and group makers are used together: rows are made by
 * itemRow, handed as a list to group, and preceded by a caption. The theme index helpers keep the
 * switch's segment order and the stored mode names in step, and the text helpers turn profile,
 * session and storage values into labels.
 */
#include "app/account/settings_parts.h"

#include "app/account/settings_style.h"
#include "app/data/modes/roles.h"
#include "app/data/storage/device_storage.h"
#include "app/theme/theme.h"
#include "kit/button.h"
#include "kit/card.h"
#include "kit/icon.h"
#include "kit/list_row.h"
#include "kit/text.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace app::settings {

using namespace settings_style;

namespace {

// An hour of recording takes about 15 MiB.
constexpr qint64 kHourBytes = 15 * 1024 * 1024;

}  // namespace

// A danger row is a text button with only the title, so any subtitle is dropped. Any other row is
// a list row with a chevron, whose height depends on whether a subtitle is set.
QWidget* itemRow(const Item& item) {
    QWidget* row = nullptr;
    if (item.danger) {
        // Red icon and title and no chevron: the kit's text button carries both in one ink.
        auto* b = new kit::Button(item.title, kit::Button::Kind::Text);
        b->setIconName(item.icon);
        b->setInk(kit::Ink(kit::Role::Danger));
        b->setLeftAligned(true);
        b->setLabelFont(kit::metrics::bodyPx, 600);
        b->setHeight(kRowHeightSingle);
        row = b;
    } else {
        auto* r = new kit::ListRow(item.title, item.subtitle);
        r->setLeadingIcon(item.icon, kit::Role::AccentText);
        r->setTrailing(kit::ListRow::Trailing::Chevron);
        // Titles start where the group's dividers do.
        r->layout()->setContentsMargins(kRowInset, 0, kRowInset, 0);
        r->layout()->setSpacing(kRowGap);
        r->setFixedHeight(item.subtitle.isEmpty() ? kRowHeightSingle : kRowHeight);
        row = r;
    }
    row->setObjectName(item.name);
    // The row is used as a button in both cases, and its clicked signal runs onTap; with no onTap
    // nothing is connected and the tap does nothing.
    if (item.onTap) QObject::connect(static_cast<QAbstractButton*>(row), &QAbstractButton::clicked, row, item.onTap);
    return row;
}

QWidget* caption(const QString& text) {
    auto* label = new kit::TextLabel(text, kit::display(kCaptionPx, kCaptionWeight, kit::Role::Muted));
    label->setContentsMargins(kCaptionIndent, kCaptionAbove, 0, kCaptionBelow);
    return label;
}

kit::Card* group(const QList<QWidget*>& rows) {
    auto* card = new kit::Card(nullptr, kit::Card::Kind::Outlined, kit::metrics::cardRadius);
    // The rows reach the card's edges; only its outline stands around them.
    card->setContentsMargins(0, 0, 0, 0);
    auto* box = new QVBoxLayout(card);
    box->setContentsMargins(kGroupInset, kGroupInset, kGroupInset, kGroupInset);
    box->setSpacing(0);
    // A divider goes before every row but the first, so rows are split but the card edges are not:
    // three rows give two dividers, and an empty list gives a bare card.
    for (int i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            auto* line = new QWidget;
            // The divider is wrapped in its own widget so that its left margin, kDividerIndent,
            // can indent it without moving the rows.
            auto* indent = new QHBoxLayout(line);
            indent->setContentsMargins(kDividerIndent, 0, 0, 0);
            indent->addWidget(new kit::Divider);
            box->addWidget(line);
        }
        box->addWidget(rows[i]);
    }
    return card;
}

Avatar::Avatar(const QString& letter, QWidget* parent) : QWidget(parent), letter_(letter) {
    setObjectName(QStringLiteral("avatar"));
    setFixedSize(kAvatar, kAvatar);
}

// The widget has a fixed square size, so the ellipse filling rect() is a circle; the gradient runs
// from the top-left corner to the bottom-right one.
void Avatar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, QColor::fromRgba(kAvatarFrom));
    g.setColorAt(1, QColor::fromRgba(kAvatarTo));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(r);
    p.setFont(kit::displayFont(kAvatarLetterPx));
    p.setPen(QColor::fromRgba(kAvatarLetter));
    p.drawText(r, Qt::AlignCenter, letter_);
}

// Index 0 and any index outside 1 and 2 map to "system", so the switch always yields a valid mode.
QString themeModeAt(int index) {
    switch (index) {
    case 1: return QStringLiteral("light");
    case 2: return QStringLiteral("dark");
    default: return QStringLiteral("system");
    }
}

// The inverse of themeModeAt: "light" gives 1, "dark" gives 2, and "system" or any unknown mode
// gives 0.
int themeIndexOf(const QString& mode) {
    if (mode == QLatin1String("light")) return 1;
    if (mode == QLatin1String("dark")) return 2;
    return 0;
}

ThemeSwitch::ThemeSwitch(QWidget* parent)
    : kit::SegmentedControl({QStringLiteral("Авто"), QString(), QString()}, parent) {
    setObjectName(QStringLiteral("themeSwitch"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The control is drawn first and the icons over it, in three equal segments: at width 150 each is
// 50 wide, so the sun is centred at x 75 and the moon at x 125. The selected segment's icon takes
// the on-accent colour to stand out against the highlight.
void ThemeSwitch::paintEvent(QPaintEvent* e) {
    kit::SegmentedControl::paintEvent(e);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = double(width()) / 3;
    const QString icons[] = {QString(), QStringLiteral("light_mode_rounded"), QStringLiteral("dark_mode_rounded")};
    const int px = kThemeIcon;
    for (int i = 1; i < 3; ++i) {
        const QRectF seg(i * w, 0, w, height());
        const QRectF place(seg.center().x() - px / 2.0, seg.center().y() - px / 2.0, px, px);
        kit::paintIcon(p, place, icons[i], kit::color(i == current() ? kit::Role::OnAccent : kit::Role::Text));
    }
}

QWidget* stat(const QString& label, const QString& value, const QString& name) {
    auto* tile = new kit::Card(nullptr, kit::Card::Kind::Outlined, kStatRadius);
    tile->setContentsMargins(0, 0, 0, 0);
    tile->setObjectName(name);
    auto* box = new QVBoxLayout(tile);
    box->setContentsMargins(kStatPaddingH, kStatPaddingV, kStatPaddingH, kStatPaddingV);
    box->setSpacing(kStatLineGap);
    auto* l = new kit::TextLabel(label, kit::text(kStatLabelPx, 500, kit::Role::Muted));
    l->setMaxLines(1);
    auto* v = new kit::TextLabel(value, kit::text(kStatValuePx, 700));
    v->setObjectName(QStringLiteral("value"));
    v->setMaxLines(2);
    box->addWidget(l);
    box->addWidget(v);
    // The trailing stretch keeps the label and value at the top when the tile is taller than its
    // text.
    box->addStretch();
    return tile;
}

// A display name of spaces only counts as blank. With no "@" the whole e-mail is shown, and an
// empty e-mail gives an empty name.
QString shownName(const Profile& p, const QString& email) {
    const QString name = p.displayName.value_or(QString()).trimmed();
    if (!name.isEmpty()) return name;
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    return at < 0 ? email : email.left(at);
}

QString avatarLetter(const QString& shown) {
    if (shown.isEmpty()) return QStringLiteral("?");
    // A letter outside the basic plane takes two code units.
    const qsizetype n = shown.at(0).isHighSurrogate() && shown.size() > 1 ? 2 : 1;
    // Only the first character is upper-cased, whether it is one code unit or a surrogate pair.
    return shown.left(n).toUpper();
}

QString keepText(int days) {
    // Zero days is not a special case and gives the delete-after text with 0.
    if (days < 0) return QStringLiteral("Аудио хранится всегда");
    return QStringLiteral("Аудио удаляется через %1 дн. после обработки").arg(days);
}

QString rolesText(const QStringList& roles, const QString& none) {
    QStringList titles;
    // Each role id is turned into its title through roleById, in the order given.
    for (const QString& id : roles) titles << roleById(id).title;
    return titles.isEmpty() ? none : titles.join(QStringLiteral(", "));
}

QString freeText(std::optional<qint64> bytes) {
    if (!bytes) return QStringLiteral("—");
    // The hours are whole and round down: 47 MiB divided by 15 MiB gives 3 hours.
    return DeviceStorage::fmt(*bytes) + QStringLiteral(" · ≈") + QString::number(*bytes / kHourBytes) +
           QStringLiteral(" ч записи");
}

}  // namespace app::settings
