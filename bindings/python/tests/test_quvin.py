# SPDX-License-Identifier: MIT
"""The quvin package as installed from its wheel, against the build's quvin command.

Run by ctest with the venv's python: QUVIN_CLI is the quvin command,
QUVIN_BUILD_LIBRARY the build's quvin.so.
"""
import copy
import ctypes.util
import errno
import multiprocessing
import os
import pathlib
import pickle
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

import quvin

EXAMPLE = "95990913234012345678901234560112310012500"
BAD_PAIR = "1A" + EXAMPLE[2:]  # "1A" is no digit pair
LAYOUTS = {"standard": (300, 0), "fine-reduced": (600, 1), "fine": (600, 2)}
CLI = os.environ["QUVIN_CLI"]
BUILD_LIBRARY = os.environ["QUVIN_BUILD_LIBRARY"]


def refusals():
    """tests/support/refusals.tsv: (code, data, path, resolution, message) for each refusal."""
    with open(os.environ["QUVIN_REFUSALS"], encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                code, data, path, resolution, message = line.split("\t")
                yield (int(code), data.replace("\\0", "\0"), path.replace("\\0", "\0"),
                       int(resolution), message)


def reference(folder, name, data=EXAMPLE):
    resolution, fine_mode = LAYOUTS[name]
    path = os.path.join(folder, "reference-%s-%s.bmp" % (name, data))
    if not os.path.exists(path):
        subprocess.run([CLI, data, path, "--resolution", str(resolution),
                        "--fine-mode", str(fine_mode)], check=True)
    with open(path, "rb") as f:
        return f.read()


def read(path):
    with open(path, "rb") as f:
        return f.read()


def run_python(code, **env):
    """Runs code in a fresh interpreter (the library is loaded once per process)."""
    environment = {k: v for k, v in os.environ.items() if k != "QUVIN_LIBRARY"}
    environment.update(env)
    return subprocess.run([sys.executable, "-c", code], env=environment,
                          capture_output=True, text=True)


class Temporary(unittest.TestCase):
    def setUp(self):
        self._folder = tempfile.TemporaryDirectory()
        self.folder = self._folder.name
        self.addCleanup(self._folder.cleanup)

    def at(self, name):
        return os.path.join(self.folder, name)


class Installed(unittest.TestCase):
    def test_imported_from_the_venv_with_its_bundled_library(self):
        package = os.path.dirname(quvin.__file__)
        self.assertTrue(package.startswith(sys.prefix), package)
        self.assertTrue(os.path.exists(os.path.join(package, "quvin.so")))
        self.assertTrue(os.path.exists(os.path.join(package, "py.typed")))
        self.assertNotIn("QUVIN_LIBRARY", os.environ)
        # Loaded with no QUVIN_LIBRARY: the bundled copy, and no other.
        out = run_python(
            "import quvin, os, sys; quvin.ean128(%r, os.devnull)\n"
            "print([l.split()[-1] for l in open('/proc/self/maps') if 'quvin.so' in l][0])"
            % EXAMPLE)
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertEqual(os.path.realpath(out.stdout.strip()),
                         os.path.realpath(os.path.join(package, "quvin.so")))

    def test_version_is_the_projects(self):
        version = subprocess.run([CLI, "--version"], capture_output=True, text=True, check=True)
        self.assertEqual(version.stdout.split(), ["quvin", quvin.__version__])


class Loading(unittest.TestCase):
    def test_quvin_library_names_the_one_file_used(self):
        out = run_python("import quvin, os; quvin.ean128(%r, os.devnull)\n"
                         "print([l.split()[-1] for l in open('/proc/self/maps') if 'quvin.so' in l][0])"
                         % EXAMPLE, QUVIN_LIBRARY=BUILD_LIBRARY)
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertEqual(os.path.realpath(out.stdout.strip()), os.path.realpath(BUILD_LIBRARY))

    def test_a_library_that_does_not_load_is_a_load_error_saying_why(self):
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        text = os.path.join(folder, "text.so")
        with open(text, "w") as f:
            f.write("not a library\n")
        # The build's library with the ELF header of a 64-bit ARM one.
        arm64 = os.path.join(folder, "quvin.so")
        with open(BUILD_LIBRARY, "rb") as f:
            image = bytearray(f.read())
        image[18:20] = (183).to_bytes(2, "little")
        with open(arm64, "wb") as f:
            f.write(image)
        # The headers of a 64-bit Windows DLL.
        dll = os.path.join(folder, "quvin.dll")
        with open(dll, "wb") as f:
            f.write(b"MZ" + bytes(0x3A) + (0x40).to_bytes(4, "little") + b"PE\0\0" + (0x8664).to_bytes(2, "little")
                    + bytes(256))
        missing = os.path.join(folder, "no-such-folder", "quvin.so")
        cases = [
            (dll, dll + ": quvin.dll is built for Windows x86-64; this process is x86-64"),
            (missing, missing + ": there is no such file"),
            (text, text + ": it is not a shared library"),
            (folder, folder + ": it is a folder, not a shared library"),
            (arm64, arm64 + ": quvin.so is built for aarch64; this process is x86-64"),
            (ctypes.util.find_library("m"), ctypes.util.find_library("m") + ": it has no EAN128"),
        ]
        for library, tried in cases:
            with self.subTest(library):
                out = run_python("import quvin, os, pickle\n"
                                 "try:\n    quvin.render(%r)\n"
                                 "except quvin.LoadError as e:\n"
                                 "    assert isinstance(e, OSError) and isinstance(e, quvin.QuvinError)\n"
                                 "    c = pickle.loads(pickle.dumps(e))\n"
                                 "    print(type(c).__name__, c.tried, c)\n" % EXAMPLE,
                                 QUVIN_LIBRARY=library)
                self.assertEqual(out.returncode, 0, out.stderr)
                self.assertEqual(out.stdout.strip(), "LoadError %r the quvin library could not be loaded: %s"
                                 % ([tuple(tried.split(": ", 1))], tried))

    def test_with_nothing_to_load_each_place_tried_is_named(self):
        # A copy of the package without its library: the system's loader
        # is asked for quvin.so, and finds none.
        folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, folder)
        shutil.copytree(os.path.dirname(quvin.__file__), os.path.join(folder, "quvin"),
                        ignore=shutil.ignore_patterns("quvin.so"))
        out = run_python("import sys; sys.path.insert(0, %r)\nimport quvin\n"
                         "try:\n    quvin.render(%r)\n"
                         "except quvin.LoadError as e:\n    print(e.tried[0][0], '|', e)\n" % (folder, EXAMPLE),
                         LD_LIBRARY_PATH="")
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertTrue(out.stdout.startswith("quvin.so | the quvin library could not be loaded: "
                                              "quvin.so: not found by the system's loader ("), out.stdout)


