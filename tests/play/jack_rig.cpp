#include "tests/play/jack_rig.h"

#include <fcntl.h>
#include <jack/midiport.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "tests/support/eventually.h"

namespace jack_rig {
namespace {

namespace fs = std::filesystem;

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string freshFolder(const char* what) {
    std::string pattern =
        (fs::temp_directory_path() / (std::string("varnoxel-") + what + "-XXXXXX")).string();
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

// A child that goes when the test goes, however it ends.
pid_t spawn(const std::vector<std::string>& arguments, const std::string& out, const std::string& err) {
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, 1);
    dup2(e, 2);
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

// JACK 2 names a client's sockets after the client and the user, not the
// server: clients of tests that run at once need names of their own.
jack_client_t* openClient(const std::string& name) {
    jack_status_t status;
    const std::string unique = name + "-" + std::to_string(getpid());
    return jack_client_open(unique.c_str(), static_cast<jack_options_t>(JackNoStartServer | JackUseExactName),
                            &status);
}

int serial = 0;

// While the server starts, libjack's complaints that it is not there yet.
std::atomic<bool> probing{false};
void jackError(const char* message) {
    if (!probing) std::fprintf(stderr, "JACK: %s\n", message);
}

}  // namespace

Server::Server(int period) {
    name_ = "varnoxel-test-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
    setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    const std::string folder = freshFolder("jackd");
    logPath_ = folder + "/jackd.log";
    command_ = {
        "jackd",  "--sync", "--no-realtime", "--timeout",           "10000", "--name", name_, "-d", "dummy",
        "--rate", "48000",  "--period",      std::to_string(period)};
    pid_ = spawn(command_, logPath_, logPath_ + ".err");
    // The server takes clients once it has started its driver. JACK keeps
    // at most eight servers of a user at a time, other programs' included:
    // when that many run, the start is tried again for a while. Within a
    // minute in all, so that a test fails with the server's log (a registry
    // full of servers that died unregistered says so there) before ctest's
    // timeout ends it without one.
    jack_set_error_function(jackError);
    probing = true;
    const auto deadline = std::chrono::steady_clock::now() + test_wait::kPatience;
    while (!ready_ && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            if (log().find("Too many servers already active") == std::string::npos) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            pid_ = spawn(command_, logPath_, logPath_ + ".err");
            continue;
        }
        jack_client_t* probe = openClient("varnoxel-test-probe");
        if (probe) {
            jack_client_close(probe);
            ready_ = true;
        }
    }
    probing = false;
}

void Server::stop() {
    int status = 0;
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, &status, 0);
        // Stopped while a client leaves, jackd can die of SIGPIPE, writing
        // to that client's socket, before it takes its name out of JACK's
        // registry of servers; the entry would hold one of the eight places
        // for good.
        leftEntry_ = leftEntry_ || WIFSIGNALED(status);
    }
    pid_ = -1;
    ready_ = false;
}

Server::~Server() {
    stop();
    // JACK gives a dead server's entry back to the next server of the same
    // name: one started and stopped with no clients leaves cleanly. It is
    // looked for by another process (jack_lsp), since this one's clients of
    // the dead server may have left libjack's state behind.
    if (leftEntry_) {
        pid_ = spawn(command_, logPath_, logPath_ + ".err");
        const std::string lsp = "JACK_DEFAULT_SERVER='" + name_ + "' jack_lsp >/dev/null 2>&1";
        test_wait::eventually(
            [&] { return waitpid(pid_, nullptr, WNOHANG) == pid_ || std::system(lsp.c_str()) == 0; },
            "a server to take back the registry entry");
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    fs::remove_all(fs::path(logPath_).parent_path());
}

std::string Server::log() const { return readAll(logPath_) + readAll(logPath_ + ".err"); }

Tool::Tool(const std::vector<std::string>& arguments) {
    folder_ = freshFolder("play");
    std::vector<std::string> all{HOST_TOOL_PATH};
    all.insert(all.end(), arguments.begin(), arguments.end());
    pid_ = spawn(all, folder_ + "/out", folder_ + "/err");
}

Tool::~Tool() {
    // A stop the tool answers by leaving the server cleanly. Killed instead,
    // it would leave its client in the synchronous graph, which holds every
    // cycle for the server's client timeout until the server sees it gone.
    if (!exited()) {
        kill(pid_, SIGTERM);
        wait(test_wait::kPatience);
    }
    fs::remove_all(folder_);
}

void Tool::signal(int number) {
    if (!exited()) kill(pid_, number);
}

bool Tool::running() {
    int raw = 0;
    if (!exited() && waitpid(pid_, &raw, WNOHANG) == pid_) status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -2;
    return !exited();
}

int Tool::wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            status_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status_;
}

