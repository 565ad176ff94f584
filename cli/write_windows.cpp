// SPDX-License-Identifier: MIT
// Writing a label on Windows.
#include "system.h"

#include <random>
#include <string>

#include <windows.h>

namespace sys {

namespace {

// `path` as the ANSI code page spells it, for the library's narrow-character
// file calls: the path itself when the code page holds every character,
// else its short (8.3) form; false when neither is possible.
bool ansiPath(const std::wstring &path, std::string &ansi)
{
    for (int round = 0; round < 2; ++round) {
        std::wstring candidate = path;
        if (round == 1) {
            const DWORD n = GetShortPathNameW(path.c_str(), nullptr, 0);
            if (n == 0)
                return false;
            candidate.assign(n, L'\0');
            candidate.resize(GetShortPathNameW(path.c_str(), &candidate[0], n));
        }
        BOOL lossy = FALSE;
        const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, candidate.c_str(), -1, nullptr, 0, nullptr,
                                          &lossy);
        if (n > 0 && !lossy) {
            ansi.assign(static_cast<size_t>(n - 1), '\0');
            WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, candidate.c_str(), -1, &ansi[0], n, nullptr, nullptr);
            return true;
        }
    }
    return false;
}

// 16 letters and digits nobody can guess, for a temporary file's name.
std::string unpredictableName()
{
    static const char ALPHABET[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string name = ".quvin-";
    for (int i = 0; i < 16; ++i)
        name += ALPHABET[static_cast<unsigned char>(random()) % 36];
    return name + ".tmp";
}

}  // namespace

Written writeReplacing(const std::string &path, bool utf8, LabelWriter write, void *context)
{
    Written result;
    const std::wstring target = wide(path, utf8);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    std::string ansi;
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        // Refused as any writer is refused.
        result.code = 201;
        result.error = ERROR_ACCESS_DENIED;
        SetLastError(ERROR_ACCESS_DENIED);
        return result;
    }
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        // Written directly: the library's own error says what is wrong.
        result.code = write(ansiPath(target, ansi) ? ansi.c_str() : path.c_str(), context);
        result.error = GetLastError();
        return result;
    }
    const std::string folder = folderOf(path);
    std::wstring temporary;
    HANDLE created = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && created == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = wide(folder.empty() ? "" : folder + "\\", utf8) + wide(unpredictableName(), false);
        created = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (created == INVALID_HANDLE_VALUE) {
        result.code = 201;  // the file could not be created
        result.stage = Stage::TEMPORARY;
        result.error = GetLastError();
        return result;
    }
    CloseHandle(created);
    if (!ansiPath(temporary, ansi)) {
        DeleteFileW(temporary.c_str());
        result.code = 201;
        result.stage = Stage::TEMPORARY;
        result.error = ERROR_NO_UNICODE_TRANSLATION;
        return result;
    }
    result.code = write(ansi.c_str(), context);
    result.error = GetLastError();
    if (result.code == 0 && MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
        result.stage = Stage::REPLACE;
        result.error = GetLastError();
        result.code = -1;
    }
    if (result.code != 0)
        DeleteFileW(temporary.c_str());
    if (result.code == -1)
        result.code = 0;
    return result;
}

}  // namespace sys
