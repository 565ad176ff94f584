// SPDX-License-Identifier: MIT
// quvin.hpp against the library it is linked with, on Linux and under wine.
//
//   binding_test OUTDIR [REFUSALS]
//
// Writes the three layouts to OUTDIR/standard.bmp, fine-reduced.bmp and
// fine.bmp (the caller compares them with the quvin command's files), checks
// the exception of each kind of failure, has 8 threads write labels at once,
// each file compared with the one written alone, and renders each layout in
// memory, from 8 threads too, leaving no file and no descriptor behind.
// With REFUSALS (tests/support/refusals.tsv), every row of it must be
// refused by ean128 and render with its code and message, before a file is
// touched. Prints one line per failed check and exits 1 if there was any.
#include "quvin.hpp"

#include "support/example.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __linux__
#  include <sys/resource.h>
#  include <unistd.h>
#endif

namespace {

int failures = 0;

void check(bool ok, const std::string &what)
{
    if (!ok) {
        std::fprintf(stderr, "FAILED: %s\n", what.c_str());
        ++failures;
    }
}

std::vector<char> contents(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

struct Layout {
    const char *name;
    int resolution;
    int fineMode;
};
const Layout layouts[] = {{"standard", 300, 0}, {"fine-reduced", 600, 1}, {"fine", 600, 2}};

// Calls f and checks that it throws E with the code and the message given.
template <class E, class F>
void expectThrows(const std::string &what, F f, int code, const std::string &message)
{
    try {
        f();
        check(false, what + ": no exception");
    } catch (const E &e) {
        check(e.code() == code, what + ": code " + std::to_string(e.code()));
        check(e.what() == message, what + ": message '" + e.what() + "'");
        if (code < 200)
            check(!e.reason(), what + ": a reason after a 1xx: " + e.reason().message());
    } catch (const std::exception &e) {
        check(false, what + ": another exception: " + e.what());
    }
}

void layoutsAndArguments(const std::filesystem::path &out)
{
    for (const Layout &layout : layouts)
        quvin::ean128(EXAMPLE_DATA, out / (std::string(layout.name) + ".bmp"), layout.resolution,
                      layout.fineMode);
    // The defaults are the standard layout.
    quvin::ean128(std::string(EXAMPLE_DATA), out / "defaults.bmp");
    check(contents(out / "defaults.bmp") == contents(out / "standard.bmp"),
          "ean128(data, path) differs from resolution 300, fine mode 0");

    const std::string data = EXAMPLE_DATA;
    const auto bad = out / "bad.bmp";
    expectThrows<quvin::argument_error>("a null pointer as data",
                                        [&] { quvin::ean128(static_cast<const char *>(nullptr), bad); },
                                        102, "DATA is a null pointer (error 102: an argument is not accepted)");
    check(!std::filesystem::exists(bad), "a refused call created " + bad.string());
    // 101 cannot come from ean128, which always passes the one layout code;
    // it is an argument_error like the others.
    expectThrows<quvin::argument_error>(
        "101", [&] { quvin::detail::raise(101, std::error_code(), bad, bad.string()); }, 101,
        "EAN128 returned 101 (the layout code is not 10)");
}

void writeErrors(const std::filesystem::path &out)
{
    const auto missing = out / "no-such-folder" / "x.bmp";
    try {
        quvin::ean128(EXAMPLE_DATA, missing);
        check(false, "a missing folder: no exception");
    } catch (const quvin::write_error &e) {
        check(e.code() == 201, "a missing folder: code " + std::to_string(e.code()));
        check(e.reason() == std::errc::no_such_file_or_directory,
              "a missing folder: reason " + std::to_string(e.reason().value()) + " " +
                  e.reason().message());
        check(e.path() == missing, "a missing folder: path " + e.path().string());
        const std::string start = "EAN128 returned 201 (the file could not be created): " +
                                  missing.string() + ": " + e.reason().message();
        check(e.what() == start, std::string("a missing folder: message '") + e.what() + "'");
#ifdef _WIN32
        // GetLastError(): ERROR_PATH_NOT_FOUND, not the C library's errno.
        check(e.reason().value() == 3 && e.reason().category() == std::system_category(),
              "a missing folder: not Windows' ERROR_PATH_NOT_FOUND");
#else
        check(e.reason().message() == "No such file or directory",
              "a missing folder: the reason reads " + e.reason().message());
#endif
    }
#ifdef __linux__
    try {
        quvin::ean128(EXAMPLE_DATA, "/dev/full");
        check(false, "/dev/full: no exception");
    } catch (const quvin::write_error &e) {
        check(e.code() == 202 && e.reason() == std::errc::no_space_on_device,
              std::string("/dev/full: ") + e.what());
    }
#endif
    // Every exception of the binding is a quvin::error and a std::runtime_error.
    try {
        quvin::ean128(EXAMPLE_DATA, missing);
    } catch (const std::runtime_error &e) {
        check(dynamic_cast<const quvin::error *>(&e) != nullptr, "write_error is not a quvin::error");
    }
}

// The table's rows: code, data, path, resolution and message; "\\0" in the
// data and the path stands for a NUL.
struct Refusal {
    int code;
    std::string data, path;
    int resolution;
    std::string message;
};

std::string withNuls(std::string field)
{
    for (std::size_t at; (at = field.find("\\0")) != std::string::npos;)
        field.replace(at, 2, 1, '\0');
    return field;
}

std::vector<Refusal> readRefusals(const char *table)
{
    std::ifstream in(table);
    check(bool(in), std::string("cannot read ") + table);
    std::vector<Refusal> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::size_t from = 0;
        for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
            fields.push_back(line.substr(from, tab - from));
        fields.push_back(line.substr(from));
        check(fields.size() == 5, "not five fields: " + line);
        if (fields.size() == 5)
            rows.push_back({std::stoi(fields[0]), withNuls(fields[1]), withNuls(fields[2]),
                            std::stoi(fields[3]), fields[4]});
    }
    check(!rows.empty(), std::string("no rows in ") + table);
    return rows;
}

// Each refusal of the table, from ean128 (with the path as it stands, in
// OUTDIR) and from render (which has no path), before any file is made.
void refusals(const std::filesystem::path &out, const char *table)
{
    const auto rows = readRefusals(table);
    std::filesystem::current_path(out);
    for (const Refusal &row : rows) {
        const std::string what = "'" + row.message + "'";
        expectThrows<quvin::argument_error>(
            "ean128: " + what, [&] { quvin::ean128(row.data, row.path, row.resolution); }, row.code,
            row.message);
        if (row.path.find('\0') == std::string::npos)
            expectThrows<quvin::argument_error>(
                "render: " + what, [&] { quvin::render(row.data, row.resolution); }, row.code, row.message);
        std::error_code ignored;
        for (const auto &entry : std::filesystem::directory_iterator(".", ignored))
            check(entry.path().filename().string().rfind("label", 0) != 0 &&
                      entry.path().filename().string().rfind("a", 0) != 0,
                  "a refused call made " + entry.path().string());
    }
}

#ifdef __linux__
// With no descriptor left to the process, render cannot make its
// temporary: good arguments give that write error, bad ones are refused
// first, as argument errors.
void noDescriptorLeft()
{
    rlimit saved{};
    getrlimit(RLIMIT_NOFILE, &saved);
    const int lowest = ::dup(0);
    ::close(lowest);
    rlimit none = saved;
    none.rlim_cur = static_cast<rlim_t>(lowest);
    setrlimit(RLIMIT_NOFILE, &none);
    std::string good, bad;
    try {
        quvin::render(EXAMPLE_DATA);
        good = "no exception";
    } catch (const quvin::write_error &e) {
        if (e.code() != 201 || e.reason() != std::errc::too_many_files_open)
            good = e.what();
    } catch (const std::exception &e) {
        good = e.what();
    }
    try {
        quvin::render(EXAMPLE_DATA, 301);
        bad = "no exception";
    } catch (const quvin::argument_error &) {
    } catch (const std::exception &e) {
        bad = e.what();
    }
    setrlimit(RLIMIT_NOFILE, &saved);
    check(good.empty(), "render with no descriptor left: " + good);
    check(bad.empty(), "render of resolution 301 with no descriptor left: " + bad);
}

std::size_t openDescriptors()
{
    std::size_t n = 0;
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++n;
    }
    return n;
}
#endif

