#pragma once
// The library tab: the user's recordings, live, filtered by the selected shelf, with a search over all of them
// through the backend, the outbox banner, the import choice and, on a tutor shelf, its memory lists. The phone
// layout chooses shelves in a drawer of the page; the desktop sidebar has its own list.
#include "app/data/records/folder.h"
#include "app/data/records/recording.h"
#include "app/library/shelf_drawer.h"
#include "app/routes/routes.h"
#include "kit/overlay.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>

class QHBoxLayout;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace kit {
class Chip;
class EmptyState;
class MenuButton;
class ProgressRing;
class TextField;
class TextLabel;
}  // namespace kit

namespace app {

class OutboxBanner;
class RecordingTile;
class SpaceMemoryList;
class TileColumn;

class RecordingsPage : public QWidget {
    Q_OBJECT
public:
    // Room left free under the list for the phone's bottom bar.
    static constexpr int kListBottom = 140;

    explicit RecordingsPage(QWidget* parent = nullptr);
    ~RecordingsPage() override;

    // Runs on every change of the search field.
    void search(const QString& text);
    // The reply to the latest search, shown in place of the live list (the benchmark applies replies too).
    void showResults(QList<Recording> found);
    // "recs", "mistake" or "word".
    void setView(const QString& view);
    [[nodiscard]] const QString& view() const { return view_; }
    // A delivered list of the recordings stream (the benchmark feeds it too).
    void applyList(const QList<Recording>& list);

    // The phone layout's shelf drawer, from the "Полки" button, the title, or a drag from the left edge.
    void openDrawer();
    void importMenu();
    void folderMenu(const Folder& folder);

    // What the page shows (tests, screenshots): the tiles that exist, for the rows in view and about them.
    [[nodiscard]] QList<RecordingTile*> tiles() const;
    // How many recordings the list holds.
    [[nodiscard]] int shownCount() const { return shownCount_; }
    [[nodiscard]] TileColumn* column() const { return column_; }
    [[nodiscard]] const std::optional<QList<Recording>>& results() const { return results_; }
    [[nodiscard]] kit::TextField* searchField() const { return search_; }
    [[nodiscard]] QScrollArea* scrollArea() const { return scroll_; }
    [[nodiscard]] OutboxBanner* banner() const { return banner_; }
    [[nodiscard]] kit::EmptyState* emptyState() const { return empty_; }
    [[nodiscard]] SpaceMemoryList* memoryList() const { return memory_; }
    [[nodiscard]] kit::TextLabel* titleLabel() const { return title_; }
    [[nodiscard]] kit::MenuButton* moreMenu() const { return more_; }
    [[nodiscard]] QWidget* shelvesButton() const { return shelvesButton_; }
    [[nodiscard]] QWidget* prepareButton() const { return prepareButton_; }
    [[nodiscard]] QWidget* chipsRow() const { return chips_; }
    [[nodiscard]] QList<kit::Chip*> viewChips() const { return viewChips_; }
    [[nodiscard]] kit::Drawer* drawer() const { return drawer_; }
    [[nodiscard]] ShelfDrawer* drawerList() const { return drawerList_; }
    // Search replies that came back, applied or dropped.
    [[nodiscard]] int searchReplies() const { return searchReplies_; }
    // Which part of the list area is shown: the progress before the first list, the tiles or the empty state.
    [[nodiscard]] QWidget* listArea() const;

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void onShelf();
    void rebuildHeader();
    void refreshBody();
    void refreshList();
    void openPrepare(const Folder& folder, routes::PrepareStart start);
    void onMore(const QString& value);
    [[nodiscard]] std::optional<Folder> selectedShelf() const;
    [[nodiscard]] QString emptyHint() const;
    void showEmptyHint();
    // The drawer made and remembered but not yet shown; none in the desktop layout or while one is open.
    kit::Drawer* makeDrawer();

    QList<Recording> all_;
    bool loaded_ = false;
    std::optional<QList<Recording>> results_;
    quint64 searchSeq_ = 0;
    int searchReplies_ = 0;
    QString view_ = QStringLiteral("recs");
    bool wide_ = false;
    int shownCount_ = 0;

    QHBoxLayout* header_;
    kit::TextLabel* title_ = nullptr;
    kit::MenuButton* more_ = nullptr;
    QWidget* shelvesButton_ = nullptr;
    QWidget* prepareButton_ = nullptr;
    QWidget* chips_;
    QList<kit::Chip*> viewChips_;
    QStackedWidget* body_;
    QWidget* recs_;
    OutboxBanner* banner_;
    kit::TextField* search_;
    QStackedWidget* listStack_;
    kit::ProgressRing* progress_;
    QScrollArea* scroll_;
    TileColumn* column_ = nullptr;
    kit::EmptyState* empty_;
    SpaceMemoryList* memory_ = nullptr;
    QPointer<kit::Drawer> drawer_;
    QPointer<ShelfDrawer> drawerList_;
};

}  // namespace app
