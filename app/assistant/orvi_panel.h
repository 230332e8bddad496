#pragma once
// The desktop assistant panel.
#include "app/data/records/models.h"
#include "app/ui/desk.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace app {

// The assistant panel's place: the chat of the open recording, the selected shelf or the whole library, keyed
// by the chat scope key. Until the chat itself exists it shows the chat's empty state for that scope.
class OrviPanel : public QWidget {
    Q_OBJECT
public:
    explicit OrviPanel(QWidget* parent = nullptr);
    // "library", "f:<shelf id>" or a recording id.
    [[nodiscard]] QString scopeKey() const { return key_; }
    static QString scopeFor(const DeskRecording& open, const QString& shelf, const QList<Folder>& folders);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void follow();
    void build();
    QString key_;
    QPointer<QWidget> view_;
    QVBoxLayout* box_;
};

}  // namespace app
