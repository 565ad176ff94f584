// SPDX-License-Identifier: MIT
// Writing a label on Windows, as a plain writer may.
//
// - "-" is standard output: the label, rendered into a private temporary
//   first, goes to the handle the command was given, as bytes.
// - A new file is written to a temporary in its folder and moved to the
//   path once complete, unless something took the name meanwhile.
// - A file with one link, not a link itself, is replaced the same way, by
//   ReplaceFileW, which gives the new file the old one's attributes,
//   security descriptor and streams.
// - Anything else (a second hard link, a link, a device such as NUL) is
//   written in place through the handle a plain writer's open gives.
// The path is opened first as a plain writer would open it, so a file with
// the read-only attribute or one the user may not write is refused as such,
// and nothing is changed.
#include "system.h"

#include "label.h"

#include <string>
#include <vector>

#include <windows.h>

namespace sys {

namespace {

// `text` in the ANSI code page, when the code page holds every character.
bool inCodePage(const std::wstring &text, std::string &ansi)
{
    BOOL lossy = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, nullptr, 0, nullptr, &lossy);
    if (n <= 0 || lossy)
        return false;
    ansi.assign(static_cast<size_t>(n - 1), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, &ansi[0], n, nullptr, nullptr);
    return true;
}

// `path` as the ANSI code page spells it, for the library's narrow-character
// file calls: the path itself when the code page holds every character,
// else its short (8.3) form; false when neither is possible.
bool ansiPath(const std::wstring &path, std::string &ansi)
{
    if (inCodePage(path, ansi))
        return true;
    const DWORD n = GetShortPathNameW(path.c_str(), nullptr, 0);
    if (n == 0)
        return false;
    std::wstring shortPath(n, L'\0');
    shortPath.resize(GetShortPathNameW(path.c_str(), &shortPath[0], n));
    return inCodePage(shortPath, ansi);
}

// `path` made absolute: ReplaceFileW takes the folder from the path, so a
// bare file name has none.
std::wstring fullPath(const std::wstring &path)
{
    const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0)
        return path;
    std::wstring full(n, L'\0');
    full.resize(GetFullPathNameW(path.c_str(), n, &full[0], nullptr));
    return full;
}

// A new temporary of an unpredictable name in `folder` ("" for the current
// one), created and closed, as the library will open it by name.
bool createTemporary(const std::wstring &folder, std::wstring &temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = folder + wide(temporaryName(), false);
        const HANDLE created = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created != INVALID_HANDLE_VALUE) {
            CloseHandle(created);
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    return false;
}

// The library writes the label to `temporary` (which exists); its code.
int32_t renderInto(const std::wstring &temporary, LabelWriter write, void *context, Written &result)
{
    std::string ansi;
    if (!ansiPath(temporary, ansi)) {
        result.code = 201;
        result.stage = Stage::TEMPORARY;
        result.error = ERROR_NO_UNICODE_TRANSLATION;
        return result.code;
    }
    result.code = write(ansi.c_str(), context);
    result.error = GetLastError();
    return result.code;
}

// Renders the label into a private temporary of the user's temporary
// folder and reads it back into `bytes`; false with `result` on a failure.
bool renderBytes(LabelWriter write, void *context, std::vector<char> &bytes, Written &result)
{
    wchar_t folder[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, folder);
    std::wstring temporary;
    if (n == 0 || n > MAX_PATH || !createTemporary(folder, temporary)) {
        result = failed(201, Stage::TEMPORARY);
        return false;
    }
    bool done = renderInto(temporary, write, context, result) == 0;
    if (done) {
        const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        LARGE_INTEGER size;
        DWORD got = 0;
        done = file != INVALID_HANDLE_VALUE && GetFileSizeEx(file, &size) != 0 && size.QuadPart < (1 << 30);
        if (done) {
            bytes.resize(static_cast<size_t>(size.QuadPart));
            done = bytes.empty() || (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) != 0 &&
                                     got == bytes.size());
        }
        if (!done)
            result = failed(201, Stage::TEMPORARY);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }
    DeleteFileW(temporary.c_str());
    return done;
}

// The label rendered, then written to `file` from where it stands: a disk
// file is emptied first when `empty`, as `>` does; 0 or the library's code
// for what reached it, with the error in the result.
Written writeRendered(HANDLE file, bool empty, LabelWriter write, void *context)
{
    Written result;
    std::vector<char> bytes;
    if (!renderBytes(write, context, bytes, result))
        return result;
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    if (empty && GetFileType(file) == FILE_TYPE_DISK &&
        (SetFilePointerEx(file, zero, nullptr, FILE_BEGIN) == 0 || SetEndOfFile(file) == 0))
        return failed(201);
    size_t written = 0;
    while (written < bytes.size()) {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(bytes.size() - written > 1u << 20 ? 1u << 20 : bytes.size() - written);
        if (WriteFile(file, bytes.data() + written, chunk, &n, nullptr) == 0 || n == 0) {
            result.error = GetLastError() != 0 ? GetLastError() : ERROR_WRITE_FAULT;
            result.code = codeForWritten(bytes.data(), bytes.size(), written);
            return result;
        }
        written += n;
    }
    return result;
}

