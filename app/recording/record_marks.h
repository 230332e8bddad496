#pragma once
// The record page's marks: the moment entries it collects and the three buttons that make them.
#include "kit/style.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace app {

namespace mark_type {
inline const QString kImportant = QStringLiteral("important");
inline const QString kUnclear = QStringLiteral("unclear");
inline const QString kPhoto = QStringLiteral("photo");
}  // namespace mark_type

// A mark at a whole second of recorded time; a photo's carries the saved file's path.
QJsonObject markAt(const QString& type, qint64 seconds, const std::optional<QString>& path = std::nullopt);
// How many marks of the type there are.
int markCount(const QJsonArray& marks, const QString& type);
// What the page says when a mark of the type has been made.
QString markNotice(const QString& type);

// A tall button with an icon, a label and, once there are any, the count of its marks below.
class MarkButton : public QAbstractButton {
    Q_OBJECT
public:
    MarkButton(const QString& icon, const QString& label, kit::Ink ink, QWidget* parent = nullptr);
    void setCount(int n);
    [[nodiscard]] int count() const { return count_; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString icon_;
    kit::Ink ink_;
    int count_ = 0;
};

}  // namespace app
