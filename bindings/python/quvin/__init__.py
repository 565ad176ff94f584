# SPDX-License-Identifier: MIT
"""GS1-128 bar code images as 1-bit BMP files, through the quvin library.

    import quvin
    quvin.ean128("95990913234012345678901234560112310012500", "label.bmp")

ean128() returns nothing when the file is complete and raises otherwise:
ArgumentError (a ValueError) for wrong arguments or data, saying what is
wrong; WriteError (an OSError, with errno, strerror and filename) when the
file could not be written; LoadError (an OSError) when the library does not
load, naming each file tried and why; TypeError for a value of the wrong
type. render() gives the same image as bytes, with no file.
"""
import ctypes
import os
import sys
import tempfile
import threading
from typing import Any, Callable, Dict, List, Optional, Sequence, Tuple, Type, Union

from ._version import __version__

__all__ = ["ean128", "render", "QuvinError", "ArgumentError", "WriteError", "LoadError",
           "MEANINGS", "REFUSALS", "__version__"]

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


# What the caller is told for each refusal, in the quvin command's words. The
# first that applies is named: a NUL, the length of the data, the
# resolution, the first pair that is not two digits.
REFUSALS: Dict[str, str] = {
    "nul": "%s holds a NUL at character %d",
    "length": "DATA is %d characters long, not 41",
    "pasted": "; DATA is the 41 digits after (91), without the check digit: "
              "quvin adds the (91) and the check digit",
    "resolution": "resolution %d is not 300, 400, 600 or 1200",
    "fine mode": "fine mode %d does not fit 32 bits",
    "pair": "characters %d and %d of DATA (%s) are not two digits",
    "last": "character 41 of DATA (%s) is not a digit",
    "code": "(error %d: %s)",
}
_DATA_LENGTH = 41
_RESOLUTIONS = (300, 400, 600, 1200)


def _message(code: int) -> str:
    return "EAN128 returned %d (%s)" % (code, MEANINGS.get(code, "an unknown result code"))


def _shown(text: bytes) -> str:
    """Bytes as the command shows them: control characters escaped."""
    shown = ""
    for byte in text:
        if byte == 0x0D:
            shown += "\\r"
        elif byte == 0x0A:
            shown += "\\n"
        elif byte == 0x09:
            shown += "\\t"
        elif byte < 0x20 or byte >= 0x7F:
            shown += "\\x%02X" % byte
        else:
            shown += chr(byte)
    return shown


def _is_digits(text: bytes) -> bool:
    return all(0x30 <= byte <= 0x39 for byte in text)


def _wrong(data: bytes, resolution: int) -> Optional[Tuple[int, str]]:
    """The code EAN128 gives these arguments and what is wrong with them,
    or None when it takes them."""
    if len(data) != _DATA_LENGTH:
        why = REFUSALS["length"] % len(data)
        # The whole element string pasted: "(91)" or "91", the digits and
        # the check digit, or the digits and a check digit.
        if (data.startswith(b"(91)")
                or (len(data) == _DATA_LENGTH + 3 and data.startswith(b"91") and _is_digits(data))
                or (len(data) == _DATA_LENGTH + 1 and _is_digits(data))):
            why += REFUSALS["pasted"]
        return 102, why
    if resolution not in _RESOLUTIONS:
        return 102, REFUSALS["resolution"] % resolution
    for i in range(0, _DATA_LENGTH - 1, 2):
        if not _is_digits(data[i:i + 2]):
            return 110, REFUSALS["pair"] % (i + 1, i + 2, _shown(data[i:i + 2]))
    if not _is_digits(data[-1:]):
        return 110, REFUSALS["last"] % _shown(data[-1:])
    return None


def _refusal(code: int, data: bytes, resolution: int) -> str:
    """The message of result code 102 or 110 for these arguments."""
    wrong = _wrong(data, resolution)
    if wrong is None or wrong[0] != code:
        return _message(code)
    return "%s %s" % (wrong[1], REFUSALS["code"] % (code, MEANINGS.get(code, "an unknown result code")))


class QuvinError(Exception):
    """Every error of the binding. For a call of EAN128 that did not write
    the label, .code is its result code; a LoadError's .code is None."""

    code: Optional[int]

    def __init__(self, code: Optional[int], message: Optional[str] = None) -> None:
        super().__init__(_message(code) if message is None and code is not None else message)
        self.code = code

    def __reduce__(self) -> Tuple[Any, ...]:
        # The default would call the class with self.args, the message alone.
        return (type(self), (self.code, str(self)), self.__dict__)


class ArgumentError(QuvinError, ValueError):
    """101, 102 or 110: the arguments or the data were refused; nothing was
    written. The message says what is wrong."""

    code: int


