/*
 * Builds chat entries, converts a list of them to the JSON history array, and keeps one shared
 * ChatConversation per scope key in a process-wide hash. ChatHistory::of creates a list on the
 * first request for a key and returns the same shared pointer afterwards, so every screen of a
 * scope reads and extends one list. The hash is created on the first store() call, which also
 * connects the account's signedOut signal to ChatHistory::clear.
 */
#include "app/assistant/chat_history.h"

#include "app/data/repo/repo.h"

#include <QHash>
#include <QJsonObject>

namespace app {

ChatMessage chatMessage(const QString& role, const QString& content, ChatEntry entry) {
    ChatMessage m{{QStringLiteral("role"), role}, {QStringLiteral("content"), content}};
    if (entry == ChatEntry::FailedAnswer) m.insert(QStringLiteral("error"), QStringLiteral("1"));
    return m;
}

QJsonArray chatHistoryJson(const QList<ChatMessage>& messages) {
    QJsonArray out;
    for (const ChatMessage& m : messages) {
        QJsonObject o;
        for (auto it = m.begin(); it != m.end(); ++it) o.insert(it.key(), it.value());
        out.append(o);
    }
    return out;
}

QString chatScopeKey(const std::optional<Recording>& recording, const std::optional<Folder>& folder) {
    if (recording) return recording->id;
    if (folder) return QStringLiteral("f:") + folder->id;
    return QStringLiteral("library");
}

void ChatConversation::append(const ChatMessage& message) {
    messages_.append(message);
    // The index is that of the new last entry, which listeners read back through messages().
    emit appended(int(messages_.size()) - 1);
}

void ChatConversation::clear() {
    if (messages_.isEmpty()) return;
    messages_.clear();
    emit cleared();
}

namespace {

QHash<QString, std::shared_ptr<ChatConversation>>& store() {
    static QHash<QString, std::shared_ptr<ChatConversation>> s;
    static const bool watched = [] {
        QObject::connect(&Repo::account(), &AccountEvents::signedOut, &Repo::account(), [] { ChatHistory::clear(); });
        return true;
    }();
    Q_UNUSED(watched);
    return s;
}

}  // namespace

std::shared_ptr<ChatConversation> ChatHistory::of(const QString& key) {
    auto& s = store();
    auto it = s.find(key);
    if (it == s.end()) it = s.insert(key, std::make_shared<ChatConversation>());
    return *it;
}

bool ChatHistory::has(const QString& key) { return store().contains(key); }

void ChatHistory::clear() {
    auto& s = store();
    // A screen still open holds its list: empty it too, so nothing of the previous user stays on view.
    for (const auto& c : std::as_const(s)) c->clear();
    // Dropping the hash releases only its own pointers: a list still held by a screen or a pending
    // answer stays alive but emptied, and a later of() for its key makes a new list.
    s.clear();
}

}  // namespace app
