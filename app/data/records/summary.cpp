/*
 * Reads a summaries row and its nested parts. Summary::fromMap walks each list, skips entries that
 * are not maps, and hands the map entries to the part readers. Key points with empty text,
 * sections without items and figures without a key are dropped. An event whose date cannot be read
 * is logged and skipped, so the row itself still reads. The three regular expressions are built
 * once, on first use, and then shared.
 */
#include "app/data/records/summary.h"

#include "app/data/log.h"
#include "app/data/records/row_reading.h"
#include "core/error.h"
#include "core/json.h"

#include <QRegularExpression>

namespace app {

using namespace core::json;
using namespace records;

namespace {

// Matches a leading label such as «Типичная ошибка —», «частая ошибка:» or «ВАЖНО!», with any
// spacing around the separator; only a match at the very start counts.
const QRegularExpression& keyPointLabel() {
    // \s must cover non-breaking spaces and the case rule must fold Cyrillic, hence the Unicode option.
    static const QRegularExpression re(
        QStringLiteral("^\\s*(типичная|частая)\\s+ошибка\\s*[:—–-]\\s*|^\\s*важно\\s*[:!—–-]\\s*"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression& eventTime() {
    // \z rather than $: "$" would also accept a final newline.
    static const QRegularExpression re(QStringLiteral("\\A[0-9]{1,2}:[0-9]{2}\\z"));
    return re;
}

const QRegularExpression& eventDate() {
    static const QRegularExpression re(QStringLiteral("\\A([0-9]{4})-([0-9]{2})-([0-9]{2})\\z"));
    return re;
}

}  // namespace

KeyPoint KeyPoint::fromMap(const QJsonObject& m) {
    KeyPoint k;
    QString text = textFormOr(m, QStringLiteral("text"));
    const auto label = keyPointLabel().match(text);
    // Example: "Важно: сдать до пятницы" becomes "сдать до пятницы"; a text that is only a label,
    // such as "Важно!", becomes empty and is later dropped.
    if (label.hasMatch()) text.remove(label.capturedStart(), label.capturedLength());
    k.text = text.trimmed();
    k.kind = textFormOr(m, QStringLiteral("kind"), QStringLiteral("note"));
    k.tSec = wholeNumber(m, QStringLiteral("t_sec"));
    return k;
}

Figure Figure::fromMap(const QJsonObject& m) {
    Figure f;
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
    // Only the first ten characters must have the form YYYY-MM-DD, so a full timestamp still gives
    // its day; a value of that form that names no real day, such as month 13 or February 31, gives
    // an invalid date and throws.
    const auto parts = eventDate().match(dateText.left(10));
    const QDate day = parts.hasMatch()
                          ? QDate(parts.captured(1).toInt(), parts.captured(2).toInt(), parts.captured(3).toInt())
                          : QDate();
    if (!day.isValid()) throw core::Error(QStringLiteral("Неверная дата события: «%1»").arg(dateText));
    e.date = day.startOfDay();

    const auto timeValue = m.value(QStringLiteral("time"));
    // A time of any other shape, or one that is not a text, is dropped without a message; the
    // event is kept as a whole-day event.
    if (timeValue.isString() && eventTime().match(timeValue.toString()).hasMatch()) e.time = timeValue.toString();
    e.kind = textFormOr(m, QStringLiteral("kind"), QStringLiteral("other"));
    return e;
}

QDateTime EventItem::start() const {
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
        if (!k.text.isEmpty()) s.keyPoints.append(std::move(k));
    }

    for (const auto& v : arrayOr(m, QStringLiteral("sections"))) {
        if (!v.isObject()) continue;
        const auto o = v.toObject();
        SummarySection section{textFormOr(o, QStringLiteral("title")), textForms(arrayOr(o, QStringLiteral("items")))};
        if (!section.items.isEmpty()) s.sections.append(std::move(section));
    }

    s.explanations = mapsOnly(arrayOr(m, QStringLiteral("explanations")));

    // recording_id is read once for the whole row and given to every event; when it is missing,
    // each event gets an empty id.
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

}  // namespace app