class LoadError(QuvinError, OSError):
    """The quvin library could not be loaded. .tried lists (file, reason) for
    each file tried, in order; the message names them all."""

    tried: List[Tuple[str, str]]

    def __init__(self, tried: Sequence[Tuple[str, str]]) -> None:
        QuvinError.__init__(self, None, "the quvin library could not be loaded: "
                            + "; ".join("%s: %s" % item for item in tried))
        self.tried = list(tried)

    def __reduce__(self) -> Tuple[Any, ...]:
        return (type(self), (self.tried,), self.__dict__)


class WriteError(QuvinError, OSError):
    """201 to 204: the file could not be created or written in full.

    errno, strerror and filename are set as on any OSError; winerror too on
    Windows. The instance is also of the OSError subclass that Python picks
    for its errno, so that ``except FileNotFoundError`` catches a missing
    folder and ``except IsADirectoryError`` a folder given as the path.
    """

    code: int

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

# The processor a library or program is built for, from its ELF e_machine
# or its PE Machine.
_ELF_MACHINES = {3: "x86", 40: "arm", 62: "x86-64", 183: "aarch64", 22: "s390x", 8: "mips",
                 20: "powerpc", 21: "powerpc64", 243: "riscv"}
_PE_MACHINES = {0x14C: "x86", 0x8664: "x86-64", 0xAA64: "aarch64", 0x1C4: "arm"}


def _machine(path: str) -> Optional[str]:
    """The processor the file at path is built for, "" when it is neither an
    ELF nor a PE file, None when it cannot be read."""
    try:
        with open(path, "rb") as f:
            header = f.read(4096)
            if header[:2] == b"MZ" and len(header) >= 0x40:
                offset = int.from_bytes(header[0x3C:0x40], "little")
                f.seek(offset)
                pe = f.read(6)
                if pe[:4] == b"PE\0\0" and len(pe) == 6:
                    number = int.from_bytes(pe[4:6], "little")
                    # "Windows ..." tells a DLL from an ELF library of the same processor.
                    return "Windows " + _PE_MACHINES.get(number, "machine 0x%X" % number)
    except OSError:
        return None
    if header[:4] == b"\x7fELF" and len(header) >= 20:
        number = int.from_bytes(header[18:20], "little" if header[5] == 1 else "big")
        return _ELF_MACHINES.get(number, "machine %d" % number)
    return ""


def _why_not_loaded(name: str, error: Exception) -> str:
    """The reason the library at name did not load, in a few words."""
    if isinstance(error, AttributeError):
        return "it has no EAN128"
    if os.sep not in name and not (os.altsep and os.altsep in name):
        return "not found by the system's loader (%s)" % error
    if not os.path.exists(name):
        return "there is no such file"
    if os.path.isdir(name):
        return "it is a folder, not a shared library"
    built_for = _machine(name)
    if built_for == "":
        return "it is not a shared library"
    this = _machine(sys.executable)
    if built_for and this and built_for != this:
        return "%s is built for %s; this process is %s" % (os.path.basename(name), built_for, this)
    return str(error)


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
        tried = []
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
                tried.append((name, _why_not_loaded(name, error)))
                continue
            function.argtypes = [ctypes.c_int32, ctypes.c_char_p, ctypes.c_char_p,
                                 ctypes.c_int32, ctypes.c_int32]
            function.restype = ctypes.c_int32
            _function = function
            return function
        raise LoadError(tried)


Data = Union[str, bytes, bytearray, memoryview]
Path = Union[str, bytes, bytearray, memoryview, "os.PathLike[str]", "os.PathLike[bytes]"]


def _data_bytes(data: Data) -> bytes:
    if isinstance(data, str):
        # A character outside ASCII becomes "?", which is never part of a
        # data pair: EAN128 then refuses it as it refuses any other wrong
        # character (110), or the length or resolution first (102).
        return data.encode("ascii", "replace")
    if isinstance(data, (bytes, bytearray, memoryview)):
        return bytes(data)
    raise TypeError("data must be str or bytes, not %s" % type(data).__name__)


def _path_bytes(path: Path) -> bytes:
    if isinstance(path, (bytearray, memoryview)):
        return bytes(path)
    path = os.fspath(path)  # TypeError for anything else
    if isinstance(path, bytes):
        return path
    if _WINDOWS:
        # The library opens the path in the ANSI code page; a character it
        # lacks would become another name, so it is refused instead.
        try:
            return path.encode("mbcs", "strict")
        except UnicodeEncodeError as error:
            raise ArgumentError(102, "PATH holds %r at character %d, which the ANSI code page lacks %s"
                                % (error.object[error.start], error.start + 1,
                                   REFUSALS["code"] % (102, MEANINGS[102]))) from None
    return os.fsencode(path)


