/*
 * Holds the eight user roles, each with a title, subtitle, icon, default mode, shelf names
 * proposed at onboarding and modes offered first, plus the school subjects for a grade. The role
 * table is a function-local static built once, and roles() and roleById return views into it that
 * stay valid for the run.
 */
#include "app/data/modes/roles.h"

#include <array>

namespace app {

namespace {

// Reads each C string as UTF-8, in the order given, so the Cyrillic literals become proper
// QStrings.
QStringList list(std::initializer_list<const char*> items) {
    QStringList out;
    for (const char* s : items) out << QString::fromUtf8(s);
    return out;
}

const std::array<Role, 8>& table() {
    // The {} in the school and student entries leaves their shelf names empty.
    static const std::array<Role, 8> t{{
        {QStringLiteral("school"), QStringLiteral("Школьник"), QStringLiteral("Уроки, ДЗ, контрольные"),
         QStringLiteral("backpack"), QStringLiteral("lesson"), {}, list({"lesson", "tutor"})},
        {QStringLiteral("student"), QStringLiteral("Студент"), QStringLiteral("Лекции, семинары, сессия"),
         QStringLiteral("school"), QStringLiteral("lecture"), {}, list({"lecture", "seminar"})},
        {QStringLiteral("work"), QStringLiteral("Работа и встречи"), QStringLiteral("Планёрки, созвоны, Zoom"),
         QStringLiteral("groups"), QStringLiteral("meeting"), list({"Планёрки", "Проекты", "Созвоны"}),
         list({"meeting", "call"})},
        {QStringLiteral("hr"), QStringLiteral("HR / рекрутер"), QStringLiteral("Собеседования, 1-на-1"),
         QStringLiteral("badge"), QStringLiteral("interview"), list({"Вакансии", "Кандидаты", "Команда"}),
         list({"interview", "meeting", "call"})},
        {QStringLiteral("sales"), QStringLiteral("Продажи"), QStringLiteral("Клиенты, переговоры"),
         QStringLiteral("handshake"), QStringLiteral("sales"), list({"Клиенты", "Сделки"}),
         list({"sales", "call", "meeting"})},
        {QStringLiteral("lead"), QStringLiteral("Руководитель"), QStringLiteral("Команда, решения, задачи"),
         QStringLiteral("workspace_premium"), QStringLiteral("meeting"), list({"Планёрки", "1-на-1", "Стратегия"}),
         list({"meeting", "call"})},
        {QStringLiteral("tutor"), QStringLiteral("Репетитор / учитель"), QStringLiteral("Занятия с учениками"),
         QStringLiteral("co_present"), QStringLiteral("tutor"), list({"Ученики"}), list({"tutor", "call"})},
        {QStringLiteral("other"), QStringLiteral("Другое"), QStringLiteral("Опишу сам"), QStringLiteral("auto_awesome"),
         QStringLiteral("meeting"), list({"Встречи", "Заметки"}), list({"meeting", "call", "lecture"})},
    }};
    return t;
}

}  // namespace

std::span<const Role> roles() { return table(); }

const Role& roleById(const std::optional<QString>& id) {
    const auto& t = table();
    if (id)
        for (const auto& r : t)
            if (r.id == *id) return r;
    // Relies on "other" staying the table's last entry.
    return t.back();
}

// Grades of 4 or less, zero and negatives included, get the primary list; 5 and 6 get seven
// subjects; 7 and above get the senior list, with no upper bound. Example: grade 7 gives 5 + 7 =
// 12 subjects, grade 8 gives 13.
QStringList schoolSubjects(int grade) {
    if (grade <= 4)
        return list({"Русский язык", "Литературное чтение", "Математика", "Окружающий мир", "Английский язык"});
    if (grade <= 6)
        return list({"Русский язык", "Литература", "Математика", "История", "Биология", "География",
                     "Английский язык"});
    QStringList out = list({"Русский язык", "Литература", "Алгебра", "Геометрия", "Физика"});
    // From grade 8 chemistry is inserted right after physics, ahead of the shared tail.
    if (grade >= 8) out << QStringLiteral("Химия");
    out << list({"Биология", "История", "Обществознание", "География", "Информатика", "Английский язык",
                 "Вероятность и статистика"});
    return out;
}

}  // namespace app
