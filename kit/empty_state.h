#pragma once
#include "kit/navigator.h"
#include "kit/style.h"

#include <QWidget>

class QVBoxLayout;

namespace kit {

class TextLabel;

// A centred empty state: an optional leading widget (the application passes its orb or an icon), a heading in
// the display face, a muted text and optional buttons under it.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    EmptyState(QWidget* leading, const QString& title, const QString& text = {}, QWidget* parent = nullptr);
    void addButton(QWidget* button);
    [[nodiscard]] TextLabel* titleLabel() const { return title_; }
    [[nodiscard]] TextLabel* textLabel() const { return text_; }

private:
    QVBoxLayout* box_;
    TextLabel* title_;
    TextLabel* text_;
};

// A page that a later version of the application fills: a back button, the screen's title and a plain notice.
class PlaceholderPage : public Page {
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString& title, QWidget* parent = nullptr);
};

}  // namespace kit
