# SPDX-License-Identifier: MIT
"""The quvin package as installed from its wheel, against the build's quvin command.

Run by ctest with the venv's python: QUVIN_CLI is the quvin command,
QUVIN_BUILD_LIBRARY the build's quvin.so.
"""
import errno
import os
import pathlib
import pickle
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

    def test_a_quvin_library_that_does_not_load_is_an_error_naming_it(self):
        missing = os.path.join(tempfile.gettempdir(), "no-such-folder", "quvin.so")
        out = run_python("import quvin, os\n"
                         "try:\n    quvin.ean128(%r, os.devnull)\n"
                         "except OSError as e:\n    print(type(e).__name__, e)\n" % EXAMPLE,
                         QUVIN_LIBRARY=missing)
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertTrue(out.stdout.startswith("OSError the quvin library could not be loaded"),
                        out.stdout)
        self.assertIn(missing, out.stdout)
        self.assertNotIn("site-packages", out.stdout)  # the bundled copy was not tried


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
    # data, resolution, fine_mode, path's name: the code
    CASES = [
        ("too short", EXAMPLE[:40], 300, 0, "x.bmp", 102),
        ("too long", EXAMPLE + "0", 300, 0, "x.bmp", 102),
        ("resolution 500", EXAMPLE, 500, 0, "x.bmp", 102),
        ("resolution beyond 32 bits", EXAMPLE, 2**32 + 300, 0, "x.bmp", 102),
        ("fine mode beyond 32 bits", EXAMPLE, 600, 2**32, "x.bmp", 102),
        ("a pair not two digits", BAD_PAIR, 300, 0, "x.bmp", 110),
        ("bytes not two digits", BAD_PAIR.encode(), 300, 0, "x.bmp", 110),
        ("a character outside ASCII", "\u0661" + EXAMPLE[1:], 300, 0, "x.bmp", 110),
        ("resolution before data", BAD_PAIR, 500, 0, "x.bmp", 102),
        ("a NUL in the data", EXAMPLE[:40] + "\0", 300, 0, "x.bmp", 102),
        ("a NUL in the path", EXAMPLE, 300, 0, "x.bmp\0.bmp", 102),
    ]

    def test_each_is_an_argument_error_with_its_code_and_meaning(self):
        for label, data, resolution, fine_mode, name, code in self.CASES:
            with self.subTest(label):
                with self.assertRaises(quvin.ArgumentError) as caught:
                    quvin.ean128(data, self.at(name), resolution, fine_mode)
                error = caught.exception
                self.assertIsInstance(error, ValueError)
                self.assertIsInstance(error, quvin.QuvinError)
                self.assertNotIsInstance(error, OSError)
                self.assertEqual(error.code, code)
                self.assertEqual(str(error), "EAN128 returned %d (%s)" % (code, quvin.MEANINGS[code]))
                self.assertEqual(os.listdir(self.folder), [])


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


class Threads(Temporary):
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
