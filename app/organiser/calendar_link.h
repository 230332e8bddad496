#pragma once
// The subscription dialog: the user's personal calendar feed address, made by the API server, to add to an
// outside calendar application; a new address on demand, the outside service's page, and a copy to the clipboard.
#include "kit/overlay.h"

#include <QPointer>

namespace kit {
class Button;
class TextLabel;
}  // namespace kit

namespace app {

class CalendarLinkDialog : public kit::Dialog {
    Q_OBJECT
public:
    // anchor: the calendar page, where the copy's snack bar shows.
    CalendarLinkDialog(QWidget* anchor, QString url);

    [[nodiscard]] QString url() const { return url_; }
    [[nodiscard]] kit::TextLabel* linkLabel() const { return link_; }
    [[nodiscard]] kit::Button* resetButton() const { return reset_; }

    // Asks the server for a new address and shows it; a failure keeps the old one and says so.
    void reset();
    // Puts the address on the clipboard, closes the dialog and tells the calendar page.
    void copy();
    void openService();

protected:
    [[nodiscard]] QRect panelRect() const override;

private:
    static QCoro::Task<> askNew(QPointer<CalendarLinkDialog> self, int seq);

    QPointer<QWidget> anchor_;
    QString url_;
    kit::TextLabel* link_;
    kit::Button* reset_;
    int seq_ = 0;
};

}  // namespace app
