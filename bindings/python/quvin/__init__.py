# SPDX-License-Identifier: MIT
"""GS1-128 bar code images as 1-bit BMP files, through the quvin library.

    import quvin
    quvin.ean128("95990913234012345678901234560112310012500", "label.bmp")

ean128() returns nothing when the file is complete and raises otherwise:
ArgumentError (a ValueError) for wrong arguments or data, WriteError (an
OSError, with errno, strerror and filename) when the file could not be
written, TypeError for a value of the wrong type.
"""
import ctypes
import os
import sys
import threading
from typing import Any, Callable, Dict, Optional, Tuple, Type, Union

from ._version import __version__

__all__ = ["ean128", "QuvinError", "ArgumentError", "WriteError", "MEANINGS", "__version__"]

# What each result code of EAN128 means.
MEANINGS: Dict[int, str] = {
    0: "the file was written completely and closed",
    101: "the layout code is not 10",
    102: "an argument is not accepted",
    110: "a data pair is not two digits",
    201: "the file could not be created",
    202: "the header did not reach the file",
    203: "a legend row did not reach the file",
    204: "a bar row did not reach the file, or closing it failed",
}

_LAYOUT_CODE = 10
_INT32 = range(-2**31, 2**31)
_WINDOWS = sys.platform == "win32"


def _message(code: int) -> str:
    return "EAN128 returned %d (%s)" % (code, MEANINGS.get(code, "an unknown result code"))


class QuvinError(Exception):
    """A call of EAN128 that did not write the label; .code is its result code."""

    code: int

    def __init__(self, code: int) -> None:
        super().__init__(_message(code))
        self.code = code


class ArgumentError(QuvinError, ValueError):
    """101, 102 or 110: the arguments or the data were refused; nothing was written."""


class WriteError(QuvinError, OSError):
    """201 to 204: the file could not be created or written in full.

    errno, strerror and filename are set as on any OSError; winerror too on
    Windows. The instance is also of the OSError subclass that Python picks
    for its errno, so that ``except FileNotFoundError`` catches a missing
    folder and ``except IsADirectoryError`` a folder given as the path.
    """

    def __init__(self, code: int, errno: Optional[int], strerror: str,
                 filename: Union[str, bytes], winerror: Optional[int] = None) -> None:
        if winerror is None:
            OSError.__init__(self, errno, strerror, filename)
        else:
            OSError.__init__(self, errno, strerror, filename, winerror)
        self.code = code

    def __str__(self) -> str:
        filename = self.filename
        if isinstance(filename, bytes):
            filename = os.fsdecode(filename)
        return "%s: %s: %s" % (_message(self.code), filename, self.strerror)

    def __reduce__(self) -> Tuple[Callable[..., "WriteError"], Tuple[Any, ...]]:
        return (_write_error, (self.code, self.errno, self.strerror, self.filename,
                               getattr(self, "winerror", None)))


# WriteError joined with each OSError subclass Python maps an errno to.
_WRITE_ERRORS: Dict[Type[OSError], Type[WriteError]] = {
    base: type("WriteError", (WriteError, base), {"__module__": __name__, "__doc__": WriteError.__doc__})
    for base in (FileNotFoundError, IsADirectoryError, NotADirectoryError, PermissionError,
                 FileExistsError, BrokenPipeError, InterruptedError, BlockingIOError,
                 TimeoutError)
}


def _write_error(code: int, errno: Optional[int], strerror: str,
                 filename: Union[str, bytes], winerror: Optional[int] = None) -> WriteError:
    probe = OSError(errno, strerror) if winerror is None else OSError(None, strerror, None, winerror)
    cls = _WRITE_ERRORS.get(type(probe), WriteError)
    return cls(code, probe.errno, strerror, filename, winerror)


_lock = threading.Lock()
_function: Optional[Callable[..., int]] = None


