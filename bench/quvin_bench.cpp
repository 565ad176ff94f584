// SPDX-License-Identifier: MIT
// quvin_bench: the cost of one EAN128 call beside the floor of writing its
// file by hand, the work without the file, and zint as a peer, per layout.
//
//   floor/LAYOUT    the system calls of a successful EAN128 call and nothing
//                   else: open (create, truncate), SIGPIPE and SIGXFSZ
//                   blocked, one write of the file's size, the mask put back,
//                   close
//   EAN128/LAYOUT   quvin.so loaded with dlopen, as a host loads it
//   render/LAYOUT   checkArguments and renderBitmap from the core: everything EAN128 does but the file
//
// and the parts of render, from the same checked tokens each time:
//
//   symbol/LAYOUT   the data check digit and the symbol check
//   legend/LAYOUT   drawLegend: the 25 legend rows
//   bars/LAYOUT     drawBarRow: the bar row, drawn once
//   zint/file       zint: GS1-128 of the same element string, written as a BMP
//   zint/memory     zint: the same into its raster buffer, no file
//
// and, for many labels (the standard layout, a list of 10,000 files):
//
//   labels/EAN128   the 10,000 EAN128 calls, one after another in this process
//   labels/batch    the quvin command run once with --batch on the 10,000-line list
//   labels/command  the quvin command run once per label (posix_spawn and wait),
//                   going through the same 10,000 paths
//
// The first two take the whole list per iteration, the last one label; the
// per_label counter and the closing summary give all three per label, with
// the batch's time as a multiple of the library call's (`x_call`) and the
// process per label as a multiple of the batch (`x_batch`).
//
// Files go to a fresh directory on /dev/shm when there is one (so the disk
// does not dominate), else under TMPDIR or /tmp; it is removed at the end.
// Unless told otherwise on the command line, every case is repeated 25
// times for at least 0.1 s each, the repetitions of all cases shuffled
// together so that a drift in the machine's load falls on every case alike, and only the mean, median and
// spread are shown. EAN128 median rows carry `x_floor`, the median real time
// of the call over that of the floor of the same layout, when the floor's
// median is in by then; a summary of all medians and ratios closes the run.
#include "interface/bitmap_file.h"
#include "interface/ean128.h"
#include "raster/bar_row.h"
#include "raster/legend.h"
#include "symbol/check_characters.h"

#include "quvin.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <map>
#include <pthread.h>
#include <ostream>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

#ifdef QUVIN_BENCH_ZINT
#include <zint.h>
#endif

namespace {

struct Layout {
    const char *name;
    int32_t resolution, fineMode;
    size_t fileBytes;
};
const Layout LAYOUTS[] = {
    {"standard", 300, 0, 3662},
    {"fine_reduced", 600, 1, 13742},
    {"fine", 600, 2, 13742},
};

const char DATA[] = "95990913234012345678901234560112310012500";
// The same symbol's element string as zint takes it: AI 91, the data and
// the check digit EAN128 computes for it.
const char ELEMENT_STRING[] = "[91]959909132340123456789012345601123100125008";

std::string scratchDir;
std::vector<std::string> caseNames;  // in the order of registration

// The many-labels cases: one list of LIST_LABELS lines, the example data
// and a file of its own for each.
constexpr int LIST_LABELS = 10000;
std::vector<std::string> labelPaths;
std::string listPath;

std::string scratchPath(const char *kind, const char *layout)
{
    return scratchDir + "/" + kind + "-" + layout + ".bmp";
}

bool makeScratchDir()
{
    const char *tmp = std::getenv("TMPDIR");
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    std::string pattern = base + "/quvin-bench-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr)
        return false;
    scratchDir = buffer.data();
    return true;
}

// Writes the list for the many-labels cases; false when it cannot.
bool makeLabelList()
{
    const std::string dir = scratchDir + "/labels";
    if (mkdir(dir.c_str(), 0700) != 0)
        return false;
    listPath = scratchDir + "/labels.txt";
    std::FILE *list = std::fopen(listPath.c_str(), "w");
    if (list == nullptr)
        return false;
    char name[32];
    for (int i = 0; i < LIST_LABELS; ++i) {
        std::snprintf(name, sizeof name, "/%05d.bmp", i);
        labelPaths.push_back(dir + name);
        std::fprintf(list, "%s %s\n", DATA, labelPaths.back().c_str());
    }
    return std::fclose(list) == 0;
}

void removeScratchDir()
{
    for (const std::string &path : labelPaths)
        std::remove(path.c_str());
    rmdir((scratchDir + "/labels").c_str());
    std::remove(listPath.c_str());
    for (const Layout &l : LAYOUTS)
        for (const char *kind : {"floor", "EAN128"})
            std::remove(scratchPath(kind, l.name).c_str());
    std::remove(scratchPath("zint", "file").c_str());
    rmdir(scratchDir.c_str());
}

/*---- Cases ----*/

void floorCase(benchmark::State &state, const Layout *layout)
{
    const std::vector<unsigned char> bytes(layout->fileBytes, 0xFF);
    const std::string path = scratchPath("floor", layout->name);
    sigset_t both, saved;
    sigemptyset(&both);
    sigaddset(&both, SIGPIPE);
    sigaddset(&both, SIGXFSZ);
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) {
            state.SkipWithError("open failed");
            break;
        }
        pthread_sigmask(SIG_BLOCK, &both, &saved);
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        pthread_sigmask(SIG_SETMASK, &saved, nullptr);
        if (close(fd) != 0 || written != static_cast<ssize_t>(bytes.size())) {
            state.SkipWithError("write or close failed");
            break;
        }
    }
}