def _int(value: int, name: str) -> int:
    if not isinstance(value, int):
        raise TypeError("%s must be int, not %s" % (name, type(value).__name__))
    return value


def _nul(name: str, text: bytes) -> ArgumentError:
    return ArgumentError(102, "%s %s" % (REFUSALS["nul"] % (name, text.index(b"\0") + 1),
                                         REFUSALS["code"] % (102, MEANINGS[102])))


def _checked(data: Data, resolution: int, fine_mode: int, path: Optional[bytes] = None) -> bytes:
    """The data as bytes; raises for what the library would refuse, or
    could not be given, before anything is made."""
    data_bytes = _data_bytes(data)
    _int(resolution, "resolution")
    _int(fine_mode, "fine_mode")
    # The library would see a string only up to a NUL: shorter data, or
    # the path of another file.
    if b"\0" in data_bytes:
        raise _nul("DATA", data_bytes)
    if path is not None and b"\0" in path:
        raise _nul("PATH", path)
    if resolution not in _INT32:
        # ctypes would keep the low 32 bits and turn it into another value.
        raise ArgumentError(102, _refusal(102, data_bytes, resolution))
    if fine_mode not in _INT32:
        raise ArgumentError(102, "%s %s" % (REFUSALS["fine mode"] % fine_mode,
                                            REFUSALS["code"] % (102, MEANINGS[102])))
    return data_bytes


def _write(function: Callable[..., int], data: bytes, path: bytes, filename: Union[str, bytes],
           resolution: int, fine_mode: int) -> None:
    result = function(_LAYOUT_CODE, data, path, resolution, fine_mode)
    if result == 0:
        return
    if 200 <= result < 300:
        if _WINDOWS:
            winerror = ctypes.get_last_error()
            raise _write_error(result, None, ctypes.FormatError(winerror).strip(), filename,
                               winerror)
        errno = ctypes.get_errno()
        raise _write_error(result, errno, os.strerror(errno), filename)
    if 100 <= result < 200:
        raise ArgumentError(result, _refusal(result, data, resolution))
    raise QuvinError(result)


def ean128(data: Data, path: Path, resolution: int = 300, fine_mode: int = 0) -> None:
    """Writes the GS1-128 image of (91) + data + check digit to path.

    data: 41 digits, as str or bytes (or a bytearray or memoryview of them).
    path: the file to create or overwrite, as str, bytes or os.PathLike.
    resolution: 300, 400, 600 or 1200. fine_mode: at resolution 600, 0 the
    standard image, 1 the fine image with bar reduction, any other value the
    fine image without it.

    Raises ArgumentError (101, 102, 110), WriteError (201 to 204), LoadError
    or TypeError. Calls from several threads at once are made at once
    (ctypes releases the GIL for the call).
    """
    path_bytes = _path_bytes(path)
    data_bytes = _checked(data, resolution, fine_mode, path_bytes)
    filename = os.fspath(path) if not isinstance(path, (bytearray, memoryview)) else path_bytes
    _write(_load(), data_bytes, path_bytes, filename, resolution, fine_mode)


def _read_all(fd: int) -> bytes:
    os.lseek(fd, 0, os.SEEK_SET)
    chunks: List[bytes] = []
    while True:
        chunk = os.read(fd, 1 << 20)
        if not chunk:
            return b"".join(chunks)
        chunks.append(chunk)


def render(data: Data, resolution: int = 300, fine_mode: int = 0) -> bytes:
    """The image ean128() would write for these arguments, as bytes, byte
    for byte the same file.

    EAN128 writes it into a private temporary: on Linux a memory file of
    this call's own, read back through its descriptor; elsewhere a file in
    a folder of its own, removed before render returns. Nothing is left
    behind, on an error too. Raises as ean128() does; argument errors before
    anything is made.
    """
    data_bytes = _checked(data, resolution, fine_mode)
    wrong = _wrong(data_bytes, resolution)
    if wrong is not None:
        raise ArgumentError(wrong[0], _refusal(wrong[0], data_bytes, resolution))
    function = _load()
    if hasattr(os, "memfd_create") and os.path.isdir("/proc/self/fd"):
        fd = os.memfd_create("quvin-label", os.MFD_CLOEXEC)
        try:
            path = "/proc/self/fd/%d" % fd
            _write(function, data_bytes, os.fsencode(path), path, resolution, fine_mode)
            return _read_all(fd)
        finally:
            os.close(fd)
    folder = tempfile.mkdtemp(prefix="quvin-")
    path = os.path.join(folder, "label.bmp")
    try:
        _write(function, data_bytes, _path_bytes(path), path, resolution, fine_mode)
        with open(path, "rb") as f:
            return f.read()
    finally:
        if os.path.exists(path):
            os.unlink(path)
        os.rmdir(folder)