// Files of the binding's own left in the temporary folder (none on Linux,
// where the temporary is a memory file).
std::size_t temporaries()
{
    std::size_t n = 0;
    std::error_code ignored;
    for (const auto &entry : std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), ignored))
        n += entry.path().filename().string().rfind("quvin-", 0) == 0;
    return n;
}

// render gives the bytes of the file ean128 writes, from one thread and from
// 8 at once, and leaves neither a descriptor nor a file behind.
void inMemory(const std::filesystem::path &out)
{
#ifdef __linux__
    const std::size_t descriptors = openDescriptors();
#endif
    const std::size_t files = temporaries();
    for (const Layout &layout : layouts) {
        const auto bytes = quvin::render(EXAMPLE_DATA, layout.resolution, layout.fineMode);
        const auto file = contents(out / (std::string(layout.name) + ".bmp"));
        check(std::vector<char>(bytes.begin(), bytes.end()) == file,
              std::string("render differs from the file of ") + layout.name);
    }
    check(quvin::render(EXAMPLE_DATA) == quvin::render(EXAMPLE_DATA, 300, 0),
          "render(data) differs from resolution 300, fine mode 0");
    std::atomic<int> wrong{0};
    std::vector<std::thread> running;
    const auto fine = quvin::render(EXAMPLE_DATA, 600, 1);
    for (int t = 0; t < 8; ++t)
        running.emplace_back([&] {
            for (int round = 0; round < 50; ++round) {
                if (quvin::render(EXAMPLE_DATA, 600, 1) != fine)
                    ++wrong;
                try {
                    quvin::render(EXAMPLE_DATA, 301);
                    ++wrong;
                } catch (const quvin::argument_error &) {
                }
            }
        });
    for (std::thread &thread : running)
        thread.join();
    check(wrong == 0, std::to_string(wrong) + " renders from 8 threads went wrong");
#ifdef __linux__
    noDescriptorLeft();
    check(openDescriptors() == descriptors, "render left " + std::to_string(openDescriptors() - descriptors) +
                                                " descriptors open");
#endif
    check(temporaries() == files, "render left a file in " + std::filesystem::temp_directory_path().string());
}

