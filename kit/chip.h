#pragma once
#include "kit/style.h"

#include <QAbstractButton>
#include <QLayout>
#include <QScrollArea>

namespace kit {

// A chip: card fill, line outline, radius 14; selected ones fill with the accent (label on-accent, bold), or,
// when the chip has a colour of its own, keep the card fill with a 1.5-px outline in that colour. Checkable
// chips toggle on click; action chips only click.
class Chip : public QAbstractButton {
    Q_OBJECT
public:
    // What a click does: a checkable chip toggles, an action chip only clicks.
    enum class Kind { Checkable, Action };
    explicit Chip(const QString& label, Kind kind = Kind::Checkable, QWidget* parent = nullptr);
    void setIconName(const QString& name);
    // The icon's size (18 unless told) and a colour of its own while the chip is not filled with the accent (the
    // label's colour when none); on the accent fill it takes the on-accent colour like the label.
    void setIconLook(int px, std::optional<QColor> ink);
    // A colour of its own (a shelf's): shown as a dot before the label and as the selected outline.
    void setDotColor(std::optional<QColor> c);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString iconName_;
    int iconPx_;
    std::optional<QColor> iconInk_;
    std::optional<QColor> dot_;
};

// Lays its items out in rows, wrapping to the next row when one is full (Qt's flow-layout pattern); with the
// alignment Qt::AlignHCenter each row is centred.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int hSpacing = metrics::spacing, int vSpacing = metrics::spacing);
    ~FlowLayout() override;
    void addItem(QLayoutItem* item) override;
    [[nodiscard]] int count() const override { return int(items_.size()); }
    [[nodiscard]] QLayoutItem* itemAt(int i) const override { return items_.value(i); }
    QLayoutItem* takeAt(int i) override;
    [[nodiscard]] Qt::Orientations expandingDirections() const override { return {}; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int w) const override { return doLayout(QRect(0, 0, w, 0), true); }
    void setGeometry(const QRect& r) override;
    [[nodiscard]] QSize sizeHint() const override { return minimumSize(); }
    [[nodiscard]] QSize minimumSize() const override;

private:
    int doLayout(const QRect& r, bool testOnly) const;
    QList<QLayoutItem*> items_;
    int h_, v_;
};

// A single row of chips that scrolls sideways.
class ChipRow : public QScrollArea {
    Q_OBJECT
public:
    explicit ChipRow(QWidget* parent = nullptr);
    void addChip(QWidget* chip);
    [[nodiscard]] QList<QAbstractButton*> chips() const;

private:
    QWidget* inner_;
};

}  // namespace kit