using Ean128Function = int32_t (*)(int32_t, const char *, const char *, int32_t, int32_t);

Ean128Function loadEan128()
{
    void *handle = dlopen(QUVIN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return nullptr;
    return reinterpret_cast<Ean128Function>(dlsym(handle, "EAN128"));
}

void ean128Case(benchmark::State &state, const Layout *layout)
{
    static const Ean128Function ean128 = loadEan128();
    if (ean128 == nullptr) {
        state.SkipWithError("cannot load EAN128 from quvin.so");
        return;
    }
    const std::string path = scratchPath("EAN128", layout->name);
    for (auto _ : state) {
        if (ean128(QUVIN_LAYOUT_CODE, DATA, path.c_str(), layout->resolution, layout->fineMode) != RESULT_OK) {
            state.SkipWithError("EAN128 failed");
            break;
        }
    }
}

void renderCase(benchmark::State &state, const Layout *layout)
{
    const std::string path = scratchPath("render", layout->name);  // checked, never opened
    for (auto _ : state) {
        ImageLayout chosen;
        TokenBuffer tokens = INITIAL_TOKEN_BUFFER;
        if (checkArguments(QUVIN_LAYOUT_CODE, DATA, path.c_str(), layout->resolution, layout->fineMode, chosen,
                           tokens) != RESULT_OK) {
            state.SkipWithError("checkArguments failed");
            break;
        }
        BitmapFile file;
        renderBitmap(chosen, tokens, file);
        benchmark::DoNotOptimize(file.bytes[0]);
        benchmark::ClobberMemory();
    }
}

// The checked tokens of DATA for the parts of render; false when they fail.
bool checkedTokens(const Layout *layout, ImageLayout &chosen, TokenBuffer &tokens)
{
    tokens = INITIAL_TOKEN_BUFFER;
    return checkArguments(QUVIN_LAYOUT_CODE, DATA, "unused.bmp", layout->resolution, layout->fineMode, chosen,
                          tokens) == RESULT_OK;
}

void symbolCase(benchmark::State &state, const Layout *layout)
{
    ImageLayout chosen;
    TokenBuffer tokens;
    if (!checkedTokens(layout, chosen, tokens)) {
        state.SkipWithError("checkArguments failed");
        return;
    }
    for (auto _ : state) {
        TokenBuffer copy = tokens;
        benchmark::DoNotOptimize(copy);
        SymbolValues values;
        computeDataCheckDigit(copy);
        computeSymbolCheck(copy, values);
        benchmark::DoNotOptimize(values);
    }
}

// The layout's tokens with their check characters, ready to draw; false
// (and the case skipped) when the arguments are refused.
bool preparedSymbol(benchmark::State &state, const Layout *layout, ImageLayout &chosen, TokenBuffer &tokens,
                    SymbolValues &values)
{
    if (!checkedTokens(layout, chosen, tokens)) {
        state.SkipWithError("checkArguments failed");
        return false;
    }
    computeDataCheckDigit(tokens);
    computeSymbolCheck(tokens, values);
    return true;
}

void legendCase(benchmark::State &state, const Layout *layout)
{
    ImageLayout chosen;
    TokenBuffer tokens;
    SymbolValues values;
    if (!preparedSymbol(state, layout, chosen, tokens, values))
        return;
    LegendRows rows;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tokens);
        drawLegend(tokens, chosen, rows.bytes);
        benchmark::DoNotOptimize(rows.bytes[0]);
        benchmark::ClobberMemory();
    }
}

