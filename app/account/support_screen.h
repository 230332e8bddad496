#pragma once
// The user's conversation with the service's support staff: shown live from the backend's table, the staff's
// replies marked read while it is open, new messages sent through the API server (they appear when their row
// arrives through the live list). Nothing is kept on the device.
#include "app/data/records/support_message.h"
#include "kit/navigator.h"

#include <QList>
#include <QPointer>
#include <qcoro/qcorotask.h>

class QPlainTextEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace kit {
class Chip;
class IconButton;
class ProgressRing;
class TextField;
class TextLabel;
}  // namespace kit

namespace app {

class EndScroller;
class LiveSubscription;
class OrbTitleBar;
class SupportBubble;

class SupportScreen : public kit::Page {
    Q_OBJECT
public:
    explicit SupportScreen(QWidget* parent = nullptr);

    // What the platform says of the device, sent with every message: "Windows" and its version on Windows, the
    // system's own product name elsewhere.
    [[nodiscard]] static QString deviceText();
    // The topics the empty conversation offers.
    [[nodiscard]] static QStringList topics();

    // Whether the first list has arrived.
    [[nodiscard]] bool loaded() const { return loaded_; }
    [[nodiscard]] const QList<SupportMsg>& messages() const { return msgs_; }
    [[nodiscard]] bool busy() const { return busy_; }
    [[nodiscard]] kit::TextField* composer() const { return field_; }
    [[nodiscard]] QPlainTextEdit* edit() const;
    [[nodiscard]] kit::IconButton* sendButton() const { return send_; }
    [[nodiscard]] QList<kit::Chip*> topicChips() const;
    // The conversation's rows from the top: each bubble's text, and each date line as "— <date> —".
    [[nodiscard]] QStringList rowTexts() const;
    [[nodiscard]] QList<SupportBubble*> bubbles() const;
    [[nodiscard]] QScrollArea* list() const { return list_; }

    void send();
    // After the next frame, to the end of the conversation.
    void toBottom();
    // Puts the topic and ": " into the composer, the cursor at its end; sends nothing.
    void putTopic(const QString& topic);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    QWidget* buildEmpty();
    QWidget* buildComposer();
    void onList(const QList<SupportMsg>& list);
    void rebuild();
    void fitBubbles();
    void setBusy(bool busy);
    static QCoro::Task<> markRead();
    static QCoro::Task<> sendTask(QPointer<SupportScreen> self, QString text);

    QList<SupportMsg> msgs_;
    bool loaded_ = false;
    bool busy_ = false;
    int lastCount_ = 0;

    OrbTitleBar* titleBar_;
    QStackedWidget* body_;
    kit::ProgressRing* loading_;
    QWidget* empty_ = nullptr;
    QScrollArea* list_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    kit::TextField* field_ = nullptr;
    kit::IconButton* send_ = nullptr;
    kit::ProgressRing* sending_ = nullptr;
    EndScroller* scroller_ = nullptr;
    QPointer<LiveSubscription> sub_;
};

}  // namespace app
