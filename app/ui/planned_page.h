#pragma once
// A screen that a later version fills: the kit's marked placeholder, named as the screen it stands for and
// carrying the arguments of the route that opened it, so callers and tests see what the real screen would get.
#include "kit/empty_state.h"

#include <QString>
#include <optional>

namespace app {

// The arguments a route hands to its screen; each route fills the ones it has.
struct PlannedArgs {
    std::optional<QString> recordingId;
    std::optional<QString> mode;
    std::optional<QString> folderId;
    bool call = false;
};

class PlannedPage : public kit::PlaceholderPage {
    Q_OBJECT
public:
    PlannedPage(const QString& title, const QString& name, PlannedArgs args = {}, QWidget* parent = nullptr);
    [[nodiscard]] const PlannedArgs& args() const { return args_; }

private:
    PlannedArgs args_;
};

}  // namespace app
