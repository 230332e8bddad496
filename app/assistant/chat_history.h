#pragma once
// The conversations with Орви, one per scope (a recording, a shelf, the whole library), kept in memory for the
// run. Every chat of a scope, in a page or in the desktop panel, and the spoken conversation opened from it share
// the one list of that scope, so that an answer arriving after its screen has gone still joins its conversation.
#include "app/data/records/folder.h"
#include "app/data/records/recording.h"

#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

namespace app {

// One entry: "role" ("user" or "assistant"), "content", and "error" = "1" on a notice of a failed answer.
using ChatMessage = QMap<QString, QString>;

// An entry proper, or the notice that takes the place of an answer that failed.
enum class ChatEntry { Message, FailedAnswer };

ChatMessage chatMessage(const QString& role, const QString& content, ChatEntry entry = ChatEntry::Message);
// Every key of every entry, in order, as the API server takes a history.
QJsonArray chatHistoryJson(const QList<ChatMessage>& messages);

// The key that names a conversation: the recording's id, "f:" + the shelf's id, or "library".
QString chatScopeKey(const std::optional<Recording>& recording, const std::optional<Folder>& folder);

// The one list of one conversation, oldest first.
class ChatConversation : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    [[nodiscard]] const QList<ChatMessage>& messages() const { return messages_; }
    [[nodiscard]] int size() const { return int(messages_.size()); }
    void append(const ChatMessage& message);

signals:
    // The entry at index was appended.
    void appended(int index);
    // Every entry was dropped (the user signed out).
    void cleared();

private:
    friend class ChatHistory;
    void clear();
    QList<ChatMessage> messages_;
};

// The process-wide store of conversations by scope key. Emptied when the user signs out: the next user on the
// machine neither sees nor sends the previous user's conversations.
class ChatHistory {
public:
    // The scope's list: the existing one, or a new empty one kept under the key.
    static std::shared_ptr<ChatConversation> of(const QString& key);
    // Whether a list exists for the key (test API).
    static bool has(const QString& key);
    static void clear();
};

}  // namespace app