def _library_names() -> Tuple[str, ...]:
    """Where the library is looked for, in order."""
    chosen = os.environ.get("QUVIN_LIBRARY")
    if chosen:
        return (chosen,)
    name = "quvin.dll" if _WINDOWS else "quvin.so"
    bundled = os.path.join(os.path.dirname(os.path.abspath(__file__)), name)
    return (bundled, name) if os.path.exists(bundled) else (name,)


def _load() -> Callable[..., int]:
    global _function
    with _lock:
        if _function is not None:
            return _function
        failures = []
        for name in _library_names():
            try:
                if _WINDOWS:
                    # WinDLL: __stdcall, which the 32-bit DLL uses; the same
                    # as CDLL on 64-bit Windows.
                    library = ctypes.WinDLL(name, use_last_error=True)
                else:
                    library = ctypes.CDLL(name, use_errno=True)
                function = library.EAN128
            except (OSError, AttributeError) as error:
                failures.append("%s (%s)" % (name, error))
                continue
            function.argtypes = [ctypes.c_int32, ctypes.c_char_p, ctypes.c_char_p,
                                 ctypes.c_int32, ctypes.c_int32]
            function.restype = ctypes.c_int32
            _function = function
            return function
        raise OSError("the quvin library could not be loaded; tried " + "; ".join(failures))


def _data_bytes(data: Union[str, bytes]) -> bytes:
    if isinstance(data, str):
        # A character outside ASCII becomes "?", which is never part of a
        # data pair: EAN128 then refuses it as it refuses any other wrong
        # character (110), or the length or resolution first (102).
        return data.encode("ascii", "replace")
    if isinstance(data, bytes):
        return data
    raise TypeError("data must be str or bytes, not %s" % type(data).__name__)


def _path_bytes(path: Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]) -> bytes:
    path = os.fspath(path)  # TypeError for anything else
    if isinstance(path, bytes):
        return path
    if _WINDOWS:
        # The library opens the path in the ANSI code page; a character it
        # lacks would become another name, so it is refused instead.
        try:
            return path.encode("mbcs", "strict")
        except UnicodeEncodeError:
            raise ArgumentError(102) from None
    return os.fsencode(path)


def _int32(value: int, name: str) -> int:
    if not isinstance(value, int):
        raise TypeError("%s must be int, not %s" % (name, type(value).__name__))
    if value not in _INT32:
        # ctypes would keep the low 32 bits and turn it into another value.
        raise ArgumentError(102)
    return value


def ean128(data: Union[str, bytes],
           path: Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"],
           resolution: int = 300, fine_mode: int = 0) -> None:
    """Writes the GS1-128 image of (91) + data + check digit to path.

    data: 41 digits, as str or bytes. path: the file to create or overwrite.
    resolution: 300, 400, 600 or 1200. fine_mode: at resolution 600, 0 the
    standard image, 1 the fine image with bar reduction, any other value the
    fine image without it.

    Raises ArgumentError (101, 102, 110), WriteError (201 to 204) or TypeError.
    Calls from several threads at once are made at once (ctypes releases the
    GIL for the call).
    """
    data_bytes = _data_bytes(data)
    path_bytes = _path_bytes(path)
    resolution = _int32(resolution, "resolution")
    fine_mode = _int32(fine_mode, "fine_mode")
    if b"\0" in data_bytes or b"\0" in path_bytes:
        # The library would see the string up to the NUL: another path, or
        # shorter data.
        raise ArgumentError(102)
    function = _load()
    result = function(_LAYOUT_CODE, data_bytes, path_bytes, resolution, fine_mode)
    if result == 0:
        return
    if 200 <= result < 300:
        filename = os.fspath(path)
        if _WINDOWS:
            winerror = ctypes.get_last_error()
            raise _write_error(result, None, ctypes.FormatError(winerror).strip(), filename,
                               winerror)
        errno = ctypes.get_errno()
        raise _write_error(result, errno, os.strerror(errno), filename)
    if 100 <= result < 200:
        raise ArgumentError(result)
    raise QuvinError(result)
