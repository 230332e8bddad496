#pragma once
// A long meeting made up in memory: segments of Russian speech by a few speakers, evenly spread over the length.
// The same seed gives the same transcript, so tests, the benchmark and the screenshots see one text.
#include "app/data/records/models.h"

#include <QList>
#include <QStringList>
#include <cstdint>

namespace testing {

inline QList<app::Segment> longTranscript(int segments = 3000, qint64 lengthMs = 3LL * 3600 * 1000, int speakers = 4,
                                          std::uint32_t seed = 7) {
    static const QStringList words = QStringLiteral(
        "давайте вернёмся к бюджету на следующий квартал потому что отдел продаж просит ещё двух человек а маркетинг "
        "хочет запустить рекламу в регионах и мы должны понять сколько это стоит и когда окупится я предлагаю "
        "сначала посчитать текущие расходы потом сравнить их с планом и только после этого принимать решение по "
        "найму кстати клиенты из Новосибирска жалуются на сроки доставки поэтому логистику тоже надо обсудить "
        "отдельно хорошо согласен но мне кажется что вопрос с поставщиком важнее давайте запишем это в задачи "
        "и назначим ответственного до пятницы")
                                         .split(QLatin1Char(' '));
    std::uint32_t state = seed;
    const auto next = [&state](std::uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    };
    QList<app::Segment> out;
    out.reserve(segments);
    int speaker = 1;
    for (int i = 0; i < segments; ++i) {
        if (i > 0 && next(3) == 0) speaker = 1 + int(next(std::uint32_t(speakers)));
        const int count = 6 + int(next(28));
        QStringList said;
        for (int w = 0; w < count; ++w) said << words[int(next(std::uint32_t(words.size())))];
        QString text = said.join(QLatin1Char(' '));
        text[0] = text[0].toUpper();
        text += next(4) == 0 ? QStringLiteral("?") : QStringLiteral(".");
        out.append(app::Segment{i + 1, speaker, lengthMs * i / segments, text});
    }
    return out;
}

}  // namespace testing
