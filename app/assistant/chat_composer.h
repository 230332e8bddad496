#pragma once
// The bottom of the chat: the question field (1 to 5 lines; Enter sends, Shift+Enter starts a new line), the
// dictation button for users who have it, and the send button.
#include <QAbstractButton>
#include <QColor>
#include <QWidget>
#include <optional>

class QPlainTextEdit;

namespace kit {
class ProgressRing;
class TextField;
}  // namespace kit

namespace app {

// A round action of the composer: an icon on an optional fill, or a spinner in place of the icon.
class ChatAction : public QAbstractButton {
    Q_OBJECT
public:
    ChatAction(const QString& iconName, const QString& tooltip, QWidget* parent = nullptr);
    void setIconName(const QString& name);
    [[nodiscard]] QString iconName() const { return icon_; }
    void setTip(const QString& tooltip);
    // A fill of its own and the icon's colour on it; none: no fill and the text colour.
    void setLook(std::optional<QColor> fill, std::optional<QColor> ink);
    // The accent fill with the on-accent icon (the send button).
    void setAccent(bool on);
    void setSpinning(bool on);
    [[nodiscard]] bool spinning() const;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QString icon_;
    std::optional<QColor> fill_;
    std::optional<QColor> ink_;
    bool accent_ = false;
    kit::ProgressRing* spinner_;
};

class ChatComposer : public QWidget {
    Q_OBJECT
public:
    explicit ChatComposer(QWidget* parent = nullptr);

    [[nodiscard]] QString text() const;
    void setText(const QString& text);
    // Puts the cursor at the end of the text and the focus in the field.
    void focusAtEnd();
    [[nodiscard]] QPlainTextEdit* edit() const;
    [[nodiscard]] kit::TextField* field() const { return field_; }
    [[nodiscard]] ChatAction* micButton() const { return mic_; }
    [[nodiscard]] ChatAction* sendButton() const { return send_; }

    void setMicOffered(bool on);
    // What dictation is doing: the field's hint, the mic's icon, fill, hint and spinner follow.
    void setDictation(bool listening, bool transcribing);
    void setBusy(bool busy);

signals:
    void sendRequested();
    void micRequested();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    kit::TextField* field_;
    ChatAction* mic_;
    ChatAction* send_;
};

}  // namespace app
