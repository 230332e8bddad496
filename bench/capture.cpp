// CPU time and peak memory to capture, mix and encode stereo sound (microphone left, system sound right) for a
// given time (60 s unless told), side by side with the ffmpeg command-line tool doing the same capture and encoding
// from the same two sources of a private PulseAudio daemon. Prints both and the ratio.
//
//   bench_capture [SECONDS]
#include "host/recorder-core/desktop_audio_recorder.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Usage {
    double cpu = 0;
    double user = 0;
    double sys = 0;
    long maxRssKb = 0;
    int status = -1;
};

Usage waitFor(pid_t pid) {
    Usage u;
    int status = 0;
    rusage ru{};
    if (wait4(pid, &status, 0, &ru) != pid) return u;
    u.user = static_cast<double>(ru.ru_utime.tv_sec) + ru.ru_utime.tv_usec / 1e6;
    u.sys = static_cast<double>(ru.ru_stime.tv_sec) + ru.ru_stime.tv_usec / 1e6;
    u.cpu = u.user + u.sys;
    u.maxRssKb = ru.ru_maxrss;
    u.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return u;
}

std::string capture(const std::vector<std::string>& argv) {
    std::string cmd;
    for (const auto& a : argv) cmd += "'" + a + "' ";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

double duration(const std::string& file) {
    const auto s = capture({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file});
    return s.empty() ? 0.0 : std::atof(s.c_str());
}

void print(const char* who, const Usage& u, double secs) {
    std::printf("%-28s cpu %6.2f s (user %5.2f + sys %5.2f)  peak rss %6.1f MB  file %6.2f s  exit %d\n", who, u.cpu,
                u.user, u.sys, u.maxRssKb / 1024.0, secs, u.status);
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    if (seconds <= 0) return 2;
    char tmpl[] = "/tmp/kelvora-bench-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (!dir) return 2;
    const std::string d = dir;
    const std::string server = capture({"bash", KELVORA_PULSE_SCRIPT, "start", d, "440", "1000", "full"});
    if (server.empty()) {
        std::fprintf(stderr, "the test daemon did not start\n");
        return 1;
    }
    setenv("PULSE_SERVER", server.c_str(), 1);
    const std::string ours = d + "/recorder.m4a";
    const std::string theirs = d + "/ffmpeg.m4a";

    // Both start together and record the same sources at the same time.
    const pid_t recorder = fork();
    if (recorder == 0) {
        kelvora::DesktopAudioRecorder rec;
        std::string reason;
        if (!rec.start(ours, true, &reason)) _exit(1);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        rec.stop();
        _exit(0);
    }
    const pid_t tool = fork();
    if (tool == 0) {
        const std::string t = std::to_string(seconds);
        execlp("ffmpeg", "ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "pulse", "-sample_rate", "48000",
               "-channels", "1", "-i", "mic", "-f", "pulse", "-sample_rate", "48000", "-channels", "1", "-i",
               "spk.monitor", "-filter_complex", "[0:a][1:a]amerge=inputs=2[a]", "-map", "[a]", "-c:a", "aac", "-b:a",
               "128k", "-t", t.c_str(), theirs.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    const Usage a = waitFor(recorder);
    const Usage b = waitFor(tool);
    capture({"bash", KELVORA_PULSE_SCRIPT, "stop", d});

    std::printf("capture + mix + encode of %d s of stereo (mic left, system sound right), 128 kbit/s AAC\n", seconds);
    print("recorder (libpulse + FFmpeg)", a, duration(ours));
    print("ffmpeg command-line tool", b, duration(theirs));
    if (b.cpu > 0) std::printf("ratio of CPU time: %.2f (goal: at most 0.40)\n", a.cpu / b.cpu);
    if (b.maxRssKb > 0) std::printf("ratio of peak memory: %.2f\n", static_cast<double>(a.maxRssKb) / b.maxRssKb);
    std::printf("files kept in %s\n", dir);
    return a.status == 0 && b.status == 0 ? 0 : 1;
}
