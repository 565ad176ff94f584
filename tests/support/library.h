// The shared library as a host sees it: loaded with dlopen, EAN128 looked
// up by name.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <dlfcn.h>
#include <string>

using Ean128Function = int32_t (*)(int32_t, const char *, const char *, int32_t, int32_t);

// The example data used throughout the tests and the README.
constexpr const char EXAMPLE_DATA[] = "95990913234012345678901234560112310012500";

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

// A copy of quvin.so loaded into a namespace of its own, so that its
// library-level buffers are as fresh as in a newly started host. glibc
// allows a dozen or so such namespaces per process; use them sparingly.
inline Ean128Function freshEan128()
{
    void *handle = ::dlmopen(LM_ID_NEWLM, QUVIN_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        ADD_FAILURE() << "dlmopen: " << ::dlerror();
        return nullptr;
    }
    return reinterpret_cast<Ean128Function>(::dlsym(handle, "EAN128"));
}