std::string Tool::out() const { return readAll(folder_ + "/out"); }

bool Tool::waitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (out().find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline || !running()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::string Tool::err() const { return readAll(folder_ + "/err"); }

double Tool::numberAfter(const std::string& prefix) const {
    const std::string text = out();
    const std::size_t at = text.find(prefix);
    if (at == std::string::npos) return -1;
    return std::strtod(text.c_str() + at + prefix.size(), nullptr);
}

Sender::Sender(const std::string& name, bool physical) {
    client_ = openClient(name);
    if (!client_) return;
    const unsigned long flags = JackPortIsOutput | (physical ? JackPortIsPhysical | JackPortIsTerminal : 0);
    out_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, flags, 0);
    jack_set_process_callback(client_, process, this);
    if (!out_ || jack_activate(client_) != 0) {
        jack_client_close(client_);
        client_ = nullptr;
    }
}

Sender::~Sender() {
    if (client_) jack_client_close(client_);
}

std::string Sender::port() const { return jack_port_name(out_); }

std::string Sender::clientName() const { return jack_get_client_name(client_); }

bool serverAnswers() {
    probing = true;
    jack_client_t* probe = openClient("varnoxel-test-probe");
    probing = false;
    if (probe) jack_client_close(probe);
    return probe != nullptr;
}

std::int64_t Sender::play(std::vector<MidiEvent> events, std::int64_t ahead) {
    events_ = std::move(events);
    ahead_.store(ahead);  // publishes events_ to the process thread
    const auto deadline = std::chrono::steady_clock::now() + test_wait::kPatience;
    while (base_.load() < 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return base_.load();
}

int Sender::process(jack_nframes_t frames, void* self) {
    auto* s = static_cast<Sender*>(self);
    void* buffer = jack_port_get_buffer(s->out_, frames);
    jack_midi_clear_buffer(buffer);
    const std::int64_t start = jack_last_frame_time(s->client_);
    std::int64_t base = s->base_.load();
    if (base < 0) {
        const std::int64_t ahead = s->ahead_.load();
        if (ahead < 0) return 0;
        base = start + (ahead + frames - 1) / frames * frames;
        s->base_.store(base);
    }
    std::size_t next = s->next_.load(std::memory_order_relaxed);
    for (; next < s->events_.size(); ++next) {
        const MidiEvent& e = s->events_[next];
        std::int64_t offset = base + e.frame - start;
        if (offset >= frames) break;
        if (offset < 0) {
            s->late_.fetch_add(1);
            offset = 0;
        }
        jack_midi_event_write(buffer, static_cast<jack_nframes_t>(offset), e.bytes.data(), e.bytes.size());
    }
    s->next_.store(next);
    return 0;
}

Recorder::Recorder(const std::string& name, int channels, double seconds) {
    const auto capacity = static_cast<std::size_t>(seconds * 48000);
    data_.assign(static_cast<std::size_t>(channels), std::vector<float>(capacity));
    periods_.resize(capacity / 16 + 1);
    client_ = openClient(name);
    if (!client_) return;
    for (int c = 0; c < channels; ++c)
        in_.push_back(jack_port_register(client_, ("in_" + std::to_string(c + 1)).c_str(),
                                         JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0));
    jack_set_process_callback(client_, process, this);
    if (jack_activate(client_) != 0) {
        jack_client_close(client_);
        client_ = nullptr;
    }
}

Recorder::~Recorder() { close(); }

void Recorder::close() {
    if (client_) jack_client_close(client_);
    client_ = nullptr;
}

std::string Recorder::port(int channel) const { return jack_port_name(in_[channel]); }

int Recorder::process(jack_nframes_t frames, void* self) {
    auto* r = static_cast<Recorder*>(self);
    const std::int64_t at = r->written_.load(std::memory_order_relaxed);
    const std::size_t count = r->periodCount_.load(std::memory_order_relaxed);
    const std::int64_t start = jack_last_frame_time(r->client_);
    if (at + frames > static_cast<std::int64_t>(r->data_[0].size()) || count == r->periods_.size()) {
        r->end_.store(start + frames, std::memory_order_release);
        return 0;
    }
    for (std::size_t c = 0; c < r->in_.size(); ++c) {
        const auto* in = static_cast<const float*>(jack_port_get_buffer(r->in_[c], frames));
        std::copy(in, in + frames, r->data_[c].begin() + at);
    }
    r->periods_[count] = Period{start, at, frames};
    r->periodCount_.store(count + 1, std::memory_order_release);
    r->written_.store(at + frames, std::memory_order_release);
    r->end_.store(start + frames, std::memory_order_release);
    return 0;
}

bool Recorder::samples(int channel, std::int64_t from, std::int64_t n, std::vector<float>& out) const {
    out.assign(static_cast<std::size_t>(n), 0.0f);
    // JACK 2 counts some frames twice at a change of the period, and skips
    // some: a frame is covered when any period holds it (the later one wins).
    std::vector<bool> covered(static_cast<std::size_t>(n), false);
    const std::size_t count = periodCount_.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < count; ++i) {
        const Period& p = periods_[i];
        const std::int64_t lo = std::max(from, p.frame), hi = std::min(from + n, p.frame + p.frames);
        for (std::int64_t f = lo; f < hi; ++f) {
            out[f - from] = data_[channel][p.at + (f - p.frame)];
            covered[f - from] = true;
        }
    }
    return std::find(covered.begin(), covered.end(), false) == covered.end();
}

