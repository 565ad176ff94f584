// SPDX-License-Identifier: MIT
// Runs the fuzz target over saved inputs without a fuzzing engine: each
// argument is a file, or a directory whose files are all run. Any broken
// invariant aborts.
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <vector>

// main sorts each argument with stat and passes regular files to replayFile, which hands the whole
// content to the target in this same process, so an abort there ends the run before later inputs
// and the final count.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size);

namespace {

int replayFile(const std::string &path)
{
    FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        return 1;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + n);
    std::fclose(f);
    // An empty file arrives as size 0, which the target returns from before it reads a byte.
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    int failures = 0, runs = 0;
    for (int i = 1; i < argc; ++i) {
        struct stat st;
        if (::stat(argv[i], &st) != 0) {
            std::fprintf(stderr, "no such input: %s\n", argv[i]);
            ++failures;
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            failures += replayFile(argv[i]);
            ++runs;
            continue;
        }
        DIR *dir = ::opendir(argv[i]);
        while (dirent *entry = dir != nullptr ? ::readdir(dir) : nullptr) {
            const std::string path = std::string(argv[i]) + "/" + entry->d_name;
            // Keeps out ".", ".." and subdirectories, so the walk goes one level deep; stat
            // follows links, so a link to a regular file is run.
            if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                failures += replayFile(path);
                ++runs;
            }
        }
        if (dir != nullptr)
            ::closedir(dir);
    }
    std::printf("%d inputs replayed\n", runs);
    // Without the runs check, no arguments or an empty directory would pass with nothing tested.
    return failures == 0 && runs > 0 ? 0 : 1;
}
