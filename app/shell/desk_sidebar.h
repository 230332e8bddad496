#pragma once
// The desktop sidebar: the product header, the record button, the extra buttons, the navigation entries and the
// sections under them.
#include <QAbstractButton>
#include <QList>
#include <QMap>
#include <QWidget>
#include <functional>
#include <optional>

class QVariantAnimation;

namespace kit {
class Button;
}  // namespace kit

namespace app {

struct DeskNavItem {
    QString icon;
    QString label;
    std::optional<int> index;  // the tab; absent: the entry's position in the list
};

// One sidebar entry: accent tint when selected (animated), icon and label.
class DeskEntry : public QAbstractButton {
    Q_OBJECT
public:
    DeskEntry(DeskNavItem item, int tab, bool selected, QWidget* parent = nullptr);
    [[nodiscard]] int tab() const { return tab_; }
    [[nodiscard]] bool selected() const { return selected_; }
    [[nodiscard]] QString label() const { return item_.label; }
    void setSelected(bool on);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    DeskNavItem item_;
    int tab_;
    bool selected_;
    double tint_;
    QVariantAnimation* anim_;
};

// The sidebar: header, record button, the extra buttons, then the entries and the sections in a scroll area.
class DeskSidebar : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QList<DeskNavItem> items;
        int current = 0;
        std::function<void(int)> onSelect;
        std::function<void()> onRecord;
        // Extra buttons under the record button, 40 high; kit buttons among them get the sidebar's left-aligned
        // 13.5/600 label.
        QList<QWidget*> buttons;
        QMap<int, QWidget*> sections;
    };
    explicit DeskSidebar(Config c, QWidget* parent = nullptr);
    void setCurrent(int tab);
    [[nodiscard]] int current() const { return current_; }
    [[nodiscard]] QList<DeskEntry*> entries() const { return entries_; }
    [[nodiscard]] kit::Button* recordButton() const { return record_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* panel();
    DeskEntry* item(const DeskNavItem& item, int position);
    Config c_;
    int current_;
    QList<DeskEntry*> entries_;
    kit::Button* record_ = nullptr;
};

}  // namespace app