class Layouts(Temporary):
    def test_each_layout_gives_the_commands_bytes(self):
        for name, (resolution, fine_mode) in LAYOUTS.items():
            expected = reference(self.folder, name)
            for data in (EXAMPLE, EXAMPLE.encode()):
                for path in (self.at(name + ".bmp"), os.fsencode(self.at(name + ".bmp")),
                             pathlib.Path(self.at(name + ".bmp"))):
                    with self.subTest(name=name, data=type(data), path=type(path)):
                        if os.path.exists(self.at(name + ".bmp")):
                            os.unlink(self.at(name + ".bmp"))
                        self.assertIsNone(quvin.ean128(data, path, resolution, fine_mode))
                        self.assertEqual(read(self.at(name + ".bmp")), expected)

    def test_defaults_are_the_standard_image(self):
        quvin.ean128(EXAMPLE, self.at("default.bmp"))
        self.assertEqual(read(self.at("default.bmp")), reference(self.folder, "standard"))
        quvin.ean128(EXAMPLE, self.at("keywords.bmp"), resolution=600, fine_mode=1)
        self.assertEqual(read(self.at("keywords.bmp")), reference(self.folder, "fine-reduced"))


class ArgumentErrors(Temporary):
    SUFFIX = " (error 102: an argument is not accepted)"
    # Refusals only a Python caller can make: data, path, resolution,
    # fine_mode, the code and the message.
    CASES = [
        ("\u0661" + EXAMPLE[1:], "x.bmp", 300, 0, 110,
         "characters 1 and 2 of DATA (?5) are not two digits (error 110: a data pair is not two digits)"),
        (EXAMPLE, "x.bmp", 2**32 + 300, 0, 102, "resolution 4294967596 is not 300, 400, 600 or 1200" + SUFFIX),
        (EXAMPLE[:40], "x.bmp", 2**32 + 300, 0, 102, "DATA is 40 characters long, not 41" + SUFFIX),
        (EXAMPLE, "x.bmp", 600, 2**32, 102, "fine mode 4294967296 does not fit 32 bits" + SUFFIX),
        (EXAMPLE[:39] + "\x01" + EXAMPLE[40], "x.bmp", 300, 0, 110,
         "characters 39 and 40 of DATA (5\\x01) are not two digits (error 110: a data pair is not two digits)"),
        (b"\xff" + EXAMPLE[1:].encode(), "x.bmp", 300, 0, 110,
         "characters 1 and 2 of DATA (\\xFF5) are not two digits (error 110: a data pair is not two digits)"),
        (EXAMPLE[:40], "x\0.bmp", 301, 0, 102, "PATH holds a NUL at character 2" + SUFFIX),
    ]

    def check(self, call, code, message):
        with self.assertRaises(quvin.ArgumentError) as caught:
            call()
        error = caught.exception
        self.assertIsInstance(error, ValueError)
        self.assertIsInstance(error, quvin.QuvinError)
        self.assertNotIsInstance(error, OSError)
        self.assertEqual((error.code, str(error)), (code, message))
        self.assertEqual(os.listdir(self.folder), [])

    def test_each_refusal_says_what_is_wrong_in_the_commands_words(self):
        cases = [(data, name, resolution, 0, code, message)
                 for code, data, name, resolution, message in refusals()] + self.CASES
        # The paths as the table gives them, relative to the test's folder.
        self.addCleanup(os.chdir, os.getcwd())
        os.chdir(self.folder)
        for data, path, resolution, fine_mode, code, message in cases:
            with self.subTest(data=data, path=path, resolution=resolution):
                self.check(lambda: quvin.ean128(data, path, resolution, fine_mode), code, message)
                if "PATH" not in message:
                    self.check(lambda: quvin.render(data, resolution, fine_mode), code, message)

    def test_errors_pickle_and_copy_as_themselves(self):
        errors = [quvin.ArgumentError(102, "DATA is 40 characters long, not 41" + self.SUFFIX),
                  quvin.ArgumentError(110), quvin.QuvinError(999),
                  quvin.LoadError([("quvin.so", "there is no such file")])]
        try:
            quvin.ean128(EXAMPLE, self.at("labels/x.bmp"))
        except quvin.WriteError as error:
            errors.append(error)
        for error in errors:
            for copied in (pickle.loads(pickle.dumps(error)), copy.copy(error), copy.deepcopy(error)):
                with self.subTest(error=repr(error), copied=repr(copied)):
                    self.assertIs(type(copied), type(error))
                    self.assertEqual(str(copied), str(error))
                    self.assertEqual(copied.code, error.code)
                    self.assertEqual(getattr(copied, "errno", None), getattr(error, "errno", None))
                    self.assertEqual(getattr(copied, "filename", None), getattr(error, "filename", None))
                    self.assertEqual(getattr(copied, "tried", None), getattr(error, "tried", None))

    def test_a_pool_over_labels_with_one_bad_datum_raises_it_in_the_parent(self):
        labels = [EXAMPLE] * 9 + [EXAMPLE[:40]]
        with multiprocessing.get_context("spawn").Pool(4) as pool:
            result = pool.map_async(quvin.render, labels)
            with self.assertRaises(quvin.ArgumentError) as caught:
                result.get(timeout=120)
        self.assertEqual((caught.exception.code, str(caught.exception)),
                         (102, "DATA is 40 characters long, not 41" + self.SUFFIX))


