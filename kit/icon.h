#pragma once
// Icons are glyphs of the icon font, named by their ligature names. A name may carry the suffix "_rounded"
// (the round font is the only one bundled, so "mic_rounded" is the glyph "mic"); filled and outlined glyphs are
// separate names ("favorite", "favorite_border").
#include "kit/style.h"

#include <QIcon>
#include <QPixmap>
#include <QWidget>
#include <optional>

namespace kit {

// The glyph's code point, or none for a name the font does not have.
std::optional<char32_t> iconCodepoint(const QString& name);
// The icon font at a pixel size.
QFont iconFont(int px);
// Draws the icon centred in rect (nothing for an unknown name).
void paintIcon(QPainter& p, const QRectF& rect, const QString& name, const QColor& color);
// A pixmap of the icon (device pixel ratio dpr) and a QIcon for Qt's own controls.
QPixmap iconPixmap(const QString& name, const QColor& color, int px, qreal dpr = 1.0);
QIcon icon(const QString& name, const QColor& color, int px = metrics::iconSize);

// An icon as a widget; it follows the style when its ink is a role.
class Icon : public QWidget {
    Q_OBJECT
public:
    explicit Icon(const QString& name, int px = metrics::iconSize, Ink ink = Role::Text, QWidget* parent = nullptr);
    void setName(const QString& name);
    void setInk(Ink ink);
    [[nodiscard]] QString name() const { return name_; }
    [[nodiscard]] QSize sizeHint() const override { return {px_, px_}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString name_;
    int px_;
    Ink ink_;
};

}  // namespace kit
