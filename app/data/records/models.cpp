/*
 * Turns backend rows (QJsonObject) into the record types, plus a few helpers around them. Every
 * fromMap builds a default value and fills it field by field through the core::json readers, so
 * required keys throw core::Error while optional ones fall back. Instants are moved onto the local
 * wall clock with localTime, except a task's due date. Lists inside rows are filtered on the way
 * in: non-maps are dropped, empty points and sections are skipped, and unreadable events are
 * logged and skipped. groupTurns and the duration formatters work on values already read.
 */
#include "app/data/records/models.h"
#include "app/data/log.h"
#include "app/data/records/local_time.h"

#include "core/clock.h"
#include "core/error.h"
#include "core/json.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace app {

using namespace core::json;

namespace {

// Missing and null count alike in every reader below.
bool absent(const QJsonValue& v) { return v.isUndefined() || v.isNull(); }

// A text of a small set of values (a recording's mode, its status, its stage) is one of the same few in thousands of
// rows: each row takes the one copy of its value instead of a copy of its own. Per thread, as rows may be read on
// a worker; the pool keeps only short values, and only the first few it meets.
QString pooled(QString text) {
    constexpr qsizetype kMostValues = 64;
    constexpr qsizetype kLongest = 32;
    thread_local QSet<QString> pool;
    // Texts longer than kLongest are never pooled; after kMostValues distinct values, new ones
    // pass through unshared, while values already pooled are still shared.
    if (text.size() > kLongest) return text;
    // A hit returns the pool's copy, so the row's text shares that copy's data and the argument is
    // released.
    if (const auto it = pool.constFind(text); it != pool.constEnd()) return *it;
    if (pool.size() < kMostValues) pool.insert(text);
    return text;
}

std::optional<QString> pooled(std::optional<QString> text) {
    // None stays none; a present text goes through the pool above.
    if (text) text = pooled(std::move(*text));
    return text;
}

// The text form of a value, or the fallback when the key is missing or null.
QString textFormOr(const QJsonObject& m, const QString& key, const QString& fallback = {}) {
    const auto v = m.value(key);
    // Only absence or null picks the fallback; an empty text is kept as it is.
    return absent(v) ? fallback : textForm(v);
}

// Only the map entries of a list, each copied.
QJsonArray mapsOnly(const QJsonArray& list) {
    QJsonArray out;
    // Entries that are not maps are dropped without error, and the order is kept.
    for (const auto& v : list)
        if (v.isObject()) out.append(v.toObject());
    return out;
}

QStringList textForms(const QJsonArray& list) {
    QStringList out;
    out.reserve(list.size());
    // Every entry is converted and none is dropped, so the result has the list's length.
    for (const auto& v : list) out.append(textForm(v));
    return out;
}

// A list of texts: every entry must be a text.
QStringList texts(const QJsonObject& m, const QString& key) {
    QStringList out;
    for (const auto& v : arrayOr(m, key)) {
        // The first non-text entry fails the whole row, and the message names the key.
        if (!v.isString()) throw core::Error(QStringLiteral("Поле «%1»: ожидался список текстов").arg(key));
        out.append(v.toString());
    }
    return out;
}

std::optional<QDateTime> optLocalTime(const QJsonObject& m, const QString& key) {
    auto t = optDateTime(m, key, Zone::AsWritten);
    // A present value is moved onto the local wall clock; none stays none.
    return t ? std::optional<QDateTime>(localTime(*t)) : std::nullopt;
}

const QRegularExpression& keyPointLabel() {
    // \s must cover non-breaking spaces and the case rule must fold Cyrillic, hence the Unicode option.
    static const QRegularExpression re(
        QStringLiteral("^\\s*(типичная|частая)\\s+ошибка\\s*[:—–-]\\s*|^\\s*важно\\s*[:!—–-]\\s*"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// One or two hour digits and two minute digits, with no range check, so "25:99" passes and start()
// rolls it over.
const QRegularExpression& eventTime() {
    // \z rather than $: "$" would also accept a final newline.
    static const QRegularExpression re(QStringLiteral("\\A[0-9]{1,2}:[0-9]{2}\\z"));
    return re;
}

const QRegularExpression& eventDate() {
    // Exactly four, two and two digits; EventItem::fromMap applies it to the first ten characters
    // only, and QDate then rejects impossible days.
    static const QRegularExpression re(QStringLiteral("\\A([0-9]{4})-([0-9]{2})-([0-9]{2})\\z"));
    return re;
}

}  // namespace

// --- Recording ---------------------------------------------------------------------------------------------

Recording Recording::fromMap(const QJsonObject& m) {
    Recording r;
    r.id = reqString(m, QStringLiteral("id"));
    r.title = stringOr(m, QStringLiteral("title"), QStringLiteral("Новая запись"));
    // The fallback mode depends on source: exactly the text "call" gives "call", and anything
    // else, absence included, gives "meeting".
    const bool fromCall = m.value(QStringLiteral("source")) == QJsonValue(QStringLiteral("call"));
    r.mode = pooled(stringOr(m, QStringLiteral("mode"), fromCall ? QStringLiteral("call") : QStringLiteral("meeting")));
    r.status = pooled(stringOr(m, QStringLiteral("status"), QStringLiteral("uploading")));
    r.stage = pooled(optString(m, QStringLiteral("stage")));
    r.error = optString(m, QStringLiteral("error"));
    r.localAudio = optString(m, QStringLiteral("local_audio"));
    r.audioPath = optString(m, QStringLiteral("audio_path"));
    r.durationSec = optInt(m, QStringLiteral("duration_sec"));
    r.speakerNames = objectOr(m, QStringLiteral("speaker_names"));
    r.folderId = optString(m, QStringLiteral("folder_id"));
    r.suggestedFolderId = optString(m, QStringLiteral("suggested_folder_id"));
    r.favorite = boolOr(m, QStringLiteral("favorite"), false);
    // recorded_at is required, so a missing or unreadable value fails the whole row; the value
    // read is moved onto the local wall clock.
    r.recordedAt = localTime(reqDateTime(m, QStringLiteral("recorded_at"), Zone::AsWritten));
    r.processedAt = optLocalTime(m, QStringLiteral("processed_at"));
    // Only map entries of marks are kept, so pendingPhotos can read each one as an object.
    r.marks = mapsOnly(arrayOr(m, QStringLiteral("marks")));
    return r;
}

bool Recording::inProgress() const {
    // Any status outside these three, unknown ones included, counts as not in progress.
    return status == QLatin1String("uploading") || status == QLatin1String("queued") ||
           status == QLatin1String("processing");
}

int Recording::pendingPhotos() const {
    int n = 0;
    for (const auto& v : marks) {
        const auto mark = v.toObject();
        // Counted: photo marks that have a path but no key, with a null key counting as none; a
        // photo that has both is not counted.
        if (mark.value(QStringLiteral("type")) == QJsonValue(QStringLiteral("photo")) &&
            !absent(mark.value(QStringLiteral("path"))) && absent(mark.value(QStringLiteral("key"))))
            ++n;
    }
    return n;
}

QString Recording::speakerName(int i) const {
    // Names are keyed by the decimal index, so speaker 2 reads the key "2".
    const auto v = speakerNames.value(QString::number(i));
    if (!absent(v)) {
        const QString name = textForm(v);
        // A blank or whitespace-only name falls back to the numbered label; a usable name is
        // returned untrimmed.
        if (!name.trimmed().isEmpty()) return name;
    }
    return QStringLiteral("Спикер %1").arg(i);
}

// --- Summary and its parts ---------------------------------------------------------------------------------

KeyPoint KeyPoint::fromMap(const QJsonObject& m) {
    KeyPoint k;
    QString text = textFormOr(m, QStringLiteral("text"));
    const auto label = keyPointLabel().match(text);
    // Only a label at the very start is removed, and only once; trimming follows, and a point that
    // was nothing but a label ends up empty, which Summary::fromMap skips.
    if (label.hasMatch()) text.remove(label.capturedStart(), label.capturedLength());
    k.text = text.trimmed();
    k.kind = textFormOr(m, QStringLiteral("kind"), QStringLiteral("note"));
    k.tSec = wholeNumber(m, QStringLiteral("t_sec"));
    return k;
}

Figure Figure::fromMap(const QJsonObject& m) {
    Figure f;
    // A figure without key reads fine here, but Summary::fromMap leaves it out.
    f.key = optString(m, QStringLiteral("key"));
    f.tSec = wholeNumber(m, QStringLiteral("t_sec"));
    f.caption = textFormOr(m, QStringLiteral("caption"));
    f.section = optString(m, QStringLiteral("section"));
    return f;
}

EventItem EventItem::fromMap(const QJsonObject& m, const QString& recordingId,
                             const std::optional<QString>& recordingTitle) {
    EventItem e;
    e.recordingId = recordingId;
    e.recordingTitle = recordingTitle;
    e.title = textFormOr(m, QStringLiteral("title"));

    const QString dateText = textFormOr(m, QStringLiteral("date"));
    // Only the first ten characters must match, so a date followed by a time part still reads; an
    // unmatched date, or an impossible one such as month 13, throws with the whole text.
    const auto parts = eventDate().match(dateText.left(10));
    const QDate day = parts.hasMatch()
                          ? QDate(parts.captured(1).toInt(), parts.captured(2).toInt(), parts.captured(3).toInt())
                          : QDate();
    if (!day.isValid()) throw core::Error(QStringLiteral("Неверная дата события: «%1»").arg(dateText));
    // Kept as the start of that day; start() and the planner take its date part.
    e.date = day.startOfDay();

    const auto timeValue = m.value(QStringLiteral("time"));
    // A time that is not a text, or that does not match, is dropped without error and leaves the
    // event untimed.
    if (timeValue.isString() && eventTime().match(timeValue.toString()).hasMatch()) e.time = timeValue.toString();
    e.kind = textFormOr(m, QStringLiteral("kind"), QStringLiteral("other"));
    return e;
}

QDateTime EventItem::start() const {
    // Without a time, the day's start is returned as it is.
    if (!time) return date;
    const auto hm = time->split(QLatin1Char(':'));
    // Normalised on the wall clock, so the day's 10:00 stays 10:00 on a day that changes to or from summer time.
    const qint64 minutes = hm.at(0).toLongLong() * 60 + hm.at(1).toLongLong();
    return QDateTime(date.date().addDays(minutes / (24 * 60)),
                     QTime(static_cast<int>(minutes % (24 * 60)) / 60, static_cast<int>(minutes % 60)));
}

Summary Summary::fromMap(const QJsonObject& m) {
    Summary s;
    s.summary = stringOr(m, QStringLiteral("summary"), QString());
    s.decisions = textForms(arrayOr(m, QStringLiteral("decisions")));
    s.openQuestions = textForms(arrayOr(m, QStringLiteral("open_questions")));
    s.responsibilities = mapsOnly(arrayOr(m, QStringLiteral("responsibilities")));

    for (const auto& v : arrayOr(m, QStringLiteral("key_points"))) {
        if (!v.isObject()) continue;
        auto k = KeyPoint::fromMap(v.toObject());
        // Non-map entries and empty points are left out, so keyPoints may be shorter than the
        // row's list.
        if (!k.text.isEmpty()) s.keyPoints.append(std::move(k));
    }

    for (const auto& v : arrayOr(m, QStringLiteral("sections"))) {
        if (!v.isObject()) continue;
        const auto o = v.toObject();
        SummarySection section{textFormOr(o, QStringLiteral("title")), textForms(arrayOr(o, QStringLiteral("items")))};
        // A section with no items is dropped even when it has a title.
        if (!section.items.isEmpty()) s.sections.append(std::move(section));
    }

    s.explanations = mapsOnly(arrayOr(m, QStringLiteral("explanations")));

    // A missing recording_id gives every event an empty id rather than a failure.
    const QString recordingId = textFormOr(m, QStringLiteral("recording_id"));
    for (const auto& v : arrayOr(m, QStringLiteral("events"))) {
        if (!v.isObject()) continue;
        // One unreadable event must not hide the others.
        try {
            s.events.append(EventItem::fromMap(v.toObject(), recordingId));
        } catch (const core::Error& e) {
            qCWarning(lcRecords) << "skipped an unreadable event of a summary:" << e.message();
        }
    }

    for (const auto& v : arrayOr(m, QStringLiteral("figures"))) {
        if (!v.isObject()) continue;
        auto f = Figure::fromMap(v.toObject());
        if (f.key) s.figures.append(std::move(f));
    }
    return s;
}

// --- Transcript ----------------------------------------------------------------------------------------------

Segment Segment::fromMap(const QJsonObject& m) {
    Segment s;
    // All four fields are required; the speaker is narrowed to int from the integer read.
    s.id = reqInt(m, QStringLiteral("id"));
    s.speaker = static_cast<int>(reqInt(m, QStringLiteral("speaker")));
    s.startMs = reqInt(m, QStringLiteral("start_ms"));
    s.text = reqString(m, QStringLiteral("text"));
    return s;
}

QList<Turn> groupTurns(const QList<Segment>& segments) {
    QList<Turn> turns;
    for (const auto& s : segments) {
        // Only consecutive segments of one speaker merge: speakers 1, 1, 2, 1 give three turns,
        // and each turn keeps the start of its first segment.
        if (!turns.isEmpty() && turns.last().speaker == s.speaker)
            turns.last().texts.append(s.text);
        else
            turns.append(Turn{s.speaker, s.startMs, QStringList{s.text}});
    }
    return turns;
}

// 59 gives "00:59", 3600 gives "1:00:00", and negatives read as 0.
QString fmtDuration(std::optional<qint64> seconds) {
    if (!seconds) return {};
    const qint64 s = std::max<qint64>(*seconds, 0);
    const qint64 h = s / 3600, m = (s % 3600) / 60, x = s % 60;
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (h == 0) return two(m) + QLatin1Char(':') + two(x);
    return QString::number(h) + QLatin1Char(':') + two(m) + QLatin1Char(':') + two(x);
}

// Integer division truncates toward zero, so 1999 ms reads as 1 second, and -1500 ms as -1 and
// then 0.
QString fmtMs(qint64 ms) { return fmtDuration(ms / 1000); }

// --- Account and other records -------------------------------------------------------------------------------

Profile Profile::fromMap(const QJsonObject& m) {
    Profile p;
    p.displayName = optString(m, QStringLiteral("display_name"));
    // Aliases and roles must be lists of texts; one non-text entry fails the row.
    p.nameAliases = texts(m, QStringLiteral("name_aliases"));
    p.roles = texts(m, QStringLiteral("roles"));
    p.grade = optInt(m, QStringLiteral("grade"));
    p.onboarded = boolOr(m, QStringLiteral("onboarded"), false);
    p.isAdmin = boolOr(m, QStringLiteral("is_admin"), false);
    return p;
}

// Only id and name are required; color and kind keep the struct's defaults when absent.
Folder Folder::fromMap(const QJsonObject& m) {
    Folder f;
    f.id = reqString(m, QStringLiteral("id"));
    f.name = reqString(m, QStringLiteral("name"));
    f.color = stringOr(m, QStringLiteral("color"), f.color);
    f.kind = stringOr(m, QStringLiteral("kind"), f.kind);
    f.space = optString(m, QStringLiteral("space"));
    f.persona = optString(m, QStringLiteral("persona"));
    f.targetLang = optString(m, QStringLiteral("target_lang"));
    return f;
}

// A missing space compares unequal, so such a folder is not a tutor.
bool Folder::isTutor() const { return space == QStringLiteral("tutor"); }

TaskItem TaskItem::fromMap(const QJsonObject& m) {
    TaskItem t;
    t.id = reqString(m, QStringLiteral("id"));
    t.recordingId = optString(m, QStringLiteral("recording_id"));
    t.text = reqString(m, QStringLiteral("text"));
    t.assignee = optString(m, QStringLiteral("assignee"));
    t.dueText = optString(m, QStringLiteral("due_text"));
    // The due date stays in the zone as written and is not moved to local time as recording times
    // are; the planner and the digest take its date part as it stands.
    t.dueDate = optDateTime(m, QStringLiteral("due_date"), Zone::AsWritten);
    // Both default to false, so the planner reminds only of rows that say for_me true.
    t.forMe = boolOr(m, QStringLiteral("for_me"), false);
    t.done = boolOr(m, QStringLiteral("done"), false);
    return t;
}

SpaceItem SpaceItem::fromMap(const QJsonObject& m) {
    SpaceItem s;
    s.id = reqString(m, QStringLiteral("id"));
    s.type = reqString(m, QStringLiteral("type"));
    s.text = stringOr(m, QStringLiteral("text"), QString());
    s.fix = optString(m, QStringLiteral("fix"));
    s.note = optString(m, QStringLiteral("note"));
    s.example = optString(m, QStringLiteral("example"));
    s.recordingId = optString(m, QStringLiteral("recording_id"));
    s.tSec = optInt(m, QStringLiteral("t_sec"));
    // An absent times counts as 1.
    s.times = optInt(m, QStringLiteral("times")).value_or(1);
    s.learned = boolOr(m, QStringLiteral("learned"), false);
    return s;
}

SupportMsg SupportMsg::fromMap(const QJsonObject& m) {
    SupportMsg s;
    s.id = reqString(m, QStringLiteral("id"));
    // Mine only when direction is exactly the text "in"; any other or missing value is not mine.
    s.mine = m.value(QStringLiteral("direction")) == QJsonValue(QStringLiteral("in"));
    s.text = textFormOr(m, QStringLiteral("text"));
    // created_at is required; read_at may be missing.
    s.createdAt = localTime(reqDateTime(m, QStringLiteral("created_at"), Zone::AsWritten));
    s.readAt = optLocalTime(m, QStringLiteral("read_at"));
    return s;
}

// Only this constructor sets a time; fromMap starts from the default one, so a row without time
// has none.
EnglishProfile::EnglishProfile(QList<int> weekdays) : days(std::move(weekdays)), time(QStringLiteral("19:00")) {}

EnglishProfile EnglishProfile::fromMap(const QJsonObject& m) {
    EnglishProfile e;
    e.level = stringOr(m, QStringLiteral("level"), e.level);
    e.goal = stringOr(m, QStringLiteral("goal"), e.goal);
    e.interests = texts(m, QStringLiteral("interests"));
    for (const auto& v : arrayOr(m, QStringLiteral("days"))) {
        // One non-number entry fails the whole row; numbers are truncated toward zero, so 3.7
        // reads as 3.
        if (!v.isDouble()) throw core::Error(QStringLiteral("Поле «days»: ожидался список чисел"));
        e.days.append(static_cast<int>(std::trunc(v.toDouble())));
    }
    e.time = optString(m, QStringLiteral("time"));
    // An absent minutes keeps 15.
    e.minutes = static_cast<int>(wholeNumber(m, QStringLiteral("minutes")).value_or(e.minutes));
    e.correction = stringOr(m, QStringLiteral("correction"), e.correction);
    e.explainLang = stringOr(m, QStringLiteral("explain_lang"), e.explainLang);
    return e;
}

QJsonObject EnglishProfile::toMap() const {
    QJsonArray dayList;
    for (int d : days) dayList.append(d);
    QJsonObject row;
    row.insert(QStringLiteral("level"), level);
    row.insert(QStringLiteral("goal"), goal);
    row.insert(QStringLiteral("interests"), QJsonArray::fromStringList(interests));
    row.insert(QStringLiteral("days"), dayList);
    // None is written as an explicit null, so the key is always present.
    row.insert(QStringLiteral("time"), time ? QJsonValue(*time) : QJsonValue(QJsonValue::Null));
    row.insert(QStringLiteral("minutes"), minutes);
    row.insert(QStringLiteral("correction"), correction);
    row.insert(QStringLiteral("explain_lang"), explainLang);
    // Stamped with core::now() at each call, so two calls on one profile can differ.
    row.insert(QStringLiteral("updated_at"), isoUtc(core::now()));
    return row;
}

}  // namespace app
