#pragma once
// The admin panel: the service's usage as the API server reports it (tiles and a chart of daily active users) and a
// searchable list of the users with their last activity and usage. The page shows itself only to a profile that
// holds the admin right and asks nothing of the server otherwise; the server checks the right again.
#include "app/data/records/profile.h"
#include "kit/navigator.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <optional>
#include <qcoro/qcorotask.h>

class QTimer;
class QVBoxLayout;

namespace kit {
class IconButton;
class RefreshArea;
class TextField;
}  // namespace kit

namespace app {

// The statistics reply, read as far as the page uses it. Figures stay the reply's own values: they are shown as
// the server gives them, and a missing one shows as "—".
struct AdminStats {
    struct Day {
        QString day;  // a date text
        QJsonValue n;
    };
    struct Mode {
        QJsonValue mode;  // a recording mode id or null
        QJsonValue n;
    };
    QJsonObject active;      // dau, wau, mau
    QList<Day> series;       // the last 30 days, oldest first, the last one today
    QJsonObject users;       // total, today, d7, d30
    QJsonObject recordings;  // total, d7, minutes30, errors7, queue
    QJsonValue support7;
    QList<Mode> modes;

    static AdminStats fromMap(const QJsonObject& m);
};

// One row of the user list.
struct AdminUserRow {
    std::optional<QString> email;
    std::optional<QString> displayName;
    std::optional<QDateTime> lastActive;
    QJsonValue recordings;
    QJsonValue minutesMonth;

    static AdminUserRow fromMap(const QJsonObject& m);
};

namespace admin {
// A value as the reply gives it: whole numbers without decimals, others in their shortest form, never in the
// Russian locale's digits; text as it is; anything else "—".
QString numberText(const QJsonValue& v);
// The statistics' own titles of the recording modes; another id as it is, none as "—".
QString modeTitle(const QJsonValue& mode);
// A day of the reply as "d MMM" in Russian; a text that is no date stays as it is.
QString dayText(const QString& day);
// The line under a user's e-mail: name, last activity, recordings and this month's minutes.
QString userSubtitle(const AdminUserRow& row);
}  // namespace admin

class AdminScreen : public kit::Page {
    Q_OBJECT
public:
    explicit AdminScreen(QWidget* parent = nullptr);

    // Whether the signed-in profile holds the admin right; without it the page shows a refusal only.
    [[nodiscard]] bool allowed() const { return allowed_; }
    [[nodiscard]] const std::optional<AdminStats>& stats() const { return stats_; }
    [[nodiscard]] const QList<AdminUserRow>& users() const { return users_; }
    [[nodiscard]] const std::optional<QString>& error() const { return error_; }
    [[nodiscard]] const QString& query() const { return query_; }
    [[nodiscard]] kit::TextField* searchField() const { return search_; }

    // Statistics and users (for the current query) together; what the refresh action runs.
    static QCoro::Task<> load(QPointer<AdminScreen> self);
    // A change of the search text: the users are asked for once the text has rested for the debounce time.
    void search(const QString& text);

private:
    static QCoro::Task<> searchNow(QPointer<AdminScreen> self, QString text);
    void follow(const std::optional<Profile>& me);
    void render();
    void renderUsers();

    bool allowed_ = false;
    std::optional<AdminStats> stats_;
    QList<AdminUserRow> users_;
    std::optional<QString> error_;
    QString query_;
    // Loads and user requests take the next number; only the reply to the newest of each is applied.
    quint64 loadSeq_ = 0;
    quint64 usersSeq_ = 0;

    QTimer* debounce_;
    kit::IconButton* refresh_;
    QWidget* refusal_;
    kit::RefreshArea* scroll_;
    QVBoxLayout* top_;    // the error, the progress circle and the statistics, rebuilt on each change
    kit::TextField* search_;
    QVBoxLayout* rows_;   // the user tiles, rebuilt on each change of the list
};

}  // namespace app
