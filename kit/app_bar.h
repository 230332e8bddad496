#pragma once
#include "kit/style.h"

#include <QWidget>

class QHBoxLayout;

namespace kit {

class IconButton;
class TextLabel;

// The bar at the top of a page: background of the page, a back button when the navigator can go back (or
// always, when asked), a title that is not centred, actions at the end.
class AppBar : public QWidget {
    Q_OBJECT
public:
    enum class Back { Auto, Always, Never };
    explicit AppBar(const QString& title = {}, Back back = Back::Auto, QWidget* parent = nullptr);
    void setTitle(const QString& t);
    void setTitleStyle(TextStyle s);
    void setSubtitle(const QString& t);
    void addAction(QWidget* w);
    // Replaces the back button's default (pop the navigator).
    void setLeading(QWidget* w);
    // Presses the way back that is shown (the leading button, else the back button); false when none is.
    bool goBack();
    [[nodiscard]] IconButton* backButton() const { return back_; }
    [[nodiscard]] TextLabel* titleLabel() const { return title_; }

signals:
    void backRequested();

protected:
    void showEvent(QShowEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    Back mode_;
    IconButton* back_;
    QWidget* leading_ = nullptr;
    TextLabel* title_;
    TextLabel* subtitle_;
    QHBoxLayout* row_;
    QHBoxLayout* actions_;
};

}  // namespace kit
