// SPDX-License-Identifier: MIT
// The shared library as a host sees it: loaded with dlopen, EAN128 looked
// up by name.
#pragma once

#include "support/example.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <dlfcn.h>
#include <fstream>
#include <string>

using Ean128Function = int32_t (*)(int32_t, const char *, const char *, int32_t, int32_t);

// quvin.so loaded once for the whole test program.
inline Ean128Function sharedEan128()
{
    static Ean128Function fn = [] {
        void *handle = ::dlopen(QUVIN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return Ean128Function{nullptr};
        return reinterpret_cast<Ean128Function>(::dlsym(handle, "EAN128"));
    }();
    return fn;
}

// A fresh instance of quvin.so, as a newly started host has it: a copy of
// the file under a new name in `dir`, which the loader takes for a library
// of its own.
inline Ean128Function freshEan128(const std::string &dir)
{
    static int copies = 0;
    const std::string path = dir + "/quvin-fresh-" + std::to_string(++copies) + ".so";
    {
        std::ifstream from(QUVIN_LIBRARY_PATH, std::ios::binary);
        std::ofstream to(path, std::ios::binary);
        to << from.rdbuf();
    }
    void *handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        ADD_FAILURE() << "dlopen: " << ::dlerror();
        return nullptr;
    }
    return reinterpret_cast<Ean128Function>(::dlsym(handle, "EAN128"));
}
