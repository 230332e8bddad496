#pragma once
// What the start-up, idle and memory benchmarks share: the displays they run on, a program started under the
// first-flush hook and watched from outside (/proc), a signed-in dev stack, and the table they print.
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace bench {

// A display to run on: the offscreen platform, or an X server of the bench's own.
struct Display {
    QString name;
    QProcessEnvironment env;
};

// Offscreen always; with x, beside it an Xvfb started for the run when the machine has one (ended with this
// object).
class Displays {
public:
    explicit Displays(bool x = true);
    ~Displays();
    Displays(const Displays&) = delete;
    Displays& operator=(const Displays&) = delete;
    [[nodiscard]] const QList<Display>& list() const { return list_; }

private:
    QList<Display> list_;
    QProcess xvfb_;
};

// What to start: the program, its arguments and environment, and the widget whose showing counts as the frame
// (none: the first flush of all).
struct Program {
    QString path;
    QStringList args;
    QProcessEnvironment env;
    QString awaitWidget;
};

// The application and its peer, as built beside the bench.
Program kelvora();
Program bareWindow();

// A program started under the first-flush hook.
class Run {
public:
    // Starts it and waits for its first frame (at most timeoutMs); with exitAtFrame it ends itself there. A
    // program that dies, ends with a code other than 0 or shows no frame is a failed run (failure() says how).
    Run(const Program& program, const Display& display, bool exitAtFrame, int timeoutMs = 60000);
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    [[nodiscard]] bool ok() const { return ok_; }
    // From the program's execution (execve in the child) to its first frame, and the peak resident memory then.
    [[nodiscard]] double firstFrameMs() const { return firstFrameMs_; }
    [[nodiscard]] double peakMb() const { return peakMb_; }
    // CPU time used so far (user and system, all threads) and the resident memory now.
    [[nodiscard]] double cpuSeconds() const;
    [[nodiscard]] double residentMb() const;
    [[nodiscard]] QString failure() const { return failure_; }
    // The process, while it runs (0 once it has ended), and what it wrote to stderr so far.
    [[nodiscard]] qint64 pid() const { return process_.state() == QProcess::NotRunning ? 0 : process_.processId(); }
    [[nodiscard]] QString errorTail() const;

private:
    QTemporaryDir dir_;
    QProcess process_;
    qint64* execAt_ = nullptr;  // shared with the child: the monotonic time at which it executed the program
    bool ok_ = false;
    double firstFrameMs_ = 0;
    double peakMb_ = 0;
    QString failure_;
};

// The dev stack with one user signed in: the session is stored where the application looks for it (environment
// below), the profile is onboarded and `recordings` finished recordings exist. What failed goes to stderr.
class SignedInStack {
public:
    explicit SignedInStack(int recordings = 0);
    ~SignedInStack();
    SignedInStack(const SignedInStack&) = delete;
    SignedInStack& operator=(const SignedInStack&) = delete;
    [[nodiscard]] bool ok() const { return ok_; }
    // The application's environment for this stack, on top of base.
    [[nodiscard]] QProcessEnvironment env(QProcessEnvironment base) const;

private:
    QTemporaryDir dir_;
    QProcess devstack_;
    QString backendUrl_;
    QString apiUrl_;
    bool ok_ = false;
};

// What the start-up and idle benchmarks compare: the login screen, the home screen signed in on stack, and the
// bare window.
struct Screens {
    Program login;
    Program home;
    Program bare;
};
Screens screens(const SignedInStack& stack);

// Lets the event loop run for ms (the dev stack keeps answering meanwhile).
void wait(int ms);
double median(QList<double> values);
// The median of the rounds' ratios, each round's ours ÷ the same round's peer.
double pairedRatio(const QList<double>& ours, const QList<double>& peer);
// One row: the medians of the project's figures and of the peer's, and the pairwise ratio.
void printPairedRow(const QString& measure, const QList<double>& ours, const QList<double>& peer, const QString& unit,
                    const QString& goal);
// One row: the project's figure, the peer's and the ratio (project ÷ peer).
void printRow(const QString& measure, double project, double peer, const QString& unit, const QString& goal);
// How loaded the machine is, printed above the figures.
void printLoad();
// A count set in the environment (a whole number above 0), else the given default.
int positiveFromEnv(const char* name, int fallback);
// Rounds from KELVORA_BENCH_ROUNDS, else the given default.
int rounds(int fallback);

}  // namespace bench