class WriteErrors(Temporary):
    def check(self, error, code, number, filename):
        self.assertIsInstance(error, quvin.WriteError)
        self.assertIsInstance(error, quvin.QuvinError)
        self.assertIsInstance(error, OSError)
        self.assertEqual(error.code, code)
        self.assertEqual(error.errno, number)
        self.assertEqual(error.strerror, os.strerror(number))
        self.assertEqual(error.filename, filename)
        self.assertEqual(str(error), "EAN128 returned %d (%s): %s: %s"
                         % (code, quvin.MEANINGS[code], filename, os.strerror(number)))

    def test_a_missing_folder_is_file_not_found(self):
        path = self.at("labels/x.bmp")
        with self.assertRaises(FileNotFoundError) as caught:
            quvin.ean128(EXAMPLE, path)
        self.check(caught.exception, 201, errno.ENOENT, path)

    def test_a_folder_as_the_path_is_is_a_directory(self):
        with self.assertRaises(IsADirectoryError) as caught:
            quvin.ean128(EXAMPLE, pathlib.Path(self.folder))
        self.check(caught.exception, 201, errno.EISDIR, self.folder)

    def test_a_full_disk(self):
        with self.assertRaises(quvin.WriteError) as caught:
            quvin.ean128(EXAMPLE, "/dev/full")
        self.check(caught.exception, 202, errno.ENOSPC, "/dev/full")
        self.assertIs(type(caught.exception), quvin.WriteError)

    def test_a_file_size_limit_in_the_legend(self):
        path = self.at("limited.bmp")
        out = run_python(
            "import resource, quvin\n"
            "resource.setrlimit(resource.RLIMIT_FSIZE, (100, 100))\n"
            "try:\n    quvin.ean128(%r, %r)\n"
            "except quvin.WriteError as e:\n    print(e.code, e.errno)\n" % (EXAMPLE, path))
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertEqual(out.stdout.split(), ["203", str(errno.EFBIG)])
        self.assertEqual(os.path.getsize(path), 100)

    def test_pickles_as_itself(self):
        try:
            quvin.ean128(EXAMPLE, self.at("labels/x.bmp"))
        except quvin.WriteError as error:
            copy = pickle.loads(pickle.dumps(error))
            self.assertIsInstance(copy, FileNotFoundError)
            self.check(copy, 201, errno.ENOENT, self.at("labels/x.bmp"))


