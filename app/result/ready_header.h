#pragma once
// The part of the result view above its tabs, which scrolls away: the mode, shelf, date and length, the title, the
// action row and the banners. A later row of the same recording updates it in place.
#include "app/data/records/folder.h"
#include "app/data/records/recording.h"

#include <QWidget>
#include <functional>

class QVBoxLayout;

namespace kit {
class Chip;
class TextLabel;
}  // namespace kit

namespace app {

class PhotosBanner;
class SuggestBanner;

class ReadyHeader : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> prepare;
        std::function<void()> pdf;
        std::function<void()> speakers;
        std::function<void()> share;
        std::function<void()> moveToShelf;
        std::function<void()> addPhotos;
        std::function<void(const Folder&)> acceptSuggestion;
        std::function<void()> declineSuggestion;
    };
    ReadyHeader(const Recording& recording, Hooks hooks, QWidget* parent = nullptr);

    void setRecording(const Recording& recording);

    [[nodiscard]] kit::TextLabel* titleLabel() const { return title_; }
    [[nodiscard]] kit::Chip* shelfChip() const { return shelf_; }
    [[nodiscard]] PhotosBanner* photosBanner() const { return photos_; }
    [[nodiscard]] SuggestBanner* suggestBanner() const { return suggest_; }

private:
    // The chips' row and the banners: what depends on the row and on the loaded shelves.
    void refresh();

    Recording recording_;
    Hooks hooks_;
    class ModePill* mode_;
    kit::Chip* shelf_;
    kit::TextLabel* when_;
    kit::TextLabel* title_;
    QVBoxLayout* banners_;
    PhotosBanner* photos_ = nullptr;
    SuggestBanner* suggest_ = nullptr;
};

}  // namespace app