std::uint64_t Recorder::gaps() const {
    std::uint64_t gaps = 0;
    const std::size_t count = periodCount_.load(std::memory_order_acquire);
    for (std::size_t i = 1; i < count; ++i)
        gaps += periods_[i].frame != periods_[i - 1].frame + periods_[i - 1].frames;
    return gaps;
}

Observer::Observer() { client_ = openClient("varnoxel-test-observer"); }

Observer::~Observer() {
    if (client_) jack_client_close(client_);
}

bool Observer::waitForPort(const std::string& name, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (jack_port_by_name(client_, name.c_str()) == nullptr) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

bool Observer::connect(const std::string& from, const std::string& to) {
    return jack_connect(client_, from.c_str(), to.c_str()) == 0;
}

std::pair<std::uint32_t, std::uint32_t> Observer::captureLatency(const std::string& port) const {
    jack_latency_range_t range{0, 0};
    if (jack_port_t* p = jack_port_by_name(client_, port.c_str()))
        jack_port_get_latency_range(p, JackCaptureLatency, &range);
    const std::uint32_t min = range.min, max = range.max;  // the record is packed
    return {min, max};
}

std::vector<std::string> Observer::portsOf(const std::string& client) const {
    std::vector<std::string> names;
    const char** ports = jack_get_ports(client_, nullptr, nullptr, 0);
    for (std::size_t i = 0; ports && ports[i]; ++i)
        if (std::string(ports[i]).starts_with(client + ":")) names.emplace_back(ports[i]);
    jack_free(ports);
    return names;
}

std::vector<std::string> Observer::connectionsOf(const std::string& port) const {
    std::vector<std::string> names;
    jack_port_t* p = jack_port_by_name(client_, port.c_str());
    const char** connected = p ? jack_port_get_all_connections(client_, p) : nullptr;
    for (std::size_t i = 0; connected && connected[i]; ++i) names.emplace_back(connected[i]);
    jack_free(connected);
    return names;
}

std::string listPorts() {
    std::string text;
    if (std::FILE* p = popen("jack_lsp 2>&1", "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, p)) text += buffer;
        pclose(p);
    }
    return text;
}

}  // namespace jack_rig
