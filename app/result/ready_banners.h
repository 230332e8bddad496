#pragma once
// The banners under the result view's actions: the board photos that can still be added to the summary, and the
// shelf the server suggests for a recording that lies on none.
#include "app/data/records/folder.h"

#include "kit/card.h"

#include <functional>

namespace kit { class TextLabel; }

namespace app {

// A card with the tinted-line outline of the theme in force (it follows a change of theme).
class BannerCard : public kit::Card {
    Q_OBJECT
public:
    explicit BannerCard(QWidget* parent = nullptr);
};

// "Добавить N фото доски в конспект"; a tap adds them.
class PhotosBanner : public BannerCard {
    Q_OBJECT
public:
    PhotosBanner(int count, std::function<void()> onTap, QWidget* parent = nullptr);
    [[nodiscard]] int count() const { return count_; }
    [[nodiscard]] QString text() const;

private:
    int count_;
    kit::TextLabel* label_;
};

// "Похоже, это «X». Положить туда?": the text and "Да" accept, the close icon ("Нет") declines.
class SuggestBanner : public BannerCard {
    Q_OBJECT
public:
    SuggestBanner(const Folder& folder, std::function<void()> onAccept, std::function<void()> onDecline,
                  QWidget* parent = nullptr);
    [[nodiscard]] const Folder& folder() const { return folder_; }
    [[nodiscard]] QString text() const;
    void accept();
    void decline();

private:
    Folder folder_;
    kit::TextLabel* label_;
    std::function<void()> onAccept_;
    std::function<void()> onDecline_;
};

}  // namespace app
