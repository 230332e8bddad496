#pragma once
#include "backend/session.h"

#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace backend {

class Client;

enum class AuthEvent { InitialSession, SignedIn, SignedOut, TokenRefreshed, UserUpdated };

// The authentication service: e-mail one-time codes (PKCE), password sign-in, refresh and sign-out. Owns the
// current session and keeps it in its store. A refusal by the service throws AuthError; no answer throws
// NetworkError. Only an explicit refusal of the refresh token ends a session.
class AuthClient : public QObject {
    Q_OBJECT
public:
    AuthClient(Client* client, std::unique_ptr<SessionStore> store, QString storageKey);
    ~AuthClient() override;

    // Restores the stored session without network access and announces InitialSession; an expired session is
    // refreshed in the background.
    QCoro::Task<> initialize();

    [[nodiscard]] const std::optional<Session>& currentSession() const { return session_; }
    [[nodiscard]] QJsonObject currentUser() const { return session_ ? session_->user : QJsonObject(); }
    [[nodiscard]] const QString& storageKey() const { return storageKey_; }
    [[nodiscard]] QString verifierKey() const { return storageKey_ + QStringLiteral("-code-verifier"); }

    // Whether a code may go to an address that has no account yet (the account is then made at the first sign-in).
    enum class NewAccount { Allowed, Refused };
    // Sends a one-time code to email; the PKCE verifier goes to the preferences.
    QCoro::Task<> signInWithOtp(QString email, NewAccount newAccount = NewAccount::Allowed);
    // Verifies an e-mail one-time code and starts the session.
    QCoro::Task<Session> verifyOtp(QString email, QString token);
    QCoro::Task<Session> signInWithPassword(QString email, QString password);
    // Exchanges an authorisation code from a sign-in link for a session, with the stored PKCE verifier.
    QCoro::Task<Session> exchangeCodeForSession(QString authCode);
    // Refreshes the current session. One request runs at a time; callers that arrive meanwhile share its result.
    QCoro::Task<Session> refreshSession();
    // Ends the session here (memory and store, SignedOut announced), then on the server (best effort).
    QCoro::Task<> signOut();

    // Auto-refresh margin before expires_at, and the wait after a refresh that got no answer.
    void setRefreshTiming(int marginSecs, int retrySecs) {
        marginSecs_ = marginSecs;
        retrySecs_ = retrySecs;
    }
    void setAutoRefresh(bool on);

signals:
    void stateChanged(backend::AuthEvent event);

private:
    struct Flight;
    QCoro::Task<Session> runRefresh(QString refreshToken);
    QCoro::Task<Session> takeSession(QByteArray path, QJsonObject body, AuthEvent event);
    QCoro::Task<> adopt(Session s, AuthEvent event);
    QCoro::Task<> dropSession();
    void scheduleRefresh();
    void forgetVerifier();
    static bool refusesRefreshToken(int status, const QJsonObject& body);

    Client* client_;
    std::unique_ptr<SessionStore> store_;
    QString storageKey_;
    std::optional<Session> session_;
    std::shared_ptr<Flight> flight_;
    QTimer refreshTimer_;
    bool autoRefresh_ = true;
    int marginSecs_ = 60;
    int retrySecs_ = 30;
};

// The message of an auth service refusal: msg, message, error_description or error, else "HTTP <status>".
QString authMessage(const QJsonObject& body, int status);

}  // namespace backend

Q_DECLARE_METATYPE(backend::AuthEvent)
