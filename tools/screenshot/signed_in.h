#pragma once
// A fake backend on loopback with one user signed in through it, installed as the repository's client, for the
// scenes that draw screens over live data. Preferences go to a folder of its own.
#include "backend/client.h"
#include "fakes/fake_backend.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

class QWidget;

namespace shot {

struct SignedIn {
    QTemporaryDir prefs;
    fakes::FakeBackend backend;
    std::unique_ptr<backend::Client> client;
    QString uid;
    // Whether the backend listens and the user is signed in.
    bool ok = false;

    explicit SignedIn(const QString& email);
};

// The home screen of a signed-in user by that name, without shelves, over the world's client; scenes of other
// areas draw without a backend again once it is gone.
QWidget* signedInHome(SignedIn& in, const QString& displayName);

// Spins the event loop until done holds, at most for ms.
template <typename Pred>
void spinUntil(Pred done, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
}

}  // namespace shot