class WrongTypes(Temporary):
    def test_each_is_a_type_error(self):
        cases = [
            ("data a number", (12345, "x.bmp")),
            ("data None", (None, "x.bmp")),
            ("data a list", ([EXAMPLE], "x.bmp")),
            ("path a number", (EXAMPLE, 7)),
            ("path None", (EXAMPLE, None)),
            ("resolution a str", (EXAMPLE, "x.bmp", "300")),
            ("resolution a float", (EXAMPLE, "x.bmp", 300.0)),
            ("fine mode None", (EXAMPLE, "x.bmp", 600, None)),
        ]
        for label, arguments in cases:
            with self.subTest(label):
                arguments = tuple(self.at(a) if a == "x.bmp" else a for a in arguments)
                with self.assertRaises(TypeError):
                    quvin.ean128(*arguments)
                self.assertEqual(os.listdir(self.folder), [])


def open_descriptors():
    return sorted(os.listdir("/proc/self/fd"))


class Render(Temporary):
    def test_each_layout_gives_the_bytes_of_the_file(self):
        for name, (resolution, fine_mode) in LAYOUTS.items():
            with self.subTest(name):
                image = quvin.render(EXAMPLE.encode(), resolution, fine_mode)
                self.assertIs(type(image), bytes)
                self.assertEqual(image, reference(self.folder, name))
        self.assertEqual(quvin.render(EXAMPLE), reference(self.folder, "standard"))
        self.assertEqual(quvin.render(EXAMPLE, fine_mode=1, resolution=600),
                         reference(self.folder, "fine-reduced"))

    def test_no_descriptor_is_left_on_success_or_error(self):
        quvin.render(EXAMPLE)  # the library loaded
        before = open_descriptors()
        for _ in range(50):
            quvin.render(EXAMPLE)
            with self.assertRaises(quvin.ArgumentError):
                quvin.render(BAD_PAIR)
        # A memory file lives as long as a descriptor of it.
        self.assertEqual(open_descriptors(), before)

    def test_a_write_that_fails_is_a_write_error_and_leaves_no_descriptor(self):
        out = run_python(
            "import os, resource, quvin\n"
            "quvin.render(%r)\n"
            "before = os.listdir('/proc/self/fd')\n"
            "resource.setrlimit(resource.RLIMIT_FSIZE, (100, 100))\n"
            "try:\n    quvin.render(%r)\n"
            "except quvin.WriteError as e:\n    print(e.code, e.errno)\n"
            "print(os.listdir('/proc/self/fd') == before)\n" % (EXAMPLE, EXAMPLE))
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertEqual(out.stdout.split(), ["203", str(errno.EFBIG), "True"])

    def test_argument_errors_come_before_any_temporary(self):
        # With no descriptor left to open, a refusal is still the refusal.
        out = run_python(
            "import resource, quvin\n"
            "quvin.render(%r)\n"
            "resource.setrlimit(resource.RLIMIT_NOFILE, (3, 3))\n"
            "for data in (%r, %r):\n"
            "    try:\n        quvin.render(data)\n"
            "    except quvin.ArgumentError as e:\n        print(e.code)\n"
            "try:\n    quvin.render(%r)\n"
            "except OSError as e:\n    print(e.errno)\n" % (EXAMPLE, BAD_PAIR, EXAMPLE + "\0", EXAMPLE))
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertEqual(out.stdout.split(), ["110", "102", str(errno.EMFILE)])


