// SPDX-License-Identifier: MIT
// CallSeries: quvin from C# through P/Invoke (Mono, or .NET on Windows).
//
//   mcs -out:CallSeries.exe CallSeries.cs && mono CallSeries.exe OUTDIR
//
// Makes the fixed series of calls of tests/hosts/dll_host.c, every file in OUTDIR,
// and prints "name: result" for each call.
//
// DllImport("quvin") finds quvin.dll on the DLL search path on Windows
// (beside the .exe first); on Linux, Mono looks for libquvin.so (never
// quvin.so) beside the .exe, on LD_LIBRARY_PATH and in ldconfig's cache, so
// it needs the libquvin.so link that the build and the install make.
using System;
using System.Runtime.InteropServices;

static class Quvin
{
    // Ansi: each string goes as a NUL-terminated single-byte copy. Winapi:
    // __stdcall on 32-bit Windows, the one C convention everywhere else.
    // int is 32 bits on every platform, as EAN128's arguments are.
    [DllImport("quvin", CharSet = CharSet.Ansi, CallingConvention = CallingConvention.Winapi)]
    public static extern int EAN128(int layoutCode, string data, string path, int resolution, int fineMode);
}

static class CallSeries
{
    const string Example = "95990913234012345678901234560112310012500";
    const string Byte0A = "56508899579032892184011070434192541224824";
    const string BadPair = "9A990913234012345678901234560112310012500";
    // Every letter token: Start C, FNC1, the check values 100 and 101, stop.
    const string Letters = "STFCH0H1PSS9F7P0959132340123456789012345H";

    // Where a call writes: OUTDIR/<name>.bmp, a null path, a file in a
    // folder that does not exist, or OUTDIR itself.
    enum Target { Own, None, MissingDirectory, Directory }

    struct Call
    {
        public string Name; public int LayoutCode; public string Data; public Target Target;
        public int Resolution, FineMode;

        public Call(string name, int layoutCode, string data, Target target, int resolution, int fineMode)
        {
            Name = name; LayoutCode = layoutCode; Data = data; Target = target;
            Resolution = resolution; FineMode = fineMode;
        }
    }

    static readonly Call[] Calls = {
        new Call("standard",            10, Example,        Target.Own,              300, 0),
        new Call("fine-reduced",        10, Example,        Target.Own,              600, 1),
        new Call("fine",                10, Example,        Target.Own,              600, 2),
        new Call("byte-0a",             10, Byte0A,         Target.Own,              300, 0),
        new Call("letter-pairs",        10, Letters,        Target.Own,              300, 0),
        new Call("letter-pairs-fine",   10, Letters,        Target.Own,              600, 2),
        new Call("bad-layout",          9,  "0123",         Target.Own,              500, 0),
        new Call("data-40",             10, Example.Substring(1), Target.Own,        300, 0),
        new Call("data-42",             10, Example + "0",  Target.Own,              300, 0),
        new Call("data-empty",          10, "",             Target.Own,              300, 0),
        new Call("data-null",           10, null,           Target.Own,              300, 0),
        new Call("path-null",           10, Example,        Target.None,             300, 0),
        new Call("resolution-500",      10, Example,        Target.Own,              500, 0),
        new Call("resolution-and-data", 10, BadPair,        Target.Own,              500, 0),
        new Call("bad-data",            10, BadPair,        Target.Own,              300, 0),
        new Call("missing-directory",   10, Example,        Target.MissingDirectory, 300, 0),
        new Call("path-is-directory",   10, Example,        Target.Directory,        300, 0),
    };

    static string PathOf(Call call, string outdir)
    {
        switch (call.Target) {
        case Target.Own: return outdir + "/" + call.Name + ".bmp";
        case Target.MissingDirectory: return outdir + "/no-such-directory/" + call.Name + ".bmp";
        case Target.Directory: return outdir;
        default: return null;
        }
    }

    static int Main(string[] args)
    {
        if (args.Length != 1) {
            Console.Error.WriteLine("usage: CallSeries.exe OUTDIR");
            return 2;
        }
        foreach (Call call in Calls) {
            int result = Quvin.EAN128(call.LayoutCode, call.Data, PathOf(call, args[0]),
                                      call.Resolution, call.FineMode);
            Console.Out.Write(call.Name + ": " + result + "\n");
        }
        return 0;
    }
}
