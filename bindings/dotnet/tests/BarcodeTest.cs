// SPDX-License-Identifier: MIT
// Checks Quvin.Barcode against the library it finds.
//
//   BarcodeTest.exe calls OUTDIR
//       writes OUTDIR/standard.bmp, fine-reduced.bmp and fine.bmp (the three
//       layouts) and checks each kind of error
//   BarcodeTest.exe threads OUTDIR
//       writes OUTDIR/thread-0.bmp ... thread-7.bmp from 8 threads at once
//       (thread i in layout i % 3), each also checking its own error number
// binding_check.cmake compares the files with the quvin command's.
// In both, Render's bytes must equal the files Ean128 wrote.
//   BarcodeTest.exe refusals TSV OUTDIR
//       every row of the refusals table (tests/support/refusals.tsv) refused
//       by Ean128 and Render with its code and message, and no file left in
//       OUTDIR, the current folder
//   BarcodeTest.exe load OUTDIR ok [LIBRARY]
//   BarcodeTest.exe load OUTDIR TEXT...
//       one call to OUTDIR/load.bmp: "ok" expects it to succeed, with
//       LIBRARY (a full path) the one quvin library mapped into the process;
//       otherwise it must throw QuvinLoadException with every TEXT in its
//       message.
//
// Prints each failed check and exits 1 if any failed.
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Runtime.InteropServices;
using System.Runtime.Serialization.Formatters.Binary;
using System.Threading;
using Quvin;

static class BarcodeTest
{
    const string Example = "95990913234012345678901234560112310012500";
    const int ENOENT = 2, EISDIR = 21, ENOSPC = 28;
    static readonly string[] Layouts = { "standard", "fine-reduced", "fine" };
    static readonly int[][] LayoutArguments = { new[] { 300, 0 }, new[] { 600, 1 }, new[] { 600, 2 } };
    static int failures;

    static void Check(bool ok, string what)
    {
        if (ok) return;
        Interlocked.Increment(ref failures);
        Console.Error.WriteLine("FAILED: " + what);
    }

    static void Write(string outdir, string name, int layout)
    {
        string file = Path.Combine(outdir, name + ".bmp");
        if (layout == 0)
            Barcode.Ean128(Example, file);   // the defaults are the standard layout
        else
            Barcode.Ean128(Example, file, LayoutArguments[layout][0], LayoutArguments[layout][1]);
    }

    // Render's bytes for the layout equal the file Ean128 wrote for it.
    static void Render(string outdir, string name, int layout)
    {
        byte[] image = layout == 0 ? Barcode.Render(Example)
            : Barcode.Render(Example, LayoutArguments[layout][0], LayoutArguments[layout][1]);
        byte[] file = File.ReadAllBytes(Path.Combine(outdir, name + ".bmp"));
        Check(image.SequenceEqual(file), "Render gave " + image.Length + " bytes unlike " + name + ".bmp ("
              + file.Length + " bytes)");
    }

    // Runs call and returns what it threw (null if nothing).
    static Exception Thrown(Action call)
    {
        try { call(); } catch (Exception e) { return e; }
        return null;
    }

    static void ExpectArgumentError(string name, int code, string message, Action call)
    {
        Exception e = Thrown(call);
        var error = e as QuvinArgumentException;
        Check(error != null, name + ": QuvinArgumentException expected, got " + e);
        if (error == null) return;
        Check(error.Code == code, name + ": Code " + error.Code + ", expected " + code);
        Check(error.Message == message, name + ": message \"" + error.Message + "\", expected \"" + message + "\"");
    }

    // Each row: code, data, path, resolution, message; \0 in data and path a NUL. The paths
    // are the table's own, in OUTDIR as the current folder, so that a position is the table's.
    static void Refusals(string table, string outdir)
    {
        var before = new SortedSet<string>(Directory.GetFileSystemEntries(outdir));
        int rows = 0;
        foreach (string line in File.ReadAllLines(table)) {
            if (line.Length == 0 || line.StartsWith("#", StringComparison.Ordinal)) continue;
            string[] row = line.Split('\t');
            int code = int.Parse(row[0]);
            string data = row[1].Replace("\\0", "\0");
            string path = row[2].Replace("\\0", "\0");
            int resolution = int.Parse(row[3]);
            string shown = row[1] + " " + row[2] + " " + resolution;
            ExpectArgumentError("Ean128 " + shown, code, row[4], () => Barcode.Ean128(data, path, resolution));
            if (!row[2].Contains("\\0"))
                ExpectArgumentError("Render " + shown, code, row[4], () => Barcode.Render(data, resolution));
            rows++;
        }
        Check(rows >= 10, "the table " + table + " holds " + rows + " rows");
        var after = new SortedSet<string>(Directory.GetFileSystemEntries(outdir));
        Check(before.SetEquals(after), "refused calls left files: " + string.Join(", ", after));
    }

