#pragma once
// Exam preparation from one recording, one shelf or (neither) the whole library: the menu of kinds, the run with
// its loading and error views, and the material of the kind. Nothing is stored; each run asks for fresh material.
#include "kit/navigator.h"

#include <QJsonArray>
#include <QPointer>
#include <optional>

#include <qcorotask.h>

class QVBoxLayout;

namespace kit {
class AppBar;
class TextField;
}  // namespace kit

namespace app {

class LiveSubscription;

class PrepareScreen : public kit::Page {
    Q_OBJECT
public:
    struct Scope {
        std::optional<QString> recordingId;
        // Shown under the title while it is known.
        QString recordingTitle;
        std::optional<QString> folderId;
        QString folderName;
    };
    PrepareScreen(Scope scope, std::optional<QString> kind, QWidget* parent = nullptr);

    [[nodiscard]] const Scope& scope() const { return scope_; }
    [[nodiscard]] const std::optional<QString>& kind() const { return kind_; }
    [[nodiscard]] bool busy() const { return busy_; }
    [[nodiscard]] const std::optional<QString>& error() const { return error_; }
    [[nodiscard]] const QJsonArray& items() const { return items_; }
    [[nodiscard]] QWidget* body() const { return body_; }
    [[nodiscard]] kit::AppBar* appBar() const { return bar_; }
    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] QString ticketsText() const { return tickets_; }
    void setTicketsText(const QString& t);

    // Asks for fresh material of a kind and shows it (or why there is none).
    static QCoro::Task<> run(QPointer<PrepareScreen> self, QString kind);
    // Back to the menu (the leading arrow of a page opened without a kind).
    void backToMenu();
    // Shows a reply as it came (scenes); it is checked as a reply from the server is.
    void showReply(const QString& kind, const QJsonArray& items);

private:
    void render();
    [[nodiscard]] QWidget* menu();
    [[nodiscard]] QWidget* ticketsInput();
    void accept(const QString& kind, const QJsonArray& items);

    Scope scope_;
    const bool openedWithKind_;
    std::optional<QString> kind_;
    bool busy_ = false;
    std::optional<QString> error_;
    QJsonArray items_;
    QString tickets_;
    quint64 seq_ = 0;
    kit::AppBar* bar_;
    QVBoxLayout* box_;
    QWidget* body_ = nullptr;
    QPointer<LiveSubscription> stream_;
};

}  // namespace app
