// links: shell Qt6::Test
// Start-up of the main window: building it (form, actions, icons, toolbars,
// settings) until it is shown and exposed, beside a bare QMainWindow shown
// the same way in the same run. "x_bare" is the main window's time over the
// bare window's. Each round starts from the same (empty) settings store in
// a folder of its own.
//
// It needs an X server, where showing a window costs what it costs a user;
// on a machine without a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_startup
// (Qt's offscreen platform shows nothing, so there the bare window costs
// next to nothing and the ratio says little.)
//
// BM_ProcessStart measures what a user waits for: from the start of the
// process (the real designer with the shipped sample, as scripts/run.sh
// opens it, each in a fresh home) to its main window mapped and to the
// sample's first finished frame, beside a bare QMainWindow process with an
// OpenGL widget (startup_bare_window) started the same way, the two taking
// turns. The processes report their milestones through a pipe (see
// foundation/runtime/StartupProbe.h); the times are this process's clock.
// Medians of QEL_STARTUP_ROUNDS rounds (7 unless set), after one unmeasured
// start of each; "slowest_frame_ms" is the slowest start's frame, and
// "missing" counts starts that ended or stalled for a minute before it.
#include "bench/BenchFigures.h"
#include "foundation/settings/QelSettings.h"
#include "shell/mainwindow/MainForm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

double g_bare = 0;

template <typename Make>
double showOnce(Make make)
{
    const auto t0 = std::chrono::steady_clock::now();
    auto* w = make();
    w->show();
    (void)QTest::qWaitForWindowExposed(w);
    QCoreApplication::processEvents();
    const auto t1 = std::chrono::steady_clock::now();
    delete w;
    QCoreApplication::processEvents();
    return std::chrono::duration<double>(t1 - t0).count();
}

void BM_BareMainWindow(benchmark::State& state)
{
    double total = 0;
    for (auto _ : state) {
        const double s = showOnce([] {
            auto* w = new QMainWindow;
            w->resize(800, 600);
            return w;
        });
        state.SetIterationTime(s);
        total += s;
    }
    g_bare = total / double(state.iterations());
}

void BM_MainForm(benchmark::State& state)
{
    QTemporaryDir dir;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    QelSettings::resetCaches();
    double total = 0;
    for (auto _ : state) {
        const double s = showOnce([] { return new MainForm(false); });
        state.SetIterationTime(s);
        total += s;
        state.PauseTiming();
        QelSettings().clear();
        state.ResumeTiming();
    }
    if (g_bare > 0)
        state.counters["x_bare"] = total / double(state.iterations()) / g_bare;
}

// --------------------------------------------------- whole processes

struct Milestones
{
    double mapped = -1, frame = -1;
};

double seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The environment of a first run: everything of ours, the home and the XDG
// folders replaced by fresh ones in `home`, the probe on descriptor 9.
std::vector<std::string> freshEnvironment(const QString& home)
{
    static const char* const replaced[] = {"HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_CACHE_HOME=",
                                           "XDG_RUNTIME_DIR=", "QEL_STARTUP_PROBE_FD=", "QT_QPA_PLATFORM="};
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::none_of(std::begin(replaced), std::end(replaced),
                         [e](const char* p) { return std::strncmp(*e, p, std::strlen(p)) == 0; }))
            env.emplace_back(*e);
    const std::string h = home.toStdString();
    for (const char* sub : {"config", "data", "cache", "runtime"})
        QDir(home).mkpath(QLatin1String(sub));
    QFile::setPermissions(home + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.push_back("HOME=" + h);
    env.push_back("XDG_CONFIG_HOME=" + h + "/config");
    env.push_back("XDG_DATA_HOME=" + h + "/data");
    env.push_back("XDG_CACHE_HOME=" + h + "/cache");
    env.push_back("XDG_RUNTIME_DIR=" + h + "/runtime");
    env.push_back("QEL_STARTUP_PROBE_FD=9");
    return env;
}

// Reads the child's milestone lines until "frame" (or 60 s, or its end).
Milestones readMilestones(int fd, double t0)
{
    Milestones m;
    std::string pending;
    while (m.frame < 0) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 60000) <= 0)
            break;
        char buf[256];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            break;
        const double t = seconds() - t0;
        pending.append(buf, size_t(n));
        for (size_t eol; (eol = pending.find('\n')) != std::string::npos; pending.erase(0, eol + 1)) {
            const std::string line = pending.substr(0, eol);
            if (line == "mapped" && m.mapped < 0)
                m.mapped = t;
            else if (line == "frame" && m.frame < 0)
                m.frame = t;
        }
    }
    return m;
}

