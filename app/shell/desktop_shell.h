#pragma once
// The three-pane desktop layout of the signed-in application: sidebar, the centre pane with its own page
// navigator under the recording bar, and the assistant panel, separated by two draggable splitters. Desk holds
// the process-wide desktop state that other screens read.
#include "app/data/records/models.h"
#include "core/observable.h"

#include <QAbstractButton>
#include <QMap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QVariantAnimation;
class QVBoxLayout;
class QHBoxLayout;

namespace kit {
class Navigator;
class TextLabel;
class Button;
class IconButton;
}  // namespace kit

namespace app {

// The recording whose result view is open in the centre pane. The pointer itself is the identity: a result view
// that is rebuilt for the same recording publishes a fresh one, so an older view's clearing cannot undo it.
using DeskRecording = std::shared_ptr<const Recording>;

class Desk {
public:
    Desk() = delete;

    static constexpr int kWideFrom = 1100;
    static constexpr double kSideMin = 190, kSideMax = 380, kSideDefault = 232;
    static constexpr double kChatMin = 320, kChatMax = 720, kChatDefault = 400;
    static constexpr double kCentreFree = 460;
    static constexpr int kCentreMax = 880;
    static constexpr int kGrip = 7;
    static constexpr const char* kSideKey = "desk_side_w";
    static constexpr const char* kChatKey = "desk_chat_w";

    // Wanted widths (what the user set); the widths used come from sideFor/chatFor.
    static core::Observable<double>& sideW();
    static core::Observable<double>& chatW();
    // "all", "inbox", "fav" or a shelf id.
    static core::Observable<QString>& shelf();
    static core::Observable<DeskRecording>& recording();
    // The widths have been read from preferences in this run.
    static bool _sizesLoaded;

    // The logical width of the window that holds context (not the widget's own: the home screen may sit in the
    // desktop frame's column).
    static int winWidth(const QWidget* context);
    static bool isWide(const QWidget* context);
    static bool isWideWidth(int windowWidth) { return windowWidth >= kWideFrom; }
    static double chatFor(double w);
    static double sideFor(double w);
    // The wanted widths a splitter drag by dx gives at window width w.
    static double dragSide(double w, double dx);
    static double dragChat(double w, double dx);

    // Reads the widths once per run (the flag is set before anything else, so a second call does nothing).
    static QCoro::Task<> loadSizes();
    // Writes both widths; a failure is not reported.
    static QCoro::Task<> saveSizes();
    // Tests and sign-out: back to the defaults of a fresh run.
    static void reset();
};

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
    QWidget* _panel();
    DeskEntry* _item(const DeskNavItem& item, int position);
    Config c_;
    int current_;
    QList<DeskEntry*> entries_;
    kit::Button* record_ = nullptr;
};

// A 7-pixel grip between two panes: a line that widens on hover and while dragged; a drag changes the wanted
// width, its end and a double click store the widths.
class DeskSplitter : public QWidget {
    Q_OBJECT
public:
    explicit DeskSplitter(bool side, QWidget* parent = nullptr);
    [[nodiscard]] bool side() const { return side_; }
    [[nodiscard]] bool hovered() const { return hovered_; }
    [[nodiscard]] bool dragging() const { return dragging_; }
    [[nodiscard]] QSize sizeHint() const override { return {Desk::kGrip, 10}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    void _update(double dx);
    void animate();
    bool side_;
    bool hovered_ = false;
    bool dragging_ = false;
    double pressX_ = 0;
    double startW_ = 0;  // the used width at the press
    double emphasis_ = 0;
    QVariantAnimation* anim_;
};

// A small rounded level meter (track in the line colour, fill in the recording red).
class LevelMeter : public QWidget {
    Q_OBJECT
public:
    explicit LevelMeter(QWidget* parent = nullptr);
    void setValue(double v);
    [[nodiscard]] double value() const { return value_; }
    [[nodiscard]] QSize sizeHint() const override { return {70, 6}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double value_ = 0;
};

// The recording bar over the centre pane, driven by the recording session; takes no space while idle.
class DeskRecBar : public QWidget {
    Q_OBJECT
public:
    explicit DeskRecBar(std::function<void(QString)> onSaved, QWidget* parent = nullptr);
    // MM:SS below an hour, else H:MM:SS.
    static QString _fmt(qint64 seconds);

    // Test API.
    [[nodiscard]] QString stateText() const;
    [[nodiscard]] QString timeText() const;
    [[nodiscard]] double levelValue() const;
    [[nodiscard]] QList<QAbstractButton*> buttons() const;

    void _stop();
    void _discard();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void refresh();
    void fitMarks();
    std::function<void(QString)> onSaved_;
    QWidget* stateIcon_;
    kit::TextLabel* state_;
    kit::TextLabel* time_;
    LevelMeter* meter_;
    QAbstractButton* important_;
    QAbstractButton* unclear_;
    kit::IconButton* pause_;
    kit::IconButton* bin_;
    QAbstractButton* stop_;
};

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

// The row of the five panes; widths follow Desk and the window.
class DeskLayout : public QWidget {
    Q_OBJECT
public:
    DeskLayout(DeskSidebar* sidebar, QWidget* centre, QWidget* panel, QWidget* parent = nullptr);
    [[nodiscard]] DeskSidebar* sidebar() const { return sidebar_; }
    // Replaces the sidebar (the old one is deleted).
    void setSidebar(DeskSidebar* sidebar);
    [[nodiscard]] QWidget* centre() const { return centre_; }
    [[nodiscard]] QWidget* panel() const { return panel_; }
    [[nodiscard]] DeskSplitter* sideSplitter() const { return sideSplit_; }
    [[nodiscard]] DeskSplitter* chatSplitter() const { return chatSplit_; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void relayout();
    DeskSidebar* sidebar_;
    DeskSplitter* sideSplit_;
    QWidget* centre_;
    DeskSplitter* chatSplit_;
    QWidget* panel_;
};

// The centre pane: a column at most 880 wide with the recording bar over the given navigator.
class DeskCentre : public QWidget {
    Q_OBJECT
public:
    DeskCentre(DeskRecBar* bar, kit::Navigator* nav, QWidget* parent = nullptr);
    [[nodiscard]] DeskRecBar* bar() const { return bar_; }
    [[nodiscard]] kit::Navigator* navigator() const { return nav_; }

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* column_;
    DeskRecBar* bar_;
    kit::Navigator* nav_;
};

}  // namespace app