void barsCase(benchmark::State &state, const Layout *layout)
{
    ImageLayout chosen;
    TokenBuffer tokens;
    SymbolValues values;
    if (!preparedSymbol(state, layout, chosen, tokens, values))
        return;
    BarRow row;
    for (auto _ : state) {
        benchmark::DoNotOptimize(values);
        drawBarRow(values, chosen, row);
        benchmark::DoNotOptimize(row.bytes[0]);
        benchmark::ClobberMemory();
    }
}

/*---- Many labels ----*/

void labelsCallCase(benchmark::State &state)
{
    static const Ean128Function ean128 = loadEan128();
    if (ean128 == nullptr) {
        state.SkipWithError("cannot load EAN128 from quvin.so");
        return;
    }
    for (auto _ : state) {
        for (const std::string &path : labelPaths) {
            if (ean128(QUVIN_LAYOUT_CODE, DATA, path.c_str(), 300, 0) != RESULT_OK) {
                state.SkipWithError("EAN128 failed");
                return;
            }
        }
    }
    state.counters["per_label"] = benchmark::Counter(LIST_LABELS, benchmark::Counter::kIsIterationInvariantRate |
                                                                      benchmark::Counter::kInvert);
}

// Runs the quvin command with `args` (its stderr to /dev/null) and waits for
// it; true when it exits 0.
bool runCommand(std::vector<const char *> args)
{
    args.insert(args.begin(), QUVIN_CLI_PATH);
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    const int spawned = posix_spawn(&pid, QUVIN_CLI_PATH, &actions, nullptr,
                                    const_cast<char *const *>(args.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void labelsBatchCase(benchmark::State &state)
{
    for (auto _ : state) {
        if (!runCommand({"--batch", listPath.c_str()})) {
            state.SkipWithError("quvin --batch failed");
            return;
        }
    }
    state.counters["per_label"] = benchmark::Counter(LIST_LABELS, benchmark::Counter::kIsIterationInvariantRate |
                                                                      benchmark::Counter::kInvert);
}

void labelsCommandCase(benchmark::State &state)
{
    size_t next = 0;
    for (auto _ : state) {
        if (!runCommand({DATA, labelPaths[next].c_str()})) {
            state.SkipWithError("quvin failed");
            return;
        }
        next = (next + 1) % labelPaths.size();
    }
    state.counters["per_label"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}

// Labels per iteration of a case: the whole list for the first two
// many-labels cases, one for everything else.
int labelsPerIteration(const std::string &name)
{
    return name == "labels/EAN128" || name == "labels/batch" ? LIST_LABELS : 1;
}

#ifdef QUVIN_BENCH_ZINT
// One symbol struct for the whole case, cleared before each encoding, as a
// host reusing it would; scale 0.5 draws one pixel per module, like the
// standard layout.
void zintCase(benchmark::State &state, bool toFile)
{
    zint_symbol *symbol = ZBarcode_Create();
    const std::string path = scratchPath("zint", "file");
    const auto *source = reinterpret_cast<const unsigned char *>(ELEMENT_STRING);
    const int length = static_cast<int>(std::strlen(ELEMENT_STRING));
    for (auto _ : state) {
        ZBarcode_Clear(symbol);
        symbol->symbology = BARCODE_GS1_128;
        symbol->scale = 0.5f;
        std::snprintf(symbol->outfile, sizeof symbol->outfile, "%s", path.c_str());
        const int error = toFile ? ZBarcode_Encode_and_Print(symbol, source, length, 0)
                                 : ZBarcode_Encode_and_Buffer(symbol, source, length, 0);
        if (error >= ZINT_ERROR) {
            state.SkipWithError(symbol->errtxt);
            break;
        }
        benchmark::DoNotOptimize(symbol->bitmap);
    }
    ZBarcode_Delete(symbol);
}
#endif

/*---- Report: the ratio to the floor ----*/

// The console report, with each EAN128 result given its time as a multiple
// of the floor's for the same layout (`x_floor`), the batch's as a multiple
// of the library call's (`x_call`) and the process per label's as a multiple
// of the batch's (`x_batch`), all per label and from medians when the cases
// are repeated, and a summary of those figures after the last case.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_None) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        std::vector<Run> shown(runs);
        for (Run &run : shown) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            failed_ = failed_ || run.error_occurred;
            if (run.error_occurred || !(median || single))
                continue;
            const std::string name = run.run_name.function_name;
            const double time = run.GetAdjustedRealTime() / labelsPerIteration(name);
            medians_[name] = time;
            const Baseline b = baselineOf(name);
            const double ratio = ratioTo(name, b);
            if (ratio > 0)
                run.counters[b.counter] = benchmark::Counter(ratio);
        }
        ConsoleReporter::ReportRuns(shown);
    }

    bool failed() const { return failed_; }

    void Finalize() override
    {
        GetOutputStream() << "\nmedian real time per call (labels/*: per label), microseconds\n";
        char line[128];
        for (const std::string &name : caseNames) {
            if (medians_.count(name) == 0)
                continue;
            const Baseline b = baselineOf(name);
            const double ratio = ratioTo(name, b);
            std::snprintf(line, sizeof line, "  %-20s %9.2f", name.c_str(), medians_[name]);
            GetOutputStream() << line;
            if (ratio > 0) {
                std::snprintf(line, sizeof line, "   %.2f x %s", ratio, b.name.c_str());
                GetOutputStream() << line;
            }
            GetOutputStream() << "\n";
        }
        ConsoleReporter::Finalize();
    }

private:
    // The case another is measured against, and the counter for the ratio.
    struct Baseline {
        std::string name;
        const char *counter;
    };

    // EAN128/LAYOUT against floor/LAYOUT, the batch against the library
    // call, the process per label against the batch; no name for the rest.
    static Baseline baselineOf(const std::string &name)
    {
        const std::string prefix = "EAN128/";
        if (name.compare(0, prefix.size(), prefix) == 0)
            return {"floor/" + name.substr(prefix.size()), "x_floor"};
        if (name == "labels/batch")
            return {"labels/EAN128", "x_call"};
        if (name == "labels/command")
            return {"labels/batch", "x_batch"};
        return {"", nullptr};
    }

    // The case's median over its baseline's, or 0 when either is missing.
    double ratioTo(const std::string &name, const Baseline &b) const
    {
        if (b.name.empty())
            return 0;
        const auto base = medians_.find(b.name);
        const auto run = medians_.find(name);
        return base == medians_.end() || run == medians_.end() || base->second <= 0
                   ? 0 : run->second / base->second;
    }

    std::map<std::string, double> medians_;
    bool failed_ = false;
};

benchmark::internal::Benchmark *registerCase(const std::string &name, void (*run)(benchmark::State &, const Layout *),
                                             const Layout *layout)
{
    caseNames.push_back(name);
    return benchmark::RegisterBenchmark(name.c_str(), run, layout)->Unit(benchmark::kMicrosecond);
}

void registerCases()
{
    for (const Layout &l : LAYOUTS) {
        const std::string layout = l.name;
        registerCase("floor/" + layout, floorCase, &l);
        registerCase("EAN128/" + layout, ean128Case, &l);
        registerCase("render/" + layout, renderCase, &l);
        registerCase("symbol/" + layout, symbolCase, &l);
        registerCase("legend/" + layout, legendCase, &l);
        registerCase("bars/" + layout, barsCase, &l);
    }
    for (const auto &c : {std::make_pair("labels/EAN128", labelsCallCase), std::make_pair("labels/batch", labelsBatchCase),
                          std::make_pair("labels/command", labelsCommandCase)}) {
        caseNames.push_back(c.first);
        // Real time: the commands run in processes of their own.
        benchmark::RegisterBenchmark(c.first, c.second)->Unit(benchmark::kMicrosecond)->UseRealTime();
    }
#ifdef QUVIN_BENCH_ZINT
    for (const bool toFile : {true, false}) {
        caseNames.push_back(toFile ? "zint/file" : "zint/memory");
        benchmark::RegisterBenchmark(caseNames.back().c_str(), zintCase, toFile)->Unit(benchmark::kMicrosecond);
    }
#endif
}

}  // namespace

int main(int argc, char **argv)
{
    // Defaults first, so that the same flags given on the command line win.
    std::vector<char *> args = {argv[0]};
    char repetitions[] = "--benchmark_repetitions=25";
    char minTime[] = "--benchmark_min_time=0.1";
    char aggregatesOnly[] = "--benchmark_report_aggregates_only=true";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    args.push_back(repetitions);
    args.push_back(minTime);
    args.push_back(aggregatesOnly);
    args.push_back(interleaving);
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);

    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 2;
    if (!makeScratchDir() || !makeLabelList()) {
        std::perror("quvin_bench: cannot make a scratch directory and its list of labels");
        return 1;
    }
    registerCases();
    RatioReporter reporter;
    const size_t run = benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    removeScratchDir();
    return run > 0 && !reporter.failed() ? 0 : 1;
}