// One start of `program` in a fresh home; the sample is copied there first
// (as scripts/run.sh does), so the program may write beside it. `variant`,
// when given, is the bare window's one argument.
Milestones startOnce(const char* program, bool withSample, const std::string& variant = {})
{
    QTemporaryDir home;
    std::vector<std::string> env = freshEnvironment(home.path());
    std::vector<std::string> args{program};
    if (!variant.empty())
        args.push_back(variant);
    if (withSample) {
        const QString copy = home.filePath(QStringLiteral("data/sample.mpc"));
        QFile::copy(QStringLiteral(SAMPLE_PATH), copy);
        args.push_back(copy.toStdString());
    }
    std::vector<char*> argv, envp;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 9);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const double t0 = seconds();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    Milestones m;
    if (spawned == 0) {
        m = readMilestones(fds[0], t0);
        // Our own child, by its process id.
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    ::close(fds[0]);
    return m;
}

// The medians of one program's starts. A slow start is a figure like any
// other (the program reports its frame whenever it comes); a start that
// ended or stalled for a minute without its milestones is counted apart.
struct Series
{
    std::vector<double> mapped, frame;
    int missing = 0;
    void add(const Milestones& m)
    {
        if (m.mapped >= 0 && m.frame >= 0) {
            mapped.push_back(m.mapped);
            frame.push_back(m.frame);
        } else {
            ++missing;
        }
    }
    double slowestFrame() const { return frame.empty() ? 0 : *std::max_element(frame.begin(), frame.end()); }
};

void report(benchmark::State& state, const char* prefix, const Series& s, const Series& bare)
{
    const std::string p = prefix;
    state.counters[p + "mapped_ms"] = 1000 * median(s.mapped);
    state.counters[p + "frame_ms"] = 1000 * median(s.frame);
    state.counters[p + "slowest_frame_ms"] = 1000 * s.slowestFrame();
    state.counters[p + "missing"] = s.missing;
    state.counters["x_bare_" + p + "mapped"] = median(s.mapped) / median(bare.mapped);
    state.counters["x_bare_" + p + "frame"] = median(s.frame) / median(bare.frame);
}

// The bare window's variants QEL_STARTUP_VARIANTS names (separated by
// commas; see startup_bare_window.cpp).
std::vector<std::string> bareVariants()
{
    std::vector<std::string> names;
    for (const QByteArray& v : qgetenv("QEL_STARTUP_VARIANTS").split(','))
        if (!v.trimmed().isEmpty())
            names.push_back(v.trimmed().toStdString());
    return names;
}

// QEL_STARTUP_BASELINE may name another build of the designer (placed in
// the same bin folder, so that it finds the same installation), measured in
// the same rounds: its counters start with "base_". The bare window's
// variants are measured in the same rounds too, their counters starting
// with their names.
void BM_ProcessStart(benchmark::State& state)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        state.SkipWithError("needs an X server: run it under xvfb-run");
        return;
    }
    const int rounds = std::max(1, qEnvironmentVariableIntValue("QEL_STARTUP_ROUNDS") ?: 7);
    const QByteArray baseline = qgetenv("QEL_STARTUP_BASELINE");
    const std::vector<std::string> variants = bareVariants();
    Series designer, bare, base;
    std::vector<Series> varied(variants.size());
    for (auto _ : state) {
        startOnce(BARE_WINDOW_PATH, false);
        startOnce(DESIGNER_PATH, true);
        for (int i = 0; i < rounds; ++i) {
            bare.add(startOnce(BARE_WINDOW_PATH, false));
            designer.add(startOnce(DESIGNER_PATH, true));
            if (!baseline.isEmpty())
                base.add(startOnce(baseline.constData(), true));
            for (size_t v = 0; v < variants.size(); ++v)
                varied[v].add(startOnce(BARE_WINDOW_PATH, false, variants[v]));
        }
        if (designer.frame.empty() || bare.frame.empty()) {
            state.SkipWithError("no start reached its first frame");
            return;
        }
        state.SetIterationTime(median(designer.frame));
    }
    state.counters["bare_mapped_ms"] = 1000 * median(bare.mapped);
    state.counters["bare_frame_ms"] = 1000 * median(bare.frame);
    state.counters["bare_missing"] = bare.missing;
    report(state, "", designer, bare);
    if (!baseline.isEmpty())
        report(state, "base_", base, bare);
    for (size_t v = 0; v < variants.size(); ++v)
        report(state, (variants[v] + "_").c_str(), varied[v], bare);
}

} // namespace

BENCHMARK(BM_ProcessStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BareMainWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_MainForm)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
