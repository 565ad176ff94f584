// SPDX-License-Identifier: MIT
// PrintLabel: one bar code file from C#, through the quvin binding.
//
//   mcs -r:build/dotnet/Quvin.Net.dll -out:PrintLabel.exe examples/csharp/PrintLabel.cs
//   MONO_PATH=build/dotnet mono PrintLabel.exe DATA FILE.bmp [RESOLUTION [FINE_MODE]]
//
// (or add bindings/dotnet/Quvin.cs to the project instead of the assembly).
// Exit status 0 when the file was written, 1 when the library refused the
// data or the file could not be written, 2 for a wrong command line.
using System;
using Quvin;

static class PrintLabel
{
    static int Main(string[] args)
    {
        int resolution = 300, fineMode = 0;
        if (args.Length < 2 || args.Length > 4
            || (args.Length > 2 && !int.TryParse(args[2], out resolution))
            || (args.Length > 3 && !int.TryParse(args[3], out fineMode))) {
            Console.Error.WriteLine("usage: PrintLabel.exe DATA FILE.bmp [RESOLUTION [FINE_MODE]]");
            return 2;
        }
        try {
            Barcode.Ean128(args[0], args[1], resolution, fineMode);
        } catch (QuvinArgumentException e) {
            Console.Error.WriteLine("refused: " + e.Message);   // e.Code: 101, 102 or 110
            return 1;
        } catch (QuvinIOException e) {
            // e.Code: 201 to 204; e.SystemError: errno (GetLastError() on Windows); e.Path
            Console.Error.WriteLine("not written: " + e.Message);
            return 1;
        }
        Console.WriteLine(args[1] + " written");
        return 0;
    }
}
