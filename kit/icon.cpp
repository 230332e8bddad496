#include "kit/icon.h"

#include <QFile>
#include <QHash>
#include <QPainter>

namespace kit {
namespace {

// name → code point, read once from the table generated beside the font (assets/fonts/README.md).
const QHash<QString, char32_t>& codepoints() {
    static const QHash<QString, char32_t> table = [] {
        QHash<QString, char32_t> t;
        QFile f(QStringLiteral(":/kit/fonts/MaterialIconsRound.codepoints"));
        if (!f.open(QIODevice::ReadOnly)) {
            qWarning("kit: the icon table is missing");
            return t;
        }
        while (!f.atEnd()) {
            const QByteArray line = f.readLine().trimmed();
            const int sp = line.indexOf(' ');
            if (sp <= 0) continue;
            bool ok = false;
            const uint cp = line.mid(sp + 1).toUInt(&ok, 16);
            if (ok) t.insert(QString::fromLatin1(line.left(sp)), char32_t(cp));
        }
        return t;
    }();
    return table;
}

QString glyphText(char32_t cp) { return QString::fromUcs4(&cp, 1); }

}  // namespace

std::optional<char32_t> iconCodepoint(const QString& name) {
    QString key = name;
    if (key.endsWith(QLatin1String("_rounded"))) key.chop(8);
    const auto it = codepoints().constFind(key);
    if (it == codepoints().constEnd()) return std::nullopt;
    return *it;
}

QFont iconFont(int px) {
    loadFonts();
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