class Threads(Temporary):
    def test_eight_threads_rendering_at_once_get_correct_images(self):
        expected = {name: reference(self.folder, name) for name in LAYOUTS}
        start = threading.Barrier(8)
        wrong = []

        def work():
            start.wait()
            for _ in range(20):
                for name, (resolution, fine_mode) in LAYOUTS.items():
                    if quvin.render(EXAMPLE, resolution, fine_mode) != expected[name]:
                        wrong.append(name)

        threads = [threading.Thread(target=work) for _ in range(8)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(wrong, [])

    def test_eight_threads_at_once_write_correct_files(self):
        expected = {name: reference(self.folder, name) for name in LAYOUTS}
        start = threading.Barrier(8)
        failures = []

        def work(number):
            try:
                start.wait()
                for round in range(20):
                    for name, (resolution, fine_mode) in LAYOUTS.items():
                        path = self.at("t%d-%d-%s.bmp" % (number, round, name))
                        quvin.ean128(EXAMPLE, path, resolution, fine_mode)
            except Exception as error:  # reported below, in the test's thread
                failures.append(error)

        threads = [threading.Thread(target=work, args=(n,)) for n in range(8)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        self.assertEqual(failures, [])
        for number in range(8):
            for round in range(20):
                for name in LAYOUTS:
                    path = self.at("t%d-%d-%s.bmp" % (number, round, name))
                    self.assertEqual(read(path), expected[name], path)


if __name__ == "__main__":
    unittest.main()
