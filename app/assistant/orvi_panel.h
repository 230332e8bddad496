#pragma once
// The desktop assistant panel.
#include "app/assistant/chat_screen.h"
#include "app/data/records/folder.h"
#include "app/ui/desk.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace app {

// The assistant panel: the chat of the open recording, the selected shelf or the whole library, keyed by the chat
// scope key. A change of scope builds a fresh chat on that scope's conversation; coming back to a scope shows its
// conversation again, since the conversation is the scope's shared list and not the chat's own.
class OrviPanel : public QWidget {
    Q_OBJECT
public:
    explicit OrviPanel(QWidget* parent = nullptr);
    // "library", "f:<shelf id>" or a recording id.
    [[nodiscard]] QString scopeKey() const { return key_; }
    static QString scopeFor(const DeskRecording& open, const QString& shelf, const QList<Folder>& folders);
    [[nodiscard]] ChatScreen* chat() const { return chat_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void follow();
    void build();
    QString key_;
    // The shelf the chat was built for: a renamed shelf gets a chat with its new name.
    std::optional<Folder> folder_;
    QPointer<ChatScreen> chat_;
    QVBoxLayout* box_;
};

}  // namespace app