    static T Copied<T>(T error)
    {
        var formatter = new BinaryFormatter();
        using (var bytes = new MemoryStream()) {
            formatter.Serialize(bytes, error);
            bytes.Position = 0;
            return (T)formatter.Deserialize(bytes);
        }
    }

    // Each error crosses serialisation with its type, message and properties.
    static void Serialised(string outdir, string missing)
    {
        var argument = (QuvinArgumentException)Thrown(() => Barcode.Ean128(Example.Substring(1), Path.Combine(outdir, "x.bmp")));
        var argumentCopy = Copied(argument);
        Check(argumentCopy.GetType() == typeof(QuvinArgumentException) && argumentCopy.Code == 102
              && argumentCopy.Message == argument.Message,
              "a serialised QuvinArgumentException came back as " + argumentCopy);
        var write = (QuvinIOException)Thrown(() => Barcode.Ean128(Example, missing));
        var writeCopy = Copied(write);
        Check(writeCopy.GetType() == typeof(QuvinIOException) && writeCopy.Code == 201
              && writeCopy.SystemError == ENOENT && writeCopy.Path == missing && writeCopy.Message == write.Message,
              "a serialised QuvinIOException came back as " + writeCopy);
        var load = new QuvinLoadException(new[] { "a is missing", "b has no EAN128" });
        var loadCopy = Copied(load);
        Check(loadCopy.GetType() == typeof(QuvinLoadException) && loadCopy.Tried.SequenceEqual(load.Tried)
              && loadCopy.Message == load.Message,
              "a serialised QuvinLoadException came back as " + loadCopy);
    }

    [DllImport("libc.so.6")]
    static extern int getrlimit(int resource, long[] limit);

    [DllImport("libc.so.6")]
    static extern int setrlimit(int resource, long[] limit);

    static int OpenDescriptors()
    {
        return Directory.GetFileSystemEntries("/proc/self/fd").Length;
    }

    // Render leaves no descriptor open, and refuses arguments before it makes its temporary:
    // with every descriptor taken, a refusal is still the argument error, and only a call the
    // library accepts fails, for want of a descriptor.
    static void RenderFailures()
    {
        int before = OpenDescriptors();
        for (int i = 0; i < 50; i++) {
            Thrown(() => Barcode.Render(Example));
            Thrown(() => Barcode.Render(Example.Substring(1)));
            Thrown(() => Barcode.Render("1A" + Example.Substring(2)));
            Thrown(() => Barcode.Render(Example, 500));
        }
        int after = OpenDescriptors();
        Check(after == before, "Render left descriptors open: " + before + " before, " + after + " after");

        const int RLIMIT_NOFILE = 7;
        var limit = new long[2];
        Check(getrlimit(RLIMIT_NOFILE, limit) == 0, "getrlimit");
        var taken = new List<int>();
        Exception refused, accepted;
        Check(setrlimit(RLIMIT_NOFILE, new[] { before + 16L, limit[1] }) == 0, "setrlimit");
        try {
            int descriptor;
            while ((descriptor = open("/dev/null", 0)) >= 0) taken.Add(descriptor);
            refused = Thrown(() => Barcode.Render(Example.Substring(1)));
            accepted = Thrown(() => Barcode.Render(Example));
        } finally {
            foreach (int descriptor in taken) close(descriptor);
            setrlimit(RLIMIT_NOFILE, limit);
        }
        Check(refused is QuvinArgumentException, "without a free descriptor, refused data gave " + refused);
        Check(accepted is IOException && accepted.Message.Contains("memfd_create"),
              "without a free descriptor, Render gave " + accepted);
    }

    [DllImport("libc.so.6")]
    static extern int open(string path, int flags);

    [DllImport("libc.so.6")]
    static extern int close(int descriptor);

    static void ExpectWriteError(string name, int code, int systemError, string reason, string path,
                                 Action call)
    {
        Exception e = Thrown(call);
        var error = e as QuvinIOException;
        Check(error != null, name + ": QuvinIOException expected, got " + e);
        if (error == null) return;
        Check(error.Code == code, name + ": Code " + error.Code + ", expected " + code);
        Check(error.SystemError == systemError,
              name + ": SystemError " + error.SystemError + ", expected " + systemError);
        Check(error.Path == path, name + ": Path " + error.Path + ", expected " + path);
        string message = "EAN128 returned " + code + " (" + Barcode.Meaning(code) + "): " + path + ": " + reason;
        Check(error.Message == message, name + ": message \"" + error.Message + "\", expected \"" + message + "\"");
    }

