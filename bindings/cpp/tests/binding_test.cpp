// SPDX-License-Identifier: MIT
// quvin.hpp against the library it is linked with, on Linux and under wine.
//
//   binding_test OUTDIR
//
// Writes the three layouts to OUTDIR/standard.bmp, fine-reduced.bmp and
// fine.bmp (the caller compares them with the quvin command's files), checks
// the exception of each kind of failure, and has 8 threads write labels at
// once, each file compared with the one written alone. Prints one line per
// failed check and exits 1 if there was any.
#include "quvin.hpp"

#include "support/example.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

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
    const std::string m102 = "EAN128 returned 102 (an argument is not accepted)";
    const std::string m110 = "EAN128 returned 110 (a data pair is not two digits)";
    expectThrows<quvin::argument_error>("resolution 500", [&] { quvin::ean128(data, bad, 500); },
                                        102, m102);
    expectThrows<quvin::argument_error>("40 characters", [&] { quvin::ean128(data.substr(1), bad); },
                                        102, m102);
    expectThrows<quvin::argument_error>("42 characters", [&] { quvin::ean128(data + "0", bad); },
                                        102, m102);
    expectThrows<quvin::argument_error>(
        "a NUL inside the data", [&] { quvin::ean128(std::string_view("1\0" "345", 5), bad); }, 102, m102);
    expectThrows<quvin::argument_error>("a null pointer as data",
                                        [&] { quvin::ean128(static_cast<const char *>(nullptr), bad); },
                                        102, m102);
    expectThrows<quvin::argument_error>(
        "a NUL inside the path",
        [&] { quvin::ean128(data, std::string("bad.bmp\0other", 13)); }, 102, m102);
    expectThrows<quvin::argument_error>("the pair 1A", [&] { quvin::ean128("1A" + data.substr(2), bad); },
                                        110, m110);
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
    if (argc != 2) {
        std::fputs("usage: binding_test OUTDIR\n", stderr);
        return 2;
    }
    const std::filesystem::path out = argv[1];
    try {
        layoutsAndArguments(out);
        writeErrors(out);
        threads(out);
    } catch (const std::exception &e) {
        check(false, std::string("unexpected exception: ") + e.what());
    }
    std::remove((out / "defaults.bmp").string().c_str());
    if (failures != 0)
        return 1;
    std::puts("quvin.hpp: the layouts written, every error as its exception, 8 threads at once");
    return 0;
}
