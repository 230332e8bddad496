#pragma once
#include "kit/style.h"

#include <QFrame>

namespace kit {

// A card: card fill, line outline, radius 22 unless told. Tinted cards run a gradient from the tint colour (top
// left) to the card colour with a tint-line outline. A clickable card emits clicked() and shows a pointer.
class Card : public QFrame {
    Q_OBJECT
public:
    enum class Kind { Outlined, Tinted, Plain };
    explicit Card(QWidget* parent = nullptr, Kind kind = Kind::Outlined, int radius = metrics::cardRadius);
    void setKind(Kind k);
    void setRadius(int r);
    void setClickable(bool on);
    // An outline of its own (a shelf colour, an error), else the kind's.
    void setOutline(std::optional<QColor> c);
    [[nodiscard]] Kind kind() const { return kind_; }
    [[nodiscard]] int radius() const { return radius_; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    Kind kind_;
    int radius_;
    bool clickable_ = false;
    bool pressed_ = false;
    std::optional<QColor> outline_;
};

// A small count or label pill (unread replies, new items): danger fill unless told.
class Badge : public QWidget {
    Q_OBJECT
public:
    explicit Badge(const QString& text, Role fill = Role::Danger, QWidget* parent = nullptr);
    void setText(const QString& t);
    [[nodiscard]] QString text() const { return text_; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    Role fill_;
};

// A 1-px divider in the line colour.
class Divider : public QWidget {
    Q_OBJECT
public:
    explicit Divider(Qt::Orientation o = Qt::Horizontal, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace kit