    static void ExpectNull(string name, string parameter, Action call)
    {
        Exception e = Thrown(call);
        Check(e is ArgumentNullException && !(e is QuvinArgumentException)
              && ((ArgumentNullException)e).ParamName == parameter,
              name + ": ArgumentNullException for " + parameter + " expected, got " + e);
    }

    static void Errors(string outdir)
    {
        string file = Path.Combine(outdir, "refused.bmp");
        ExpectNull("null data", "data", () => Barcode.Ean128(null, file));
        ExpectNull("null path", "path", () => Barcode.Ean128(Example, null));
        ExpectNull("null data to Render", "data", () => Barcode.Render(null));

        string missing = Path.Combine(outdir, "no-such-folder", "x.bmp");
        ExpectWriteError("missing folder", 201, ENOENT, "No such file or directory", missing,
                         () => Barcode.Ean128(Example, missing));
        ExpectWriteError("a folder as the path", 201, EISDIR, "Is a directory", outdir,
                         () => Barcode.Ean128(Example, outdir));
        ExpectWriteError("a full disk", 202, ENOSPC, "No space left on device", "/dev/full",
                         () => Barcode.Ean128(Example, "/dev/full"));
        Check(Barcode.Meaning(7) == "an unknown result code", "the meaning of 7");
        Serialised(outdir, missing);
        RenderFailures();
    }

    // 8 threads at once, each writing its file several times and each seeing its own
    // system error after a failed call.
    static void Threads(string outdir)
    {
        var threads = new List<Thread>();
        using (var start = new ManualResetEvent(false)) {
            for (int i = 0; i < 8; i++) {
                int index = i;
                var thread = new Thread(() => {
                    start.WaitOne();
                    string missing = Path.Combine(outdir, "missing-" + index, "x.bmp");
                    for (int round = 0; round < 20; round++) {
                        try {
                            Write(outdir, "thread-" + index, index % 3);
                            Render(outdir, "thread-" + index, index % 3);
                        } catch (Exception e) {
                            Check(false, "thread " + index + ": " + e);
                        }
                        var error = Thrown(() => Barcode.Ean128(Example, missing)) as QuvinIOException;
                        Check(error != null && error.Code == 201 && error.SystemError == ENOENT
                              && error.Path == missing,
                              "thread " + index + ": a missing folder gave " + error);
                    }
                });
                threads.Add(thread);
                thread.Start();
            }
            start.Set();
            foreach (Thread thread in threads) thread.Join();
        }
    }

    static int Main(string[] args)
    {
        if (args.Length == 2 && args[0] == "calls") {
            for (int layout = 0; layout < Layouts.Length; layout++) {
                Write(args[1], Layouts[layout], layout);
                Render(args[1], Layouts[layout], layout);
            }
            Errors(args[1]);
        } else if (args.Length == 3 && args[0] == "refusals") {
            Refusals(args[1], args[2]);
        } else if (args.Length == 2 && args[0] == "threads") {
            Threads(args[1]);
        } else if (args.Length >= 3 && args[0] == "load") {
            Exception e = Thrown(() => Write(args[1], "load", 0));
            if (args[2] == "ok") {
                Check(e == null, "the call failed: " + e);
                if (args.Length == 4) {
                    var mapped = new SortedSet<string>();
                    foreach (string line in File.ReadAllLines("/proc/self/maps")) {
                        int slash = line.IndexOf('/');
                        if (slash >= 0 && Path.GetFileName(line.Substring(slash)).Contains("quvin"))
                            mapped.Add(line.Substring(slash));
                    }
                    Check(mapped.Count == 1 && mapped.Contains(args[3]),
                          "mapped: [" + string.Join(", ", mapped) + "], expected " + args[3]);
                }
            } else {
                Check(e is QuvinLoadException, "QuvinLoadException expected, got " + e);
                // %3B stands for a semicolon, which CMake would take for a list's separator.
                for (int i = 2; e != null && i < args.Length; i++) {
                    string text = args[i].Replace("%3B", ";");
                    Check(e.Message.Contains(text), "the message does not say \"" + text + "\": " + e.Message);
                }
            }
        } else {
            Console.Error.WriteLine("usage: BarcodeTest.exe calls|threads OUTDIR | refusals TSV OUTDIR | load OUTDIR ok|TEXT...");
            return 2;
        }
        return failures == 0 ? 0 : 1;
    }
}
