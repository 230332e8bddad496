#pragma once
#include "kit/style.h"

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

namespace kit {

class Icon;
class TextLabel;

struct TextFieldOptions {
    QString hint;
    QString iconName;
    int maxLength = 0;       // 0 = no limit
    bool counter = false;    // shows "n / maxLength" (or "n") under the field
    bool multiLine = false;
    int minLines = 1;
    int maxLines = 1;
    bool password = false;
};

// A text field: card fill, line outline of radius 18, a 1.5-px accent outline while focused; an optional hint,
// leading icon, character counter and maximum length. Multi-line fields grow from minLines to maxLines.
class TextField : public QWidget {
    Q_OBJECT
public:
    using Options = TextFieldOptions;
    explicit TextField(Options o = Options(), QWidget* parent = nullptr);

    [[nodiscard]] QString text() const;
    void setText(const QString& t);
    void setHint(const QString& hint);
    void focusInput();
    [[nodiscard]] QLineEdit* lineEdit() const { return line_; }
    [[nodiscard]] QPlainTextEdit* plainEdit() const { return plain_; }
    [[nodiscard]] QWidget* input() const;

signals:
    void textChanged(const QString& text);
    // Enter in a one-line field.
    void submitted(const QString& text);

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void restyle();
    void updateCounter();
    void fitLines();

    Options o_;
    QWidget* box_;
    QLineEdit* line_ = nullptr;
    QPlainTextEdit* plain_ = nullptr;
    Icon* icon_ = nullptr;
    TextLabel* counter_ = nullptr;
    bool focused_ = false;
};

}  // namespace kit