// 8 threads, each writing every layout into files of its own, many times:
// each file must be what the call made alone wrote.
void threads(const std::filesystem::path &out)
{
    std::atomic<int> errors{0};
    std::vector<std::thread> running;
    for (int t = 0; t < 8; ++t)
        running.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round)
                for (const Layout &layout : layouts) {
                    try {
                        quvin::ean128(EXAMPLE_DATA,
                                      out / ("thread-" + std::to_string(t) + "-" + layout.name + ".bmp"),
                                      layout.resolution, layout.fineMode);
                    } catch (const quvin::error &) {
                        ++errors;
                    }
                }
        });
    for (std::thread &thread : running)
        thread.join();
    check(errors == 0, std::to_string(errors) + " calls from 8 threads threw");
    for (int t = 0; t < 8; ++t)
        for (const Layout &layout : layouts) {
            const auto file = out / ("thread-" + std::to_string(t) + "-" + layout.name + ".bmp");
            check(contents(file) == contents(out / (std::string(layout.name) + ".bmp")),
                  file.string() + " differs from the file written by one thread");
            std::filesystem::remove(file);
        }
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2 && argc != 3) {
        std::fputs("usage: binding_test OUTDIR [REFUSALS]\n", stderr);
        return 2;
    }
    const std::filesystem::path out = argv[1];
    try {
        layoutsAndArguments(out);
        writeErrors(out);
        threads(out);
        inMemory(out);
        std::remove((out / "defaults.bmp").string().c_str());
        if (argc == 3)
            refusals(out, argv[2]);
    } catch (const std::exception &e) {
        check(false, std::string("unexpected exception: ") + e.what());
    }
    if (failures != 0)
        return 1;
    std::puts("quvin.hpp: the layouts written, every error as its exception, 8 threads at once, in memory too");
    return 0;
}
