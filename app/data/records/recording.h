#pragma once
// A row of the table `recordings`: one recording and where it stands in processing.
// Read from a backend row (QJsonObject, as the backend client delivers it): fromMap applies the row's reading
// rules exactly and throws core::Error when the row cannot be read (a required value is missing, or a value
// has the wrong type in a field that is not read as a text form).
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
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

}  // namespace app
