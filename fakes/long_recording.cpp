/*
 * Builds one deterministic lecture recording as JSON rows: the recording, its summary, transcript
 * segments and tasks. It can also insert them into a FakeBackend. All text is fixed. Only the ids
 * passed in and the transcript vary, and the transcript comes from a generator reseeded
 * identically on every call, so equal arguments give equal output. hours scales the segment count
 * and duration_sec in thirds of the LongRecording constants. Key points, figures, events and
 * explanations keep times based on the full kDurationSec.
 */
#include "fakes/long_recording.h"

#include "fakes/fake_backend.h"

#include <QStringList>
#include <array>

namespace fakes {
namespace {

const QString kTitle = QStringLiteral(
    "Лекция по линейной алгебре: собственные значения, жорданова форма и приложения к системам дифференциальных "
    "уравнений");

// What the lecturer (speaker 1) and three students say; a segment is one to three of these.
const std::array<const char*, 24> kLecturer = {
    "Давайте вспомним, что мы называем собственным вектором линейного оператора.",
    "Вектор, который оператор только растягивает, не меняя его направления, и есть собственный.",
    "Запишем характеристический многочлен и найдём его корни.",
    "Обратите внимание: алгебраическая кратность корня не всегда равна геометрической.",
    "Если базис из собственных векторов есть, матрица приводится к диагональному виду.",
    "Когда такого базиса нет, на помощь приходит жорданова нормальная форма.",
    "Каждая жорданова клетка отвечает одному собственному значению и одной цепочке присоединённых векторов.",
    "Сейчас я нарисую на доске схему, по которой удобно строить жорданов базис.",
    "Размер наибольшей клетки равен степени, в которой множитель входит в минимальный многочлен.",
    "Теперь перейдём к системам линейных дифференциальных уравнений с постоянными коэффициентами.",
    "Решение системы записывается через экспоненту матрицы, умноженную на начальный вектор.",
    "Экспоненту жордановой клетки считать легко: она раскладывается на скаляр и нильпотентную часть.",
    "Это частая ошибка на контрольной: забывают множитель t в присоединённых решениях.",
    "Проверим ответ подстановкой, это занимает минуту и спасает от потери баллов.",
    "Следующий пример разберём подробно, потому что похожий будет в домашнем задании.",
    "Запишите, пожалуйста, это определение, оно понадобится на экзамене.",
    "Заметьте, что след матрицы равен сумме собственных значений с учётом кратности.",
    "А определитель равен их произведению, это удобно для быстрой проверки.",
    "Сделаем небольшой перерыв на пять минут, потом продолжим.",
    "Итак, продолжаем: вернёмся к матрице, которую мы оставили на доске.",
    "Если собственные значения комплексные, решения удобно записать через синусы и косинусы.",
    "Устойчивость нулевого решения определяется знаками вещественных частей собственных значений.",
    "На следующей неделе будет контрольная по первым трём темам курса.",
    "Вопросы по этой части есть? Если нет, двигаемся дальше.",
};
// Drawn only for speakers 2 and up.
const std::array<const char*, 12> kStudents = {
    "А почему геометрическая кратность не может быть больше алгебраической?",
    "Можно ещё раз показать, как строится цепочка присоединённых векторов?",
    "То есть если минимальный многочлен без кратных корней, то матрица диагонализуема?",
    "Я не успел записать последнюю формулу, можно её повторить?",
    "А на контрольной можно пользоваться своими конспектами?",
    "Получается, что экспонента нильпотентной матрицы — это конечная сумма?",
    "У меня в примере получилось собственное значение два кратности три.",
    "Понятно, спасибо.",
    "А если матрица симметричная, то жорданова форма всегда диагональная?",
    "Мы это будем доказывать или достаточно знать формулировку?",
    "Можно выложить фото доски в общий чат группы?",
    "Кажется, в третьей строке ошибка в знаке.",
};

// A fixed sequence, so every call gives the same transcript.
struct Lcg {
    // Set by aggregate initialisation; the whole sequence follows from this one value.
    quint32 state;
    quint32 next() {
        // A linear congruential step modulo 2^32 through unsigned wrap-around. next() returns the
        // top 24 bits, 0 to 16777215.
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    // n must be positive. The result runs from 0 to n−1, with a slight bias from the modulo.
    int below(int n) { return int(next() % quint32(n)); }
};

QJsonArray segmentsFor(const QString& id, int hours) {
    QJsonArray out;
    // Each call starts from the same seed, and id does not feed the generator, so a shorter
    // transcript is a prefix of a longer one. Adding, removing or reordering any rng call changes
    // every later segment.
    Lcg rng{20261112u};
    // Division comes first. hours = 3 gives kSegments/3*3 segments, while kSegments = 100 with
    // hours = 1 would give 33.
    const int count = LongRecording::kSegments / 3 * hours;
    // step is one slot of the full kDurationSec whatever hours is. It must be at least 2 ms,
    // because below(step / 2) needs a positive bound.
    const qint64 step = qint64(LongRecording::kDurationSec) * 1000 / LongRecording::kSegments;
    int speaker = 1;
    for (int i = 0; i < count; ++i) {
        // The lecturer speaks most; a student now and then, who is answered.
        speaker = speaker != 1 ? 1 : (rng.below(5) == 0 ? 2 + rng.below(LongRecording::kSpeakers - 1) : 1);
        QStringList parts;
        // The lecturer says one to three sentences and a student one; a sentence may repeat within
        // a segment.
        const int sentences = speaker == 1 ? 1 + rng.below(3) : 1;
        for (int s = 0; s < sentences; ++s)
            parts << QString::fromUtf8(speaker == 1 ? kLecturer[rng.below(int(kLecturer.size()))]
                                                    : kStudents[rng.below(int(kStudents.size()))]);
        // start_ms lies in the first half of slot i, so starts strictly increase: with step 5000,
        // segment 3 starts between 15000 and 17499. id counts from 1 and idx from 0.
        out.append(QJsonObject{{QStringLiteral("id"), i + 1},
                               {QStringLiteral("idx"), i},
                               {QStringLiteral("recording_id"), id},
                               {QStringLiteral("speaker"), speaker},
                               {QStringLiteral("start_ms"), i * step + rng.below(int(step / 2))},
                               {QStringLiteral("text"), parts.join(QLatin1Char(' '))}});
    }
    return out;
}

QJsonArray keyPoints() {
    // kind, text; a few carry the labels that reading removes.
    const std::array<std::pair<const char*, const char*>, 20> base = {{
        {"definition", "Собственный вектор оператора A — ненулевой вектор v, для которого Av = λv"},
        {"formula", "det(A − λE) = 0 — характеристическое уравнение"},
        {"example", "Матрица поворота на 90° не имеет вещественных собственных значений"},
        {"important", "Важно: алгебраическая кратность не меньше геометрической"},
        {"mistake", "Типичная ошибка: забыть множитель t в присоединённых решениях"},
        {"note", "След матрицы равен сумме собственных значений"},
        {"definition", "Жорданова клетка — верхнетреугольная матрица с λ на диагонали и единицами над ней"},
        {"formula", "e^{At} = S e^{Jt} S⁻¹"},
        {"example", "Клетка размера 2 для λ = 3 даёт решения e^{3t} и t·e^{3t}"},
        {"important", "Матрица диагонализуема тогда и только тогда, когда минимальный многочлен без кратных корней"},
        {"mistake", "Частая ошибка — путать минимальный и характеристический многочлены"},
        {"note", "Определитель равен произведению собственных значений"},
        {"definition", "Присоединённый вектор высоты k: (A − λE)^k v = 0, но (A − λE)^{k−1} v ≠ 0"},
        {"formula", "x(t) = e^{At} x₀"},
        {"example", "Система x' = y, y' = −x даёт решения через sin t и cos t"},
        {"important", "Устойчивость определяется знаками вещественных частей собственных значений"},
        {"mistake", "Ошибка в знаке при вычислении det(A − λE) меняет все корни"},
        {"note", "Симметричная вещественная матрица всегда диагонализуема в ортонормированном базисе"},
        {"definition", "Минимальный многочлен — многочлен наименьшей степени, который аннулирует A"},
        {"formula", "(A − λE)^m = 0 для нильпотентной части клетки размера m"},
    }};
    QJsonArray out;
    // Cycles through the 20 base points. From the 21st on, the repeated text gets a suffix so the
    // two copies differ.
    for (int i = 0; i < LongRecording::kKeyPoints; ++i) {
        const auto& [kind, text] = base[size_t(i) % base.size()];
        QString t = QString::fromUtf8(text);
        if (i >= int(base.size())) t += QStringLiteral(" (повторение во второй части)");
        QJsonObject kp{{QStringLiteral("text"), t}, {QStringLiteral("kind"), QString::fromLatin1(kind)}};
        // Most points are tied to a moment; every seventh is not.
        if (i % 7 != 6) kp.insert(QStringLiteral("t_sec"), 120 + i * (LongRecording::kDurationSec - 600) / LongRecording::kKeyPoints);
        out.append(kp);
    }
    return out;
}

// Shared by sections() and figures(), so a figure's section text always matches a section title.
const std::array<const char*, 6> kSectionTitles = {
    "Собственные значения и векторы", "Кратности и диагонализуемость", "Жорданова нормальная форма",
    "Экспонента матрицы",             "Системы ОДУ с постоянными коэффициентами", "Устойчивость решений",
};

QJsonArray sections() {
    const std::array<std::array<const char*, 3>, 6> items = {{
        {"Определение собственного вектора", "Характеристический многочлен", "Пример с матрицей 2×2"},
        {"Алгебраическая и геометрическая кратность", "Критерий диагонализуемости", "Контрпример: жорданова клетка"},
        {"Жордановы клетки и цепочки", "Построение жорданова базиса", "Связь с минимальным многочленом"},
        {"Ряд для экспоненты", "Экспонента жордановой клетки", "Нильпотентная часть"},
        {"Общее решение через e^{At}", "Комплексные собственные значения", "Проверка подстановкой"},
        {"Знаки вещественных частей", "Фазовые портреты на плоскости", "Что будет на контрольной"},
    }};
    QJsonArray out;
    // items is indexed by each title's position, so the two arrays go together entry for entry.
    for (size_t i = 0; i < kSectionTitles.size(); ++i) {
        QJsonArray list;
        for (const char* it : items[i]) list.append(QString::fromUtf8(it));
        out.append(QJsonObject{{QStringLiteral("title"), QString::fromUtf8(kSectionTitles[i])}, {QStringLiteral("items"), list}});
    }
    return out;
}

QJsonArray figures(const QString& userId, const QString& id) {
    QJsonArray out;
    for (int n = 1; n <= LongRecording::kFigures; ++n) {
        // The key "<userId>/<id>/<n>.jpg" starts with the user's folder, the layout the storage
        // ownership checks expect. Figure n sits at n/(kFigures+1) of the full duration, so none
        // falls at 0 or at the end; with kFigures = 5 they fall at each sixth. Sections cycle
        // through the six titles.
        out.append(QJsonObject{
            {QStringLiteral("n"), n},
            {QStringLiteral("key"), QStringLiteral("%1/%2/%3.jpg").arg(userId, id).arg(n)},
            {QStringLiteral("t_sec"), n * LongRecording::kDurationSec / (LongRecording::kFigures + 1)},
            {QStringLiteral("caption"), QStringLiteral("Доска %1: схема к разделу «%2»").arg(n).arg(QString::fromUtf8(kSectionTitles[size_t(n - 1) % kSectionTitles.size()]))},
            {QStringLiteral("section"), QString::fromUtf8(kSectionTitles[size_t(n - 1) % kSectionTitles.size()])},
        });
    }
    return out;
}

// Times are fixed seconds, not derived from kDurationSec. Entries without a time of day carry no
// "time" field.
QJsonArray events() {
    return {
        QJsonObject{{"title", "Контрольная работа по собственным значениям"}, {"date", "2026-11-19"}, {"time", "10:00"}, {"kind", "test"}, {"t_sec", 10300}},
        QJsonObject{{"title", "Сдать домашнее задание: задачи 5–12"}, {"date", "2026-11-17"}, {"kind", "homework"}, {"t_sec", 5400}},
        QJsonObject{{"title", "Консультация перед контрольной"}, {"date", "2026-11-18"}, {"time", "16:30"}, {"kind", "meeting"}, {"t_sec", 10500}},
        QJsonObject{{"title", "Последний день сдачи типового расчёта"}, {"date", "2026-11-30"}, {"kind", "deadline"}, {"t_sec", 10600}},
        QJsonObject{{"title", "Лекция о квадратичных формах"}, {"date", "2026-11-26"}, {"time", "9:00"}, {"kind", "other"}, {"t_sec", 10700}},
    };
}

// The first two t_sec values equal the recording's "important" and "unclear" marks, at 1500 and
// 4200.
QJsonArray explanations() {
    return {
        QJsonObject{{"topic", "Почему геометрическая кратность не больше алгебраической"}, {"t_sec", 1500},
                    {"answer", "Собственное подпространство инвариантно; в базисе, дополняющем его, характеристический многочлен делится на (λ − λ₀)^g, где g — его размерность."}},
        QJsonObject{{"topic", "Как строить цепочку присоединённых векторов"}, {"t_sec", 4200},
                    {"answer", "Начните с вектора наибольшей высоты: v_k, затем v_{k−1} = (A − λE)v_k и так до собственного вектора."}},
        QJsonObject{{"topic", "Экспонента нильпотентной матрицы"}, {"t_sec", 6900},
                    {"answer", "Ряд обрывается: N^m = 0, поэтому e^{N} — конечная сумма первых m слагаемых."}},
    };
}

// Turns UTF-8 literals into a JSON array of strings.
QJsonArray texts(std::initializer_list<const char*> list) {
    QJsonArray out;
    for (const char* t : list) out.append(QString::fromUtf8(t));
    return out;
}

}  // namespace

LongRecording longRecording(const QString& userId, const QString& id, int hours) {
    LongRecording r;
    // duration_sec uses the same thirds scaling as the segment count, with division first. The
    // folder and audio fields are JSON null.
    r.recording = QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("user_id"), userId},
        {QStringLiteral("title"), kTitle},
        {QStringLiteral("mode"), QStringLiteral("lecture")},
        {QStringLiteral("source"), QStringLiteral("mic")},
        {QStringLiteral("status"), QStringLiteral("ready")},
        {QStringLiteral("duration_sec"), LongRecording::kDurationSec / 3 * hours},
        {QStringLiteral("recorded_at"), QStringLiteral("2026-11-12T07:00:00Z")},
        {QStringLiteral("processed_at"), QStringLiteral("2026-11-12T10:14:00Z")},
        {QStringLiteral("speaker_names"), QJsonObject{{QStringLiteral("1"), QStringLiteral("Ирина Павловна")}}},
        {QStringLiteral("marks"), QJsonArray{QJsonObject{{"type", "important"}, {"t", 1500}},
                                             QJsonObject{{"type", "unclear"}, {"t", 4200}}}},
        {QStringLiteral("favorite"), false},
        {QStringLiteral("folder_id"), QJsonValue()},
        {QStringLiteral("suggested_folder_id"), QJsonValue()},
        {QStringLiteral("local_audio"), QJsonValue()},
    };
    // The summary id is "<id>-summary". figures() gets userId to build its storage keys.
    r.summary = QJsonObject{
        {QStringLiteral("id"), id + QStringLiteral("-summary")},
        {QStringLiteral("recording_id"), id},
        {QStringLiteral("summary"),
         QStringLiteral("Лекция о собственных значениях и векторах: характеристический многочлен, кратности, критерий "
                        "диагонализуемости, жорданова нормальная форма и её применение к системам линейных "
                        "дифференциальных уравнений с постоянными коэффициентами. В конце — устойчивость решений и "
                        "план подготовки к контрольной.")},
        {QStringLiteral("decisions"), texts({"Контрольная по первым трём темам — 19 ноября", "Домашнее задание сдаётся до 17 ноября в электронном виде"})},
        {QStringLiteral("open_questions"), texts({"Можно ли пользоваться конспектами на контрольной?", "Будет ли доказательство теоремы Жордана на экзамене?"})},
        {QStringLiteral("responsibilities"), QJsonArray{QJsonObject{{"person", "Староста"}, {"area", "выложить фото доски в чат группы"}},
                                                       QJsonObject{{"person", "Ирина Павловна"}, {"area", "разослать варианты типового расчёта"}}}},
        {QStringLiteral("key_points"), keyPoints()},
        {QStringLiteral("sections"), sections()},
        {QStringLiteral("explanations"), explanations()},
        {QStringLiteral("events"), events()},
        {QStringLiteral("figures"), figures(userId, id)},
    };
    r.segments = segmentsFor(id, hours);
    const std::array<const char*, 4> tasks = {
        "Решить задачи 5–12 из листка к лекции", "Повторить построение жорданова базиса",
        "Прочитать параграф об экспоненте матрицы", "Подготовить вопросы к консультации"};
    // Task ids run from "<id>-task-1" to "<id>-task-4". Only the fourth is done, and only the
    // first has due_text; the rest get null.
    for (size_t i = 0; i < tasks.size(); ++i)
        r.tasks.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("%1-task-%2").arg(id).arg(i + 1)},
                                   {QStringLiteral("user_id"), userId},
                                   {QStringLiteral("recording_id"), id},
                                   {QStringLiteral("text"), QString::fromUtf8(tasks[i])},
                                   {QStringLiteral("for_me"), true},
                                   {QStringLiteral("done"), i == 3},
                                   {QStringLiteral("due_text"), i == 0 ? QJsonValue(QStringLiteral("до 17 ноября")) : QJsonValue()}});
    return r;
}

// Inserts the recording row, its summary, then one row per segment and per task through insertRow,
// and returns the id it was given.
QString seedLongRecording(FakeBackend& backend, const QString& userId, const QString& id, int hours) {
    const LongRecording r = longRecording(userId, id, hours);
    backend.insertRow(QStringLiteral("recordings"), r.recording);
    backend.insertRow(QStringLiteral("summaries"), r.summary);
    for (const auto& v : r.segments) backend.insertRow(QStringLiteral("segments"), v.toObject());
    for (const auto& v : r.tasks) backend.insertRow(QStringLiteral("tasks"), v.toObject());
    return id;
}

}  // namespace fakes
