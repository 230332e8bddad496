#include "kit/icon.h"

#include <QByteArrayView>
#include <QPainter>
#include <QResource>
#include <algorithm>
#include <vector>

namespace kit {
namespace {

// name → code point, read once from the table generated beside the font (assets/fonts/README.md). The table lies
// uncompressed in the resources: its names are looked up where they lie, sorted once, so the first icon to paint
// (on the first screen) costs no copy of two thousand names into strings and a hash.
struct Entry {
    QByteArrayView name;
    char32_t codepoint;
};

const std::vector<Entry>& codepoints() {
    static const std::vector<Entry> table = [] {
        std::vector<Entry> t;
        const QResource res(QStringLiteral(":/kit/fonts/MaterialIconsRound.codepoints"));
        // A compressed table (never so in this build) would have to outlive the views into it.
        static const QByteArray all = res.compressionAlgorithm() == QResource::NoCompression
                                          ? QByteArray::fromRawData(reinterpret_cast<const char*>(res.data()), res.size())
                                          : res.uncompressedData();
        if (all.isEmpty()) {
            qWarning("kit: the icon table is missing");
            return t;
        }
        t.reserve(size_t(all.count('\n') + 1));
        for (qsizetype from = 0; from < all.size();) {
            qsizetype end = all.indexOf('\n', from);
            if (end < 0) end = all.size();
            const QByteArrayView line = QByteArrayView(all).sliced(from, end - from).trimmed();
            from = end + 1;
            const qsizetype sp = line.indexOf(' ');
            if (sp <= 0) continue;
            bool ok = false;
            const uint cp = line.sliced(sp + 1).trimmed().toUInt(&ok, 16);
            if (ok) t.push_back({line.first(sp), char32_t(cp)});
        }
        const auto byName = [](const Entry& a, const Entry& b) { return a.name < b.name; };
        // The generator writes the names in order (and once each); a table edited by hand is put in order here.
        if (!std::is_sorted(t.begin(), t.end(), byName)) std::stable_sort(t.begin(), t.end(), byName);
        return t;
    }();
    return table;
}

QString glyphText(char32_t cp) { return QString::fromUcs4(&cp, 1); }

}  // namespace

std::optional<char32_t> iconCodepoint(const QString& name) {
    QString key = name;
    if (key.endsWith(QLatin1String("_rounded"))) key.chop(8);
    const QByteArray latin1 = key.toLatin1();
    const auto& table = codepoints();
    const auto it = std::lower_bound(table.begin(), table.end(), QByteArrayView(latin1),
                                     [](const Entry& e, QByteArrayView name) { return e.name < name; });
    if (it == table.end() || it->name != QByteArrayView(latin1)) return std::nullopt;
    return it->codepoint;
}

QFont iconFont(int px) {
    loadStartFonts();  // the icon font is among them
    QFont f(style().iconFamily);
    f.setPixelSize(qMax(1, px));
    f.setStyleStrategy(QFont::NoFontMerging);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

void paintIcon(QPainter& p, const QRectF& rect, const QString& name, const QColor& color) {
    const auto cp = iconCodepoint(name);
    if (!cp) return;
    p.save();
    p.setFont(iconFont(qRound(qMin(rect.width(), rect.height()))));
    p.setPen(color);
    p.drawText(rect, Qt::AlignCenter, glyphText(*cp));
    p.restore();
}

QPixmap iconPixmap(const QString& name, const QColor& color, int px, qreal dpr) {
    QPixmap pm(QSize(px, px) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paintIcon(p, QRectF(0, 0, px, px), name, color);
    return pm;
}

QIcon icon(const QString& name, const QColor& color, int px) {
    QIcon i;
    i.addPixmap(iconPixmap(name, color, px, 1.0));
    i.addPixmap(iconPixmap(name, color, px, 2.0));
    return i;
}

Icon::Icon(const QString& name, int px, Ink ink, QWidget* parent) : QWidget(parent), name_(name), px_(px), ink_(ink) {
    setFixedSize(px, px);
    setAttribute(Qt::WA_TranslucentBackground);
    styleRevision().subscribe(this, [this](int) { update(); });
}

void Icon::setName(const QString& name) {
    name_ = name;
    update();
}

void Icon::setInk(Ink ink) {
    ink_ = ink;
    update();
}

void Icon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintIcon(p, rect(), name_, ink_.resolve());
}

}  // namespace kit
