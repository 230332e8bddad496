// CPU time and peak memory of the whole recorder process to capture, mix and encode stereo sound (microphone left,
// system sound right) for a given time, beside the ffmpeg command-line tool doing the same capture and encoding from
// the same two sources of a private PulseAudio daemon, with the encoder options and the file form the program uses
// (the fast coder without joint stereo, intensity stereo or noise substitution; fragmented MP4 flushed per
// fragment), so both do the same work. Each is a fresh process, start-up included: the program's own self-test and
// the tool. They never run at once (sharing one daemon, each would change how often the other wakes); the rounds
// alternate which goes first. Prints every round with its ratio, then the median of the rounds' ratios.
//
//   bench_capture [SECONDS [ROUNDS]]     defaults: 60 s, 5 rounds
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Usage {
    double cpu = 0;
    double user = 0;
    double sys = 0;
    long maxRssKb = 0;
    int status = -1;
    double fileSeconds = 0;
};

std::string output(const std::vector<std::string>& argv) {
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
    const auto s = output({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file});
    return s.empty() ? 0.0 : std::atof(s.c_str());
}

// Runs the command as a child of its own and waits for it: its own CPU time and peak memory, nothing of ours.
Usage run(const std::vector<std::string>& argv, const std::string& file) {
    Usage u;
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return u;
    if (pid == 0) {
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage ru{};
    if (wait4(pid, &status, 0, &ru) != pid) return u;
    u.user = static_cast<double>(ru.ru_utime.tv_sec) + ru.ru_utime.tv_usec / 1e6;
    u.sys = static_cast<double>(ru.ru_stime.tv_sec) + ru.ru_stime.tv_usec / 1e6;
    u.cpu = u.user + u.sys;
    u.maxRssKb = ru.ru_maxrss;
    u.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    u.fileSeconds = duration(file);
    return u;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

double loadAverage() {
    double one = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &one) != 1) one = 0;
        std::fclose(f);
    }
    return one;
}

void print(const char* who, int round, const Usage& u) {
    std::printf("  round %d  %-9s cpu %6.2f s (user %5.2f + sys %5.2f)  peak rss %6.1f MB  file %6.2f s  exit %d\n",
                round, who, u.cpu, u.user, u.sys, u.maxRssKb / 1024.0, u.fileSeconds, u.status);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    if (seconds <= 0 || rounds <= 0) return 2;
    char tmpl[] = "/tmp/kelvora-bench-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (!dir) return 2;
    const std::string d = dir;
    const std::string server = output({"bash", KELVORA_PULSE_SCRIPT, "start", d, "440", "1000", "full"});
    if (server.empty()) {
        std::fprintf(stderr, "the test daemon did not start\n");
        return 1;
    }
    setenv("PULSE_SERVER", server.c_str(), 1);
    const std::string secs = std::to_string(seconds);
    const std::string ours = d + "/recorder.m4a";
    const std::string theirs = d + "/ffmpeg.m4a";
    const std::vector<std::string> recorder{KELVORA_BIN, "--audio-selftest", ours, secs};
    const std::vector<std::string> tool{"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "pulse",
                                        "-sample_rate", "48000", "-channels", "1", "-i", "mic", "-f", "pulse",
                                        "-sample_rate", "48000", "-channels", "1", "-i", "spk.monitor",
                                        "-filter_complex", "[0:a][1:a]amerge=inputs=2[a]", "-map", "[a]", "-c:a",
                                        "aac", "-b:a", "128k", "-aac_coder", "fast", "-aac_ms", "0", "-aac_is", "0",
                                        "-aac_pns", "0", "-movflags", "empty_moov+default_base_moof",
                                        "-frag_duration", "900000", "-flush_packets", "1", "-t", secs, theirs};

    std::printf("capture + mix + encode of %d s of stereo (mic left, system sound right) to AAC in MP4, whole process "
                "from its start, %d alternating rounds; load average %.2f\n",
                seconds, rounds, loadAverage());
    std::vector<double> ourCpu, theirCpu, cpuRatio, rssRatio;
    bool ok = true;
    for (int r = 1; r <= rounds; ++r) {
        Usage a, b;
        if (r % 2) {
            a = run(recorder, ours);
            b = run(tool, theirs);
        } else {
            b = run(tool, theirs);
            a = run(recorder, ours);
        }
        print("kelvora", r, a);
        print("ffmpeg", r, b);
        const double ratio = b.cpu > 0 ? a.cpu / b.cpu : 0.0;
        std::printf("  round %d  ratio %.3f\n", r, ratio);
        ok = ok && a.status == 0 && b.status == 0;
        ourCpu.push_back(a.cpu);
        theirCpu.push_back(b.cpu);
        cpuRatio.push_back(ratio);
        rssRatio.push_back(b.maxRssKb > 0 ? static_cast<double>(a.maxRssKb) / static_cast<double>(b.maxRssKb) : 0.0);
    }
    output({"bash", KELVORA_PULSE_SCRIPT, "stop", d});

    std::printf("median CPU time: kelvora --audio-selftest %.2f s, ffmpeg %.2f s; median of the rounds' ratios %.3f "
                "(goal: at most 0.40)\n",
                median(ourCpu), median(theirCpu), median(cpuRatio));
    std::printf("median of the rounds' peak-memory ratios %.2f\n", median(rssRatio));
    std::printf("load average at the end %.2f; files kept in %s\n", loadAverage(), dir);
    return ok ? 0 : 1;
}
