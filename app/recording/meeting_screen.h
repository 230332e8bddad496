#pragma once
// "Встреча по ссылке": the user pastes the link of an online meeting, opens it in the meeting browser's window and
// starts a recording of it: in the desktop layout the recording session, which also watches the meeting page for
// who speaks when; in the phone layout the record page, which does not. Admins also get page snapshots of the
// meeting window written to a file for the developers.
#include "kit/navigator.h"

#include <QJsonArray>
#include <QPointer>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace kit {
class Button;
class TextField;
class TextLabel;
}  // namespace kit

namespace app {

class MeetingScreen : public kit::Page {
    Q_OBJECT
public:
    explicit MeetingScreen(QWidget* parent = nullptr);

    // The link to open for what the user typed (trimmed, not empty): an http or https scheme in any case is kept,
    // a link without a scheme gets "https://", and a Telemost link without "skip_app" gets "skip_app=1" appended
    // with its other parameters as typed. None for any other scheme or an address without a host.
    [[nodiscard]] static std::optional<QString> normaliseLink(const QString& typed);

    // Writes the snapshots as a new "meet_<ms>.json" in the Kelvora folder of the documents; the file's path.
    // Throws the failure's text.
    static QString writeSnapshots(const QJsonArray& snapshots);

    // The controls (tests, screenshots).
    [[nodiscard]] kit::TextField* field() const { return field_; }
    [[nodiscard]] kit::Button* openButton() const { return open_; }
    [[nodiscard]] kit::Button* recordButton() const { return record_; }
    [[nodiscard]] kit::Button* sampleButton() const { return sample_; }
    [[nodiscard]] kit::TextLabel* statusLabel() const { return statusLabel_; }
    [[nodiscard]] bool sampling() const { return sampling_; }
    // Shows a status text as the screen would (screenshots).
    void showStatus(const QString& text);

private:
    void open();
    void startRecording();
    static QCoro::Task<> startSession(QPointer<MeetingScreen> self);
    static QCoro::Task<> sample(QPointer<MeetingScreen> self);
    void refresh();

    kit::TextField* field_ = nullptr;
    kit::Button* open_ = nullptr;
    kit::Button* record_ = nullptr;
    kit::Button* sample_ = nullptr;
    kit::TextLabel* statusLabel_ = nullptr;
    bool opened_ = false;
    bool sampling_ = false;
    bool admin_ = false;
    std::optional<QString> status_;
};

}  // namespace app