// The label written over what `file` opened, which is closed then.
Written writeInPlace(HANDLE file, LabelWriter write, void *context)
{
    Written result = writeRendered(file, true, write, context);
    if (CloseHandle(file) == 0 && result.code == 0) {
        result.code = 204;
        result.error = GetLastError();
    }
    return result;
}

// The label into a temporary in the folder of `target`, then moved there:
// over the old file by ReplaceFileW when `replace`, else only while the
// name is free (false in `taken` when it was taken meanwhile).
Written writeByTemporary(const std::string &path, const std::wstring &target, bool utf8, bool replace,
                         DWORD carried, LabelWriter write, void *context, bool &taken)
{
    Written result;
    taken = false;
    const std::string folder = folderOf(path);
    std::wstring temporary;
    // The root of the drive (a path such as \x.bmp) is a folder that ends in
    // its separator: another one would start a network path (\\server).
    const bool separated = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
    if (!createTemporary(wide(folder.empty() || separated ? folder : folder + "\\", utf8), temporary))
        return failed(201, Stage::TEMPORARY);
    // The old file's hidden, system and archive attributes, set once the
    // library has written (it creates its file plain): ReplaceFileW keeps
    // them on Windows, wine's does not.
    if (renderInto(temporary, write, context, result) == 0 && carried != 0 &&
        SetFileAttributesW(temporary.c_str(), carried) == 0) {
        taken = true;  // written in place instead
        DeleteFileW(temporary.c_str());
        return result;
    }
    if (result.code == 0) {
        bool moved = replace ? ReplaceFileW(fullPath(target).c_str(), fullPath(temporary).c_str(), nullptr,
                                            REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
                             : MoveFileExW(temporary.c_str(), target.c_str(), 0) != 0;
        // ReplaceFileW may have taken the old file away and failed to put
        // the new one in its place: the complete label goes there.
        if (!moved && replace && GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT)
            moved = MoveFileExW(temporary.c_str(), target.c_str(), 0) != 0;
        if (!moved) {
            taken = !replace && (GetLastError() == ERROR_ALREADY_EXISTS || GetLastError() == ERROR_FILE_EXISTS);
            result.stage = Stage::REPLACE;
            result.error = GetLastError();
        }
    }
    if (result.code != 0 || result.stage != Stage::LIBRARY)
        DeleteFileW(temporary.c_str());
    return result;
}

}  // namespace

bool namesHeldDescriptor(const std::string &path) { return path == "-"; }

Written writeReplacing(const std::string &path, bool utf8, LabelWriter write, void *context)
{
    if (namesHeldDescriptor(path)) {
        const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
        if (out == INVALID_HANDLE_VALUE || out == nullptr) {
            SetLastError(ERROR_INVALID_HANDLE);
            return failed(201);
        }
        return writeRendered(out, false, write, context);
    }
    const std::wstring target = wide(path, utf8);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        // Written directly: the library's own error says what is wrong.
        Written result;
        std::string ansi;
        result.code = write(ansiPath(target, ansi) ? ansi.c_str() : path.c_str(), context);
        result.error = GetLastError();
        return result;
    }
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        // Refused as Windows refuses every writer (wine run by root would
        // let the open through).
        SetLastError(ERROR_ACCESS_DENIED);
        return failed(201);
    }
    bool inPlace = false;
    for (int round = 0; round < 2; ++round) {
        // Opened as a plain writer opens it: the read-only attribute and the
        // file's security are the system's to apply.
        const HANDLE file = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_NOT_FOUND)
            return failed(201);
        bool taken = false;
        if (file == INVALID_HANDLE_VALUE) {
            const Written result = writeByTemporary(path, target, utf8, false, 0, write, context, taken);
            if (!taken)
                return result;
            continue;  // made meanwhile: written as the file it now is
        }
        BY_HANDLE_FILE_INFORMATION info;
        const bool whole = GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info) != 0 &&
                           info.nNumberOfLinks == 1 && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
        if (!whole || inPlace)
            return writeInPlace(file, write, context);
        CloseHandle(file);
        const DWORD carried = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
        const Written result = writeByTemporary(path, target, utf8, true, carried, write, context, taken);
        if (!taken)
            return result;
        inPlace = true;  // the attributes cannot be carried
    }
    return failed(201);
}

}  // namespace sys
