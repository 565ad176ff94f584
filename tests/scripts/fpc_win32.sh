#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# fpc_win32.sh SOURCE OUTDIR [OPTION...]: fpc_windows.sh for 32-bit Windows.
exec bash "$(dirname "$0")/fpc_windows.sh" win32 "$@"
