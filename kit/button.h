#pragma once
#include "kit/style.h"

#include <QAbstractButton>
#include <QVariantAnimation>

namespace kit {

// The kit's buttons, painted from the style: filled (accent), outlined (card fill, line outline), text, inverse
// (high contrast) and danger (filled red). Minimum 48 × 52, radius 18, label 15/700 unless told. A disabled
// button takes no hover highlight.
class Button : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { Filled, Outlined, Text, Inverse, Danger };

    explicit Button(const QString& label, Kind kind = Kind::Filled, QWidget* parent = nullptr);
    void setKind(Kind k);
    [[nodiscard]] Kind kind() const { return kind_; }
    // A leading icon by its icon-font name.
    void setIconName(const QString& name);
    // The leading icon's size (20 unless told).
    void setIconPx(int px);
    // Busy: a spinner (22 × 22, stroke 2) alone replaces icon and label, and clicks are ignored.
    void setBusy(bool busy);
    [[nodiscard]] bool busy() const { return busy_; }
    void setHeight(int px);
    // Content starts at the left instead of the centre.
    void setLeftAligned(bool on);
    // A foreground of its own instead of the kind's.
    void setInk(std::optional<Ink> ink);
    // A label size and weight of its own instead of the kit's 15/700.
    void setLabelFont(double px, int weight);
    [[nodiscard]] QFont labelFont() const;
    // The label as it is painted: cut with an ellipsis when the button is too narrow, empty while busy.
    [[nodiscard]] QString shownText() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void nextCheckState() override {}

private:
    struct Content {
        QRectF lead;  // the icon or spinner; empty when there is none
        QRect label;
        QString text;
    };
    [[nodiscard]] Content content() const;

    Kind kind_;
    QString iconName_;
    bool busy_ = false;
    bool hover_ = false;
    bool left_ = false;
    int height_ = metrics::buttonHeight;
    int iconPx_ = metrics::iconSize - 4;
    double labelPx_ = metrics::buttonLabelPx;
    int labelWeight_ = metrics::buttonLabelWeight;
    std::optional<Ink> ink_;
    QVariantAnimation* spin_;
};

// A round icon-only button (44 px unless told); its tooltip is also its accessible name.
class IconButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { Plain, Tonal, Filled };
    explicit IconButton(const QString& iconName, const QString& tooltip, QWidget* parent = nullptr);
    void setIconName(const QString& name);
    void setKind(Kind k);
    void setInk(Ink ink);
    void setDiameter(int px);
    [[nodiscard]] QString iconName() const { return iconName_; }
    [[nodiscard]] QSize sizeHint() const override { return {diameter_, diameter_}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    QString iconName_;
    Kind kind_ = Kind::Plain;
    Ink ink_ = Role::Text;
    int diameter_ = metrics::iconButtonSize;
    bool hover_ = false;
};

}  // namespace kit
