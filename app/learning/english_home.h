#pragma once
// The English-practice home: the week's practice, the schedule, the practice modes, and the mistakes and words
// gathered from past talks; and the English screen that shows either it or the settings wizard.
#include "app/data/records/english_profile.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QVBoxLayout;

namespace app {

namespace english {

struct WeekStats {
    int minutes = 0;
    int talks = 0;
    int streak = 0;
};
// The week's minutes and talks (rows created in the 7 × 24 hours before now) and the streak of calendar days up to
// today with a talk, counted over local dates so that a change of clocks moves nothing.
WeekStats weekStats(const QList<QJsonObject>& sessions, const QDateTime& now);
// "Пн, Ср, Пт в 19:00 · 15 мин", or "Расписание не задано" with no days.
QString scheduleText(const EnglishProfile& p);
// The unlearned rows of one type ("mistake" or "word"), in their order.
QList<QJsonObject> unlearned(const QList<QJsonObject>& items, const QString& type);

}  // namespace english

class EnglishHome : public QWidget {
    Q_OBJECT
public:
    EnglishHome(EnglishProfile profile, std::function<void()> onEdit, QWidget* parent = nullptr);

    void reload();

    // Test API.
    [[nodiscard]] const english::WeekStats& stats() const { return stats_; }
    [[nodiscard]] bool loading() const { return pending_ > 0; }
    [[nodiscard]] int loads() const { return loads_; }
    void startTalk();

private:
    static QCoro::Task<> readSessions(QPointer<EnglishHome> self, int gen);
    static QCoro::Task<> readItems(QPointer<EnglishHome> self, int gen);
    // Awaits a change of an item and reloads; a failed change shows nothing and reloads nothing.
    static QCoro::Task<> applyChange(QPointer<EnglishHome> self, QCoro::Task<> change);
    void redraw();
    enum class ItemKind { Mistake, Word };
    QWidget* itemRow(const QJsonObject& item, ItemKind kind);

    EnglishProfile profile_;
    std::function<void()> onEdit_;
    std::optional<QList<QJsonObject>> sessions_;
    std::optional<QList<QJsonObject>> items_;
    english::WeekStats stats_;
    int generation_ = 0;
    int pending_ = 0;
    int loads_ = 0;
    QVBoxLayout* box_;
    QWidget* body_ = nullptr;
};

class EnglishScreen : public QWidget {
    Q_OBJECT
public:
    explicit EnglishScreen(QWidget* parent = nullptr);

    // Test API.
    [[nodiscard]] QWidget* current() const { return current_; }

private:
    static QCoro::Task<> readProfile(QPointer<EnglishScreen> self);
    void place(QWidget* w);
    void showState();

    enum class Load { Running, Failed, Done };
    Load load_ = Load::Running;
    QString error_;
    std::optional<EnglishProfile> profile_;
    bool editing_ = false;
    QWidget* current_ = nullptr;
};

}  // namespace app
