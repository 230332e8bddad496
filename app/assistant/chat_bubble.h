#pragma once
// The pieces of a conversation on screen: one message as a bubble, and the row that says Орви is thinking.
#include "app/assistant/chat_history.h"

#include <QWidget>

namespace kit {
class IconButton;
class TextLabel;
}  // namespace kit

namespace app {

// One message: the user's question on the right in the accent fill; an answer on the left on the card colour
// with a thin border, and a copy button under it; a failure notice like an answer but with a border in the
// danger colour and nothing to copy. The text is plain and can be selected.
class ChatBubble : public QWidget {
    Q_OBJECT
public:
    explicit ChatBubble(const ChatMessage& message, QWidget* parent = nullptr);

    [[nodiscard]] QString content() const { return content_; }
    [[nodiscard]] bool isUser() const { return isUser_; }
    [[nodiscard]] bool isError() const { return isError_; }
    // The bubble's widest extent (a share of the chat's width); its text wraps under it.
    void setMaxBubbleWidth(int px);
    [[nodiscard]] kit::TextLabel* label() const { return label_; }
    // None on questions and failure notices.
    [[nodiscard]] kit::IconButton* copyButton() const { return copy_; }

private:
    class Body;
    QString content_;
    bool isUser_;
    bool isError_;
    Body* body_;
    kit::TextLabel* label_;
    kit::IconButton* copy_ = nullptr;
};

// The orb at 18 px and "Орви думает…", on the left, while an answer is awaited.
class ChatTyping : public QWidget {
    Q_OBJECT
public:
    explicit ChatTyping(QWidget* parent = nullptr);
};

}  // namespace app
