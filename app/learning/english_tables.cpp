/*
 * Holds the fixed choice tables of English practice as function-local statics, each built once on
 * its first call and returned by reference. Two lookups map a stored level code or goal key back
 * to the title shown for it. Each lookup scans its table in order and returns the first match.
 */
#include "app/learning/english_tables.h"

namespace app::english {

const QList<Level>& levels() {
    // The levels are ordered from A1 to C1, the order in which the wizard shows their tiles; the
    // profile stores the code, the first field.
    static const QList<Level> t{
        {QStringLiteral("A1"), QStringLiteral("A1 · Начинаю"), QStringLiteral("Знаю алфавит и отдельные слова")},
        {QStringLiteral("A2"), QStringLiteral("A2 · Базовый"), QStringLiteral("Простые фразы о себе, магазин, дорога")},
        {QStringLiteral("B1"), QStringLiteral("B1 · Средний"), QStringLiteral("Могу поддержать разговор на бытовые темы")},
        {QStringLiteral("B2"), QStringLiteral("B2 · Выше среднего"),
         QStringLiteral("Свободно говорю, но ошибаюсь и подбираю слова")},
        {QStringLiteral("C1"), QStringLiteral("C1 · Продвинутый"), QStringLiteral("Говорю свободно, хочу шлифовать")},
    };
    return t;
}

const QList<Goal>& goals() {
    // Each goal is stored by its key; the third field names the icon drawn on its tile.
    static const QList<Goal> t{
        {QStringLiteral("speak"), QStringLiteral("Свободно разговаривать"), QStringLiteral("record_voice_over")},
        {QStringLiteral("work"), QStringLiteral("Работа: созвоны, собеседования"), QStringLiteral("work")},
        {QStringLiteral("travel"), QStringLiteral("Путешествия"), QStringLiteral("flight_takeoff")},
        {QStringLiteral("grammar"), QStringLiteral("Грамматика"), QStringLiteral("rule")},
        {QStringLiteral("school"), QStringLiteral("Школа: ОГЭ / ЕГЭ"), QStringLiteral("school")},
        {QStringLiteral("intl_exam"), QStringLiteral("IELTS / TOEFL"), QStringLiteral("workspace_premium")},
        {QStringLiteral("study"), QStringLiteral("Учёба за рубежом"), QStringLiteral("account_balance")},
        {QStringLiteral("fun"), QStringLiteral("Для себя: фильмы, книги, общение"), QStringLiteral("movie")},
    };
    return t;
}

const QStringList& topics() {
    // The topic titles themselves are what the profile stores as interests, and a chip is checked
    // by exact match against them.
    static const QStringList t{
        QStringLiteral("Работа и карьера"), QStringLiteral("IT и технологии"),  QStringLiteral("Путешествия"),
        QStringLiteral("Фильмы и сериалы"), QStringLiteral("Музыка"),           QStringLiteral("Спорт"),
        QStringLiteral("Еда и кулинария"),  QStringLiteral("Книги"),            QStringLiteral("Бизнес"),
        QStringLiteral("Наука"),            QStringLiteral("Игры"),             QStringLiteral("Природа и животные"),
        QStringLiteral("Семья и отношения"), QStringLiteral("Психология"),      QStringLiteral("Мода"),
    };
    return t;
}

const QStringList& weekdays() {
    // Index 0 is Monday, so a weekday number d from 1 to 7 reads entry d − 1.
    static const QStringList t{QStringLiteral("Пн"), QStringLiteral("Вт"), QStringLiteral("Ср"), QStringLiteral("Чт"),
                               QStringLiteral("Пт"), QStringLiteral("Сб"), QStringLiteral("Вс")};
    return t;
}

QString levelTitle(const QString& code) {
    for (const Level& l : levels())
        if (l.code == code) return l.title;
    // An unknown code is shown as it is, so a stored level missing from the table still shows a
    // title.
    return code;
}

QString goalTitle(const QString& key) {
    for (const Goal& g : goals())
        if (g.key == key) return g.title;
    // An unknown key gives an empty title, unlike levelTitle, which falls back to the code.
    return {};
}

}  // namespace app::english
