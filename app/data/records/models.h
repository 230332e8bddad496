#pragma once
// The application's in-memory records, read from backend rows (QJsonObject, as the backend client delivers them).
// Each fromMap applies the reading rules of its row exactly and throws core::Error when the row cannot be read:
// a required value is missing, or a value has the wrong type in a field that is not read as a text form.
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace app {

// One row of the table `recordings`.
struct Recording {
    QString id;
    QString title;
    QString mode;
    QString status;
    std::optional<QString> stage;
    std::optional<QString> error;
    std::optional<QString> localAudio;
    // The audio's storage object, once the upload has finished.
    std::optional<QString> audioPath;
    std::optional<qint64> durationSec;
    // Speaker number in decimal -> the name the user gave.
    QJsonObject speakerNames;
    std::optional<QString> folderId;
    std::optional<QString> suggestedFolderId;
    bool favorite = false;
    QDateTime recordedAt;
    std::optional<QDateTime> processedAt;
    // The marks list: only map entries, in the order the moments were marked ("type", "t", "path", "key").
    QJsonArray marks;

    static Recording fromMap(const QJsonObject& m);

    [[nodiscard]] bool inProgress() const;
    // Photo marks taken while recording whose file is on this device and not uploaded yet.
    [[nodiscard]] int pendingPhotos() const;
    // The stored name as it is (spaces included) unless it is blank; otherwise "Спикер <i>".
    [[nodiscard]] QString speakerName(int i) const;
};

struct SummarySection {
    QString title;
    QStringList items;
};

struct KeyPoint {
    QString text;
    QString kind;
    std::optional<qint64> tSec;

    // The text loses a leading «Важно:» / «Типичная ошибка —» label; an empty result is dropped by Summary.
    static KeyPoint fromMap(const QJsonObject& m);
};

// A board photo placed in a summary.
struct Figure {
    std::optional<QString> key;
    std::optional<qint64> tSec;
    QString caption;
    std::optional<QString> section;

    static Figure fromMap(const QJsonObject& m);
};

// A dated event taken from a summary's events.
struct EventItem {
    QString recordingId;
    QString title;
    // The calendar day at local midnight.
    QDateTime date;
    // "H:MM" or "HH:MM" as given (hours and minutes are not range-checked), or none.
    std::optional<QString> time;
    QString kind;
    std::optional<QString> recordingTitle;

    static EventItem fromMap(const QJsonObject& m, const QString& recordingId,
                             const std::optional<QString>& recordingTitle = std::nullopt);

    // The day, or the day at the given wall-clock time; hours and minutes past their range roll over (24:30 is
    // the next day at 00:30).
    [[nodiscard]] QDateTime start() const;
};

// One row of the table `summaries`.
struct Summary {
    QString summary;
    QStringList decisions;
    QStringList openQuestions;
    // Map entries with "person" and "area".
    QJsonArray responsibilities;
    QList<KeyPoint> keyPoints;
    QList<SummarySection> sections;
    // Map entries with "topic", "t_sec" and "answer".
    QJsonArray explanations;
    QList<EventItem> events;
    QList<Figure> figures;

    static Summary fromMap(const QJsonObject& m);
};

// One row of the table `segments`.
struct Segment {
    qint64 id = 0;
    int speaker = 0;
    qint64 startMs = 0;
    QString text;

    static Segment fromMap(const QJsonObject& m);
};

// Consecutive segments of one speaker.
struct Turn {
    int speaker = 0;
    qint64 startMs = 0;
    QStringList texts;
};

QList<Turn> groupTurns(const QList<Segment>& segments);

// "MM:SS" below an hour, "H:MM:SS" from an hour on; none gives the empty text, a negative length reads as 0.
QString fmtDuration(std::optional<qint64> seconds);
QString fmtMs(qint64 ms);

// The user's row of the table `profiles`.
struct Profile {
    std::optional<QString> displayName;
    QStringList nameAliases;
    QStringList roles;
    std::optional<qint64> grade;
    bool onboarded = false;
    bool isAdmin = false;

    static Profile fromMap(const QJsonObject& m);
};

// One row of the table `folders`: a shelf.
struct Folder {
    QString id;
    QString name;
    QString color = QStringLiteral("#8B7CFF");
    QString kind = QStringLiteral("other");
    std::optional<QString> space;
    std::optional<QString> persona;
    std::optional<QString> targetLang;

    static Folder fromMap(const QJsonObject& m);
    [[nodiscard]] bool isTutor() const;
};

// One row of the table `tasks`.
struct TaskItem {
    QString id;
    std::optional<QString> recordingId;
    QString text;
    std::optional<QString> assignee;
    std::optional<QString> dueText;
    // As written: a plain date is local midnight, an offset is kept (no conversion to local time).
    std::optional<QDateTime> dueDate;
    bool forMe = false;
    bool done = false;

    static TaskItem fromMap(const QJsonObject& m);
};

// One row of the table `space_items`: an entry of a shelf space's memory.
struct SpaceItem {
    QString id;
    QString type;
    QString text;
    std::optional<QString> fix;
    std::optional<QString> note;
    std::optional<QString> example;
    std::optional<QString> recordingId;
    std::optional<qint64> tSec;
    qint64 times = 1;
    bool learned = false;

    static SpaceItem fromMap(const QJsonObject& m);
};

// One row of the table `support_messages`.
struct SupportMsg {
    QString id;
    // Written by the user (direction "in"); anything else is the support staff's.
    bool mine = false;
    QString text;
    QDateTime createdAt;
    std::optional<QDateTime> readAt;

    static SupportMsg fromMap(const QJsonObject& m);
};

// The user's English-practice settings (table `english_profile`, one row per user).
struct EnglishProfile {
    QString level = QStringLiteral("B1");
    QString goal = QStringLiteral("speak");
    QStringList interests;
    // Weekday numbers, 1 = Monday.
    QList<int> days;
    std::optional<QString> time;
    int minutes = 15;
    QString correction = QStringLiteral("end");
    QString explainLang = QStringLiteral("ru");

    // The defaults of a row read without values (no time).
    EnglishProfile() = default;
    // New settings for the given weekdays, practising at 19:00.
    explicit EnglishProfile(QList<int> weekdays);

    static EnglishProfile fromMap(const QJsonObject& m);
    // The row to write, stamped with the current time; the repository adds the user id.
    [[nodiscard]] QJsonObject toMap() const;
};

// The seven notification settings (kept in preferences by the notifications service).
struct NotifSettings {
    bool ready = true;
    bool tests = true;
    bool meetings = true;
    bool deadlines = true;
    bool digest = false;
    int morningHour = 8;
    int eveningHour = 19;
};

}  // namespace app
