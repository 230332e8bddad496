/*
 * Turns a free-space byte count into an estimate of recording time left, at kBytesPerHour per
 * hour, and into the low-space dialog's text.
 */
#include "app/recording/record_space.h"

#include "app/data/storage/device_storage.h"

#include <cmath>

namespace app::record_space {

QString recordingTimeLeft(qint64 free) {
    const double hours = double(free) / double(kBytesPerHour);
    if (hours >= 1.0) return QString::number(hours, 'f', 1) + QStringLiteral(" ч");
    // Below an hour the estimate is whole minutes: 7.5 MiB is 0.5 h, so "30 мин", and nothing free
    // gives "0 мин".
    return QString::number(std::llround(hours * 60.0)) + QStringLiteral(" мин");
}

QString lowSpaceText(qint64 free) {
    return QStringLiteral("Свободно ") + DeviceStorage::fmt(free) + QStringLiteral(" — это примерно ") +
           recordingTimeLeft(free) +
           QStringLiteral(" записи.\n\nМожно удалить с телефона аудио уже обработанных записей: итоги, расшифровки и "
                          "фото останутся.");
}

}  // namespace app::record_space
