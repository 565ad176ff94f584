// SPDX-License-Identifier: MIT
#include "label.h"

#include "list.h"
#include "quvin.h"

namespace {

int32_t callLibrary(const char *path, void *context)
{
    const auto *r = static_cast<const LabelRequest *>(context);
    return EAN128(QUVIN_LAYOUT_CODE, r->data, path, r->resolution, r->fineMode);
}

}  // namespace

sys::Written writeLabel(const LabelRequest &request)
{
    // A path that is not UTF-8 is in the ANSI code page, on Windows.
    return sys::writeReplacing(request.path, validUtf8(request.path), callLibrary,
                               const_cast<LabelRequest *>(&request));
}
