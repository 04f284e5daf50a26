// ChildBuild: another pelvaro-cli started, asked and read.
#include "measure/ChildBuild.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/personality.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <type_traits>

// Runs another pelvaro-cli over pipes and turns what it prints into RunFigures. Options become
// flags first; Spawn starts the process, ReadChildStreams gathers its output and error together,
// and WaitFor reaps it. A one-shot child goes through RunChild, which reads it to its end before
// its JSON is parsed. A WorkerProcess keeps its pid, descriptors and unread text between calls,
// and Ask trades one line for one line. Start comes first, then SetUp for a scene id, Turn on that
// id, and Quit. Whatever ends a worker also sets pid_ to -1, so that it is reaped once.
extern char** environ;

namespace {

// A child started with pipes on its standard streams; -1 where there is none.
struct Child {
    pid_t pid = -1;
    int in = -1, out = -1, err = -1;
};

// Leaves -1 behind, so that a second call does nothing and cannot close a number the system has
// since given to another file.
void CloseFd(int* fd)
{
    if (*fd >= 0) close(*fd);
    *fd = -1;
}

// Starts path with args, its output and error (and its input, when asked)
// through pipes whose other ends only this process holds: a second child
// does not keep the first one's input open.
bool Spawn(const std::string& path, const std::vector<std::string>& args, bool withInput, Child* child,
           std::string* error)
{
    // -1 marks an end that does not exist, so the cleanup can pass over all six ends however many
    // pipes were made.
    int pipes[3][2] = {{-1, -1}, {-1, -1}, {-1, -1}};   // input, output, error
    for (int i = withInput ? 0 : 1; i < 3; i++)
        if (pipe2(pipes[i], O_CLOEXEC) != 0) {
            *error = std::strerror(errno);
            for (auto& p : pipes) CloseFd(&p[0]), CloseFd(&p[1]);
            return false;
        }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (withInput) posix_spawn_file_actions_adddup2(&actions, pipes[0][0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipes[1][1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipes[2][1], STDERR_FILENO);
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The child starts with its build's own address layout, not a random
    // one: two processes of one build laid out at random run the memory-bound
    // scenes a few per cent apart for the whole of their lives, a difference
    // no number of turns between them averages away (docs/measuring.md has the
    // figures). The setting is this thread's, inherited by the child, and
    // given back at once.
    const int former = personality(0xffffffff);
    // A failure to read or set the personality is not an error: the child then starts with
    // whatever layout the system gives it.
    const bool fixedLayout = former != -1 && personality(unsigned(former) | ADDR_NO_RANDOMIZE) != -1;
    const int spawned = posix_spawn(&child->pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    if (fixedLayout) personality(unsigned(former));
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends must be closed here: while this process held a write end of the output
    // pipe, reading that pipe would never reach its end.
    CloseFd(&pipes[0][0]), CloseFd(&pipes[1][1]), CloseFd(&pipes[2][1]);
    child->in = pipes[0][1], child->out = pipes[1][0], child->err = pipes[2][0];
    // posix_spawn returns its error number instead of setting errno, so spawned itself goes to
    // strerror.
    if (spawned != 0) {
        CloseFd(&child->in), CloseFd(&child->out), CloseFd(&child->err);
        child->pid = -1;
        *error = std::strerror(spawned);
        return false;
    }
    return true;
}

// Waits until the child's output or error has something (or ends) and reads
// it; an ended stream is closed and set to -1. False when neither is open.
bool ReadChildStreams(int* out, int* err, std::string* outText, std::string* errText)
{
    // One index ties the three arrays together: 0 is output, 1 is error. poll skips a negative
    // descriptor and sets its revents to 0, so a closed stream can stay in the list.
    pollfd fds[2] = {{*out, POLLIN, 0}, {*err, POLLIN, 0}};
    int* open[2] = {out, err};
    std::string* sinks[2] = {outText, errText};
    if (*out < 0 && *err < 0) return false;
    // A wait cut short by a signal returns true with nothing read, and the caller's loop comes
    // round again.
    if (poll(fds, 2, -1) < 0) return errno == EINTR;
    for (int i = 0; i < 2; i++) {
        // Any bit counts, not just POLLIN: a closed pipe may report POLLHUP alone, and the read
        // that follows then returns 0 and closes our end.
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        char buffer[4096];
        const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
        if (got > 0) sinks[i]->append(buffer, size_t(got));
        else if (got == 0 || errno != EINTR) CloseFd(open[i]);
    }
    return true;
}

// The child's exit status; -1 when it did not exit normally.
int WaitFor(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // A child that calls exit(3) gives 3; one ended by SIGTERM gives -1, which no normal exit can
    // give.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What a child printed and how it ended.
struct ChildOutput {
    std::string out, err;
    int status = -1;   // exit status; -1 when it did not exit normally
};

// Runs path with args, reading its standard output and error to the end.
bool RunChild(const std::string& path, const std::vector<std::string>& args, ChildOutput* output, std::string* error)
{
    Child child;
    if (!Spawn(path, args, false, &child, error)) return false;
    // Both streams are read to their end before the wait. A child blocked on a full pipe would
    // never exit, and waitpid would never return.
    while (ReadChildStreams(&child.out, &child.err, &output->out, &output->err)) {}
    output->status = WaitFor(child.pid);
    return true;
}

// The first line of a child's standard error, for a message.
std::string FirstLineOf(const std::string& text)
{
    const std::string line = text.substr(0, text.find('\n'));
    return line.empty() ? "no message" : line;
}

// Writes all of text; a child that has ended makes it fail with EPIPE
// rather than end this process by SIGPIPE.
bool WriteAll(int fd, const std::string& text)
{
    sigset_t pipeSignal, former;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    // The SIGPIPE of a failed write goes to the writing thread, so blocking it in this thread is
    // enough: it stays pending and write returns EPIPE.
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &former);
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = write(fd, text.data() + done, text.size() - done);
        if (wrote > 0) done += size_t(wrote);
        else if (wrote < 0 && errno != EINTR) break;
    }
    // The pending signal has to be taken before the former mask returns, or it would be delivered
    // at that moment.
    if (done < text.size() && errno == EPIPE) {
        const timespec noWait{0, 0};
        sigtimedwait(&pipeSignal, nullptr, &noWait);   // the pending SIGPIPE is this write's
    }
    pthread_sigmask(SIG_SETMASK, &former, nullptr);
    return done == text.size();
}

bool HelpListsCommand(const std::string& help, const std::string& command)
{
    // Matches a line of the command list, two spaces in and with a space after the name: "\n
    // worker " is found, while "workers" or the word inside a sentence is not.
    return help.find("\n  " + command + " ") != std::string::npos;
}

}   // namespace

std::vector<std::string> SceneArguments(const SceneOptions& s)
{
    std::vector<std::string> args{"--layout", std::to_string(s.layout), "--solid", s.solid, "--shading", s.shading};
    if (s.rotate) args.push_back("--rotate");
    if (s.noMoveCamera) args.push_back("--no-move-camera");
    if (s.orbit != 0) args.insert(args.end(), {"--orbit", std::to_string(s.orbit)});
    if (!s.color.empty()) args.insert(args.end(), {"--color", s.color});
    if (!s.lightmapColor.empty()) args.insert(args.end(), {"--lightmap-color", s.lightmapColor});
    if (!s.model.empty()) args.insert(args.end(), {"--model", s.model});
    if (s.fit && !s.model.empty()) args.push_back("--fit");
    return args;
}

std::vector<std::string> MeasureArguments(const MeasureOptions& m)
{
    std::vector<std::string> args{"--frames", std::to_string(m.frames), "--warmup", std::to_string(m.warmup)};
    if (m.noDraw) args.push_back("--no-draw");
    // With noDraw neither --draw nor --complete is passed, whatever the two options hold;
    // otherwise each goes in only when it differs from its default.
    if (!m.noDraw && m.submission != DrawSubmission::PerFace)
        args.insert(args.end(), {"--draw", DrawSubmissionName(m.submission)});
    if (!m.noDraw && m.completion != FrameCompletion::Finish)
        args.insert(args.end(), {"--complete", FrameCompletionName(m.completion)});
    return args;
}

std::vector<std::string> ContextArguments(const ContextOptions& c)
{
    std::vector<std::string> args;
    if (!c.platform.empty()) args.insert(args.end(), {"--egl-platform", c.platform});
    if (c.device >= 0) args.insert(args.end(), {"--egl-device", std::to_string(c.device)});
    return args;
}

std::string SelfPath()
{
    // readlink adds no terminating zero, so the string is built from the length n. If it fails,
    // the link itself serves as the path: the spawned child still resolves it to this program, as
    // it has not yet become another.
    std::vector<char> path(4096);
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    return n > 0 ? std::string(path.data(), size_t(n)) : std::string("/proc/self/exe");
}

bool InspectChildBuild(const std::string& path, ChildAbilities* abilities, std::string* error)
{
    ChildOutput bench, top;
    std::string why;
    if (!RunChild(path, {"bench", "--help"}, &bench, &why)) {
        *error = path + ": cannot run it: " + why;
        return false;
    }
    if (bench.status != 0 || bench.out.find("--json") == std::string::npos) {
        *error =
            path + ": not a pelvaro-cli with bench --json (bench --help exited " + std::to_string(bench.status) + ")";
        return false;
    }
    abilities->canPin = bench.out.find("--pin-cpu") != std::string::npos;
    // A failure here does not fail the inspection: the build has already shown that it can run
    // bench, so worker just becomes false.
    abilities->worker =
        RunChild(path, {"--help"}, &top, &why) && top.status == 0 && HelpListsCommand(top.out, "worker");
    return true;
}

bool RunBenchProcess(const std::string& path, const std::string& name, const SceneOptions& scene,
                     const MeasureOptions& measure, const ContextOptions& context, int cpu, RunFigures* run,
                     std::string* error)
{
    std::vector<std::string> args{"bench", "--json"};
    for (const auto& list : {SceneArguments(scene), MeasureArguments(measure), ContextArguments(context)})
        args.insert(args.end(), list.begin(), list.end());
    if (cpu >= 0) args.insert(args.end(), {"--pin-cpu", std::to_string(cpu)});
    ChildOutput output;
    std::string why;
    if (!RunChild(path, args, &output, &why)) {
        *error = "cannot run " + path + ": " + why;
        return false;
    }
    if (output.status != 0) {
        *error = path + " bench failed (exit status " + std::to_string(output.status) + ") on " + name + ": " +
                 FirstLineOf(output.err);
        return false;
    }
    if (!ReadBenchRun(output.out, run, &why)) {
        *error = path + " bench on " + name + ": " + why;
        return false;
    }
    return true;
}

void ReadRunFigures(const nlohmann::json& run, RunFigures* f)
{
    // get converts to the type of the field that value points to. A key that is missing or holds
    // something other than a number leaves the field alone.
    auto read = [&run](const char* key, auto* value) {
        auto it = run.find(key);
        if (it != run.end() && it->is_number()) *value = it->get<std::remove_pointer_t<decltype(value)>>();
    };
    read("frames", &f->frames);
    read("elapsed_ms", &f->elapsedMs);
    read("median_ms", &f->medianMs);
    read("window_rate_fps", &f->windowRateFps);
    read("faces_last_frame", &f->lastFaces);
    read("faces_per_frame", &f->facesPerFrame);
    read("probe_ms", &f->probeMs);
}

bool ReadBenchRun(const std::string& text, RunFigures* run, std::string* error)
{
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    ResultFile result;
    std::string why;
    if (doc.is_discarded() || !doc.is_object()) {
        *error = "its bench --json output is not a JSON object";
        return false;
    }
    if (!ReadResultJson(doc, "its bench --json output", &result, &why)) {
        *error = why;
        return false;
    }
    if (result.scenes.size() != 1 || result.scenes[0].runMs.size() != 1) {
        *error = "its bench --json output is not one run of one scene";
        return false;
    }
    *run = RunFigures{};
    // -1 marks a rate the document does not give; 0 could be taken for a measured one.
    run->windowRateFps = -1.0;
    if (result.schema == 1) {   // the run's figures at the top, its rate as "fps"
        ReadRunFigures(doc, run);
        if (doc.contains("fps") && doc["fps"].is_number()) run->windowRateFps = doc["fps"].get<double>();
    } else {
        // Indexing a const json needs the key to be there, so this relies on the one scene and one
        // run counted above.
        ReadRunFigures(doc["scenes"][0]["runs"][0], run);
    }
    // Set last, so that the median ReadResultJson took from the document replaces whatever
    // ReadRunFigures found under median_ms.
    run->medianMs = result.scenes[0].runMs[0];
    return true;
}

bool WorkerCommandLine(const std::vector<std::string>& words, std::string* line, std::string* error)
{
    line->clear();
    for (const std::string& word : words) {
        if (word.find_first_of("\"`\n\r") != std::string::npos) {
            *error = "a worker command cannot carry \"" + word + "\" (a double quote, backquote or line break)";
            return false;
        }
        // The words scene, a, --model, my box.obj become: scene a --model "my box.obj". An empty
        // word becomes "", since it would otherwise vanish from the line.
        const bool quote = word.empty() || word.find_first_of(" \t'") != std::string::npos;
        *line += (line->empty() ? "" : " ") + (quote ? "\"" + word + "\"" : word);
    }
    return true;
}

WorkerProcess::~WorkerProcess() { End(); }

// The descriptors close before the wait: the end of input tells the worker to stop, and with the
// reading ends gone it cannot stay blocked on a full pipe. After Quit or Failed there is nothing
// left to do.
void WorkerProcess::End()
{
    CloseFd(&in_);   // a worker ends at the end of its input
    CloseFd(&out_), CloseFd(&err_);
    if (pid_ > 0) WaitFor(pid_);
    pid_ = -1;
}

// Reads both streams to their end before reaping, so that the message can quote what the worker
// said on its way out. SIGTERM is sent only while its output is still open. The result is false in
// every case, which lets callers return the call directly.
bool WorkerProcess::Failed(const std::string& what, std::string* error)
{
    if (pid_ > 0 && out_ >= 0) kill(pid_, SIGTERM);   // it may be stuck; it is ours
    CloseFd(&in_);
    while (ReadChildStreams(&out_, &err_, &outText_, &errText_)) {}
    if (pid_ > 0) WaitFor(pid_);
    pid_ = -1;
    *error = path_ + " worker: " + what;
    if (!errText_.empty()) *error += " (it said: " + FirstLineOf(errText_) + ")";
    return false;
}

// Call it on an object with no running worker, since it overwrites pid_ and the descriptors. True
// means the process was started; a worker that then ends at once shows at the first Ask.
bool WorkerProcess::Start(const std::string& path, const ContextOptions& context, int cpu, std::string* error)
{
    path_ = path;
    std::vector<std::string> args{"worker"};
    const std::vector<std::string> flags = ContextArguments(context);
    args.insert(args.end(), flags.begin(), flags.end());
    if (cpu >= 0) args.insert(args.end(), {"--pin-cpu", std::to_string(cpu)});
    Child child;
    std::string why;
    if (!Spawn(path, args, true, &child, &why)) {
        *error = "cannot run " + path + ": " + why;
        return false;
    }
    pid_ = child.pid, in_ = child.in, out_ = child.out, err_ = child.err;
    return true;
}

bool WorkerProcess::Ask(const std::string& line, nlohmann::json* answer, std::string* error)
{
    if (!WriteAll(in_, line + "\n")) return Failed("cannot send \"" + line + "\": " + std::strerror(errno), error);
    size_t end = outText_.find('\n');
    // Error text is collected while waiting too, so a talkative worker does not block on a full
    // error pipe. An output that ends without a line break stops the loop with out_ at -1.
    while (end == std::string::npos && out_ >= 0) {
        ReadChildStreams(&out_, &err_, &outText_, &errText_);
        end = outText_.find('\n');
    }
    if (end == std::string::npos) return Failed("ended without answering \"" + line + "\"", error);
    const std::string text = outText_.substr(0, end);
    outText_.erase(0, end + 1);
    *answer = nlohmann::json::parse(text, nullptr, false);
    if (!answer->is_object()) return Failed("answered \"" + line + "\" with no JSON object: " + text, error);
    auto why = answer->find("error");
    // A refused command is not a broken worker: unlike the Failed paths, this one leaves it
    // running and ready for the next line.
    if (why != answer->end()) {
        *error = path_ + " worker: " + (why->is_string() ? why->get<std::string>() : why->dump());
        return false;
    }
    return true;
}

bool WorkerProcess::SetUp(const std::string& id, const std::string& name, const SceneOptions& scene,
                          const MeasureOptions& measure, double* msPerFrame, std::string* error)
{
    std::vector<std::string> words{"scene", id};
    for (const auto& list : {SceneArguments(scene), MeasureArguments(measure)})
        words.insert(words.end(), list.begin(), list.end());
    std::string line;
    nlohmann::json answer;
    if (!WorkerCommandLine(words, &line, error) || !Ask(line, &answer, error)) {
        *error += " (" + name + ")";
        return false;
    }
    auto ms = answer.find("warmup_median_ms");
    *msPerFrame = ms != answer.end() && ms->is_number() ? ms->get<double>() : 0.0;
    return true;
}

bool WorkerProcess::Turn(const std::string& id, const std::string& name, int frames, RunFigures* run,
                         std::string* error)
{
    nlohmann::json answer;
    // The id goes into the line without quotes, so it must be one plain word, the same that SetUp
    // was given.
    if (!Ask("run " + id + " " + std::to_string(frames), &answer, error)) {
        *error += " (" + name + ")";
        return false;
    }
    ReadRunFigures(answer, run);
    return true;
}

bool WorkerProcess::Quit(std::string* error)
{
    nlohmann::json answer;
    if (!Ask("quit", &answer, error)) return false;
    // The worker's streams are read out before its status is taken, so it can finish writing and
    // errText_ is complete for the message.
    CloseFd(&in_);
    while (ReadChildStreams(&out_, &err_, &outText_, &errText_)) {}
    const int status = WaitFor(pid_);
    pid_ = -1;
    if (status == 0) return true;
    *error = path_ + " worker ended with exit status " + std::to_string(status) + ": " + FirstLineOf(errText_);
    return false;
}
