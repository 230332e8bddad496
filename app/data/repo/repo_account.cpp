// The repository's operations on the account: profile, shelves, tasks, shelf memory, English practice, glossary
// and support, and the three process-wide values it publishes.
#include "app/data/log.h"
#include "app/data/repo/repo.h"
#include "app/data/repo/rows.h"

#include "core/clock.h"
#include "core/error.h"
#include "core/json.h"

#include <QPointer>

namespace app {

namespace {

// The user whose values are published, so a load that finishes after a sign-out (or a change of user) does not
// put the previous user's data back.
QString currentUserOrEmpty() {
    // Repo::uid() throws core::Error when nobody is signed in; any failure is logged and becomes
    // the empty string. Callers read it before and after an await and publish only when both
    // readings match, so a load whose user changed meanwhile never overwrites the value of whoever
    // is signed in now.
    try {
        return Repo::uid();
    } catch (...) {
        qCDebug(lcRepo) << "nobody signed in:" << core::errorText(std::current_exception());
        return {};
    }
}

// Clears the published values when the user signs out, so the next user never sees the previous one's profile,
// admin right or shelves.
void watchSignOut() {
    // A function-local static is initialised exactly once, so however often the accessors below
    // call this, the signedOut handler is connected only once. It uses Repo::account() as its
    // context, so the connection lasts as long as that object.
    static const bool hooked = [] {
        QObject::connect(&Repo::account(), &AccountEvents::signedOut, &Repo::account(), [] {
            // All three published values are reset together: an empty profile, no shelves and no
            // English settings.
            Repo::me().set(std::nullopt);
            Repo::folders().set({});
            Repo::english().set(std::nullopt);
        });
        return true;
    }();
    Q_UNUSED(hooked);
}

// The current time from core::now(), as an ISO text in UTC, for the updated_at and read_at
// columns.
QString nowUtc() { return core::json::isoUtc(core::now()); }

// The rows as they are; only a value that is not a row at all is left out.
QList<QJsonObject> objectsOf(const QJsonArray& rows, const char* table) {
    // The identity mapper keeps every object row unchanged; rows::readEach decides which entries
    // count as rows.
    return rows::readEach(rows, table, [](const QJsonObject& o) { return o; });
}

// The update filters only by id; the caller supplies the table and the columns to change.
QCoro::Task<> updateById(QString table, QString id, QJsonObject values) {
    co_await Repo::sb().from(table).eq(QStringLiteral("id"), id).update(values);
}

QCoro::Task<> deleteById(QString table, QString id) {
    co_await Repo::sb().from(table).eq(QStringLiteral("id"), id).delete_();
}

}  // namespace

// Each accessor constructs its static value first and then makes sure the sign-out hook exists, so
// the hook is installed whichever of the three values is touched first.
core::Observable<std::optional<Profile>>& Repo::me() {
    static core::Observable<std::optional<Profile>> v(std::nullopt);
    watchSignOut();
    return v;
}

core::Observable<QList<Folder>>& Repo::folders() {
    static core::Observable<QList<Folder>> v;
    watchSignOut();
    return v;
}

core::Observable<std::optional<EnglishProfile>>& Repo::english() {
    static core::Observable<std::optional<EnglishProfile>> v(std::nullopt);
    watchSignOut();
    return v;
}

// ---- profile ----

QCoro::Task<Profile> Repo::profile() {
    // Reading uid() before any request makes the call throw at once when nobody is signed in.
    // After the await the caller still gets the profile even if the user changed; it is only not
    // published into me().
    const QString user = uid();
    const QJsonObject row = co_await sb().from(QStringLiteral("profiles")).select(QStringLiteral("*"))
                                .eq(QStringLiteral("id"), user).single();
    Profile p = Profile::fromMap(row);
    if (currentUserOrEmpty() == user) me().set(p);
    co_return p;
}

QCoro::Task<> Repo::saveName(QString name, QStringList aliases) {
    QJsonObject values;
    values.insert(QStringLiteral("display_name"), name.trimmed());
    values.insert(QStringLiteral("name_aliases"), QJsonArray::fromStringList(aliases));
    // Both saves write and then reload through profile(), so me() shows the row as the server
    // stored it, not the values sent. A failed write throws before the reload.
    co_await updateById(QStringLiteral("profiles"), uid(), values);
    co_await profile();
}

QCoro::Task<> Repo::saveOnboarding(QString defaultMode, std::optional<int> grade, QStringList roles) {
    QJsonObject values;
    values.insert(QStringLiteral("roles"), QJsonArray::fromStringList(roles));
    // Without a grade the column is set to JSON null rather than left out, so a previous grade is
    // cleared.
    values.insert(QStringLiteral("grade"), grade ? QJsonValue(*grade) : QJsonValue(QJsonValue::Null));
    values.insert(QStringLiteral("default_mode"), defaultMode);
    values.insert(QStringLiteral("onboarded"), true);
    co_await updateById(QStringLiteral("profiles"), uid(), values);
    co_await profile();
}

// ---- shelves ----

QCoro::Task<QList<Folder>> Repo::loadFolders() {
    // Unlike profile(), this uses currentUserOrEmpty, so it does not throw without a session; the
    // request is still sent. If nobody is signed in both before and after, the two empty strings
    // match and the list is published.
    const QString user = currentUserOrEmpty();
    const QJsonArray rows = co_await sb()
                                .from(QStringLiteral("folders"))
                                .select(QStringLiteral("*"))
                                .order(QStringLiteral("sort"), backend::Order::Ascending)
                                .order(QStringLiteral("created_at"), backend::Order::Ascending)
                                .get();
    const QList<Folder> list = rows::readAll<Folder>(rows, "folders");
    if (currentUserOrEmpty() == user) folders().set(list);
    co_return list;
}

QCoro::Task<> Repo::addFolder(QString name, QString color, QString kind) {
    QJsonObject row;
    row.insert(QStringLiteral("name"), name);
    row.insert(QStringLiteral("color"), color);
    row.insert(QStringLiteral("kind"), kind);
    // The new shelf's sort is the size of the list published now. For example, with 3 shelves
    // loaded it gets 3 and lands last. If folders() has not been loaded yet it gets 0, and
    // loadFolders then orders shelves of equal sort by created_at.
    row.insert(QStringLiteral("sort"), int(folders().value().size()));
    co_await sb().from(QStringLiteral("folders")).insert(row);
    co_await loadFolders();
}

QCoro::Task<> Repo::createFolders(QList<NewFolder> list) {
    // An empty list returns before any insert or reload, so the published shelves stay as they
    // are.
    if (list.isEmpty()) co_return;
    QJsonArray rows;
    for (int i = 0; i < list.size(); ++i) {
        QJsonObject row;
        row.insert(QStringLiteral("name"), list[i].name);
        row.insert(QStringLiteral("color"), list[i].color);
        row.insert(QStringLiteral("kind"), list[i].kind);
        // Sort comes from the position in the list, and all rows go out in a single insert.
        row.insert(QStringLiteral("sort"), i);
        rows.append(row);
    }
    co_await sb().from(QStringLiteral("folders")).insert(rows);
    co_await loadFolders();
}

QCoro::Task<> Repo::updateSpace(QString id, QString name, QString persona, std::optional<QString> space,
                                std::optional<QString> targetLang) {
    QJsonObject values;
    // space and target_lang are always written and become null when absent. A blank persona
    // becomes null, but a blank name is left out of the update, so the stored name stays.
    values.insert(QStringLiteral("space"), space ? QJsonValue(*space) : QJsonValue(QJsonValue::Null));
    values.insert(QStringLiteral("target_lang"), targetLang ? QJsonValue(*targetLang) : QJsonValue(QJsonValue::Null));
    const QString p = persona.trimmed();
    values.insert(QStringLiteral("persona"), p.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(p));
    const QString n = name.trimmed();
    if (!n.isEmpty()) values.insert(QStringLiteral("name"), n);
    co_await updateById(QStringLiteral("folders"), id, values);
    co_await loadFolders();
}

QCoro::Task<> Repo::deleteFolder(QString id) {
    co_await deleteById(QStringLiteral("folders"), id);
    co_await loadFolders();
}

// ---- tasks ----

QCoro::Task<> Repo::addTask(QString text, std::optional<QString> recordingId) {
    QJsonObject row;
    row.insert(QStringLiteral("text"), text);
    // recording_id is sent as null when the task is not tied to a recording.
    row.insert(QStringLiteral("recording_id"), recordingId ? QJsonValue(*recordingId) : QJsonValue(QJsonValue::Null));
    row.insert(QStringLiteral("for_me"), true);
    co_await sb().from(QStringLiteral("tasks")).insert(row);
}

QCoro::Task<> Repo::setTaskDone(QString id, bool done) {
    QJsonObject values;
    values.insert(QStringLiteral("done"), done);
    co_await updateById(QStringLiteral("tasks"), id, values);
}

QCoro::Task<> Repo::deleteTask(QString id) { co_await deleteById(QStringLiteral("tasks"), id); }

// ---- memory of a shelf space ----

QCoro::Task<QList<SpaceItem>> Repo::spaceItems(QString folderId) {
    // Sorting learned ascending puts unlearned items (false) first; within each group, higher
    // times and then newer created_at come first.
    const QJsonArray rows = co_await sb()
                                .from(QStringLiteral("space_items"))
                                .select(QStringLiteral("*"))
                                .eq(QStringLiteral("folder_id"), folderId)
                                .order(QStringLiteral("learned"), backend::Order::Ascending)
                                .order(QStringLiteral("times"), backend::Order::Descending)
                                .order(QStringLiteral("created_at"), backend::Order::Descending)
                                .get();
    co_return rows::readAll<SpaceItem>(rows, "space_items");
}

QCoro::Task<> Repo::setItemLearned(QString id, bool learned) {
    QJsonObject values;
    values.insert(QStringLiteral("learned"), learned);
    values.insert(QStringLiteral("updated_at"), nowUtc());
    co_await updateById(QStringLiteral("space_items"), id, values);
}

QCoro::Task<> Repo::deleteSpaceItem(QString id) { co_await deleteById(QStringLiteral("space_items"), id); }

// ---- English practice ----

QCoro::Task<std::optional<EnglishProfile>> Repo::englishProfile() {
    // maybeSingle yields no row instead of failing when the user has none. That empty result is
    // published as well, which clears any earlier value in english().
    const QString user = uid();
    const auto row = co_await sb()
                         .from(QStringLiteral("english_profile"))
                         .select(QStringLiteral("*"))
                         .eq(QStringLiteral("user_id"), user)
                         .maybeSingle();
    std::optional<EnglishProfile> p;
    if (row) p = EnglishProfile::fromMap(*row);
    if (currentUserOrEmpty() == user) english().set(p);
    co_return p;
}

QCoro::Task<> Repo::saveEnglishProfile(EnglishProfile settings) {
    QJsonObject row = settings.toMap();
    row.insert(QStringLiteral("user_id"), uid());
    // The upsert on user_id replaces this user's existing row or inserts one. english() is then
    // set straight from the arguments, without a reload and without the user check that
    // englishProfile makes.
    co_await sb().from(QStringLiteral("english_profile")).onConflict(QStringLiteral("user_id")).upsert(row);
    english().set(settings);
}

QCoro::Task<QList<QJsonObject>> Repo::englishItems() {
    const QJsonArray rows = co_await sb()
                                .from(QStringLiteral("english_items"))
                                .select(QStringLiteral("*"))
                                .eq(QStringLiteral("user_id"), uid())
                                .order(QStringLiteral("learned"), backend::Order::Ascending)
                                .order(QStringLiteral("updated_at"), backend::Order::Descending)
                                .get();
    // The rows are returned as raw objects; unlearned items come first, newest updated_at first
    // within each group.
    co_return objectsOf(rows, "english_items");
}

QCoro::Task<QList<QJsonObject>> Repo::englishSessions() {
    const QJsonArray rows = co_await sb()
                                .from(QStringLiteral("english_sessions"))
                                .select(QStringLiteral("*"))
                                .eq(QStringLiteral("user_id"), uid())
                                .order(QStringLiteral("created_at"), backend::Order::Descending)
                                .limit(60)
                                .get();
    co_return objectsOf(rows, "english_sessions");
}

QCoro::Task<> Repo::englishItemLearned(QString id) {
    QJsonObject values;
    // The call can only mark an item as learned; nothing here sets learned back to false.
    values.insert(QStringLiteral("learned"), true);
    values.insert(QStringLiteral("updated_at"), nowUtc());
    co_await updateById(QStringLiteral("english_items"), id, values);
}

QCoro::Task<> Repo::englishItemDelete(QString id) { co_await deleteById(QStringLiteral("english_items"), id); }

// ---- glossary and support ----

QCoro::Task<QList<QJsonObject>> Repo::vocabulary() {
    const QJsonArray rows = co_await sb()
                                .from(QStringLiteral("vocabulary"))
                                .select(QStringLiteral("*"))
                                .order(QStringLiteral("created_at"), backend::Order::Descending)
                                .get();
    co_return objectsOf(rows, "vocabulary");
}

QCoro::Task<> Repo::addTerm(QString term) {
    QJsonObject row;
    // The term is trimmed before it is stored; the row carries no user column.
    row.insert(QStringLiteral("term"), term.trimmed());
    co_await sb().from(QStringLiteral("vocabulary")).insert(row);
}

QCoro::Task<> Repo::deleteTerm(QString id) { co_await deleteById(QStringLiteral("vocabulary"), id); }

QCoro::Task<> Repo::markSupportRead() {
    QJsonObject values;
    // Only this user's rows with direction "out" and no read_at receive the timestamp, so rows
    // already read keep their first read time.
    values.insert(QStringLiteral("read_at"), nowUtc());
    co_await sb()
        .from(QStringLiteral("support_messages"))
        .eq(QStringLiteral("user_id"), uid())
        .eq(QStringLiteral("direction"), QStringLiteral("out"))
        .isNull(QStringLiteral("read_at"))
        .update(values);
}

}  // namespace app
