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
//   BarcodeTest.exe load OUTDIR ok [LIBRARY]
//   BarcodeTest.exe load OUTDIR TEXT...
//       one call to OUTDIR/load.bmp: "ok" expects it to succeed, with
//       LIBRARY (a full path) the one quvin library mapped into the process;
//       otherwise it must throw DllNotFoundException with every TEXT in its
//       message.
//
// Prints each failed check and exits 1 if any failed.
using System;
using System.Collections.Generic;
using System.IO;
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

    // Runs call and returns what it threw (null if nothing).
    static Exception Thrown(Action call)
    {
        try { call(); } catch (Exception e) { return e; }
        return null;
    }

    static void ExpectArgumentError(string name, int code, Action call)
    {
        Exception e = Thrown(call);
        var error = e as QuvinArgumentException;
        Check(error != null, name + ": QuvinArgumentException expected, got " + e);
        if (error == null) return;
        Check(error.Code == code, name + ": Code " + error.Code + ", expected " + code);
        Check(error.Message == "EAN128 returned " + code + " (" + Barcode.Meaning(code) + ")",
              name + ": message \"" + error.Message + "\"");
    }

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
        ExpectArgumentError("data of 40 digits", 102, () => Barcode.Ean128(Example.Substring(1), file));
        ExpectArgumentError("resolution 500", 102, () => Barcode.Ean128(Example, file, 500));
        ExpectArgumentError("pair 1A", 110, () => Barcode.Ean128("1A" + Example.Substring(2), file));
        Check(!File.Exists(file), "a refused call wrote " + file);
        ExpectNull("null data", "data", () => Barcode.Ean128(null, file));
        ExpectNull("null path", "path", () => Barcode.Ean128(Example, null));

        string missing = Path.Combine(outdir, "no-such-folder", "x.bmp");
        ExpectWriteError("missing folder", 201, ENOENT, "No such file or directory", missing,
                         () => Barcode.Ean128(Example, missing));
        ExpectWriteError("a folder as the path", 201, EISDIR, "Is a directory", outdir,
                         () => Barcode.Ean128(Example, outdir));
        ExpectWriteError("a full disk", 202, ENOSPC, "No space left on device", "/dev/full",
                         () => Barcode.Ean128(Example, "/dev/full"));
        Check(Barcode.Meaning(7) == "an unknown result code", "the meaning of 7");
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
            for (int layout = 0; layout < Layouts.Length; layout++)
                Write(args[1], Layouts[layout], layout);
            Errors(args[1]);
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
                Check(e is DllNotFoundException, "DllNotFoundException expected, got " + e);
                for (int i = 2; e != null && i < args.Length; i++)
                    Check(e.Message.Contains(args[i]), "the message does not say \"" + args[i] + "\": " + e.Message);
            }
        } else {
            Console.Error.WriteLine("usage: BarcodeTest.exe calls|threads OUTDIR | load OUTDIR ok|TEXT...");
            return 2;
        }
        return failures == 0 ? 0 : 1;
    }
}
