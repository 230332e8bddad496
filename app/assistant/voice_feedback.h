#pragma once
// What Орви tells after an English free talk: how long it lasted, what went well, what to work on (the phrase as
// it was said, struck through, and as it should be), the new words and what to try next; "Готово" leaves.
#include "app/assistant/voice_reply.h"

#include <QWidget>

class QScrollArea;

namespace kit {
class Button;
class TextLabel;
}  // namespace kit

namespace app {

class VoiceFeedbackView : public QWidget {
    Q_OBJECT
public:
    // minutes: the length of the talk, worked out once by the caller when the view first appears.
    VoiceFeedbackView(const TalkFeedback& feedback, int minutes, QWidget* parent = nullptr);

    [[nodiscard]] kit::TextLabel* title() const { return title_; }
    [[nodiscard]] kit::Button* doneButton() const { return done_; }
    // The page's one scroll: a long feedback scrolls within it.
    [[nodiscard]] QScrollArea* scrollArea() const { return scroll_; }
    // Every text the view shows, top to bottom (test API).
    [[nodiscard]] QStringList texts() const;

signals:
    void done();

private:
    kit::TextLabel* title_;
    kit::Button* done_;
    QScrollArea* scroll_;
};

}  // namespace app
