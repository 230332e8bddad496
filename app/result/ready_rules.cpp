/*
 * Widget-free rules of the result view, each a plain computation over a recording or its
 * transcript; only photosToAdd also asks the device whether a file exists.
 */
#include "app/result/ready_rules.h"

#include "app/data/storage/local_files.h"

#include <QHash>
#include <algorithm>

namespace app {

QString askLabel(const QString& mode) {
    static const QHash<QString, QString> labels = {
        {QStringLiteral("lesson"), QStringLiteral("Спросить про урок")},
        {QStringLiteral("tutor"), QStringLiteral("Спросить про урок")},
        {QStringLiteral("lecture"), QStringLiteral("Спросить про лекцию")},
        {QStringLiteral("seminar"), QStringLiteral("Спросить про семинар")},
        {QStringLiteral("call"), QStringLiteral("Спросить про звонок")},
        {QStringLiteral("interview"), QStringLiteral("Спросить про собеседование")},
        {QStringLiteral("sales"), QStringLiteral("Спросить про переговоры")},
    };
    // Any mode not in the table, including an empty one, gets the meeting wording.
    return labels.value(mode, QStringLiteral("Спросить про встречу"));
}

int photosToAdd(const Recording& recording) {
    int n = 0;
    for (const auto& v : recording.marks) {
        const QJsonObject m = v.toObject();
        if (m.value(QStringLiteral("type")).toString() != QLatin1String("photo")) continue;
        // A mark whose key is absent or null counts as not uploaded; any other key skips it.
        if (m.contains(QStringLiteral("key")) && !m.value(QStringLiteral("key")).isNull()) continue;
        const QJsonValue path = m.value(QStringLiteral("path"));
        if (path.isString() && LocalFiles::exists(path.toString())) ++n;
    }
    return n;
}

QList<int> speakerNumbers(const QList<Segment>& segments) {
    QList<int> out;
    // Gathered in first-seen order, then sorted: speakers 2, 0, 2, 1 give [0, 1, 2].
    for (const Segment& s : segments)
        if (!out.contains(s.speaker)) out.append(s.speaker);
    std::sort(out.begin(), out.end());
    return out;
}

QJsonObject speakerNamesFrom(const QList<int>& speakers, const QStringList& fields) {
    QJsonObject names;
    // Pairs by index and stops at the shorter list: speakers [0, 3] with fields [" Ann ", ""] give
    // {"0": "Ann"}.
    for (int i = 0; i < speakers.size() && i < fields.size(); ++i) {
        const QString name = fields[i].trimmed();
        if (!name.isEmpty()) names.insert(QString::number(speakers[i]), name);
    }
    return names;
}

}  // namespace app
