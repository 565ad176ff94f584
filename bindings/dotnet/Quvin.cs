// SPDX-License-Identifier: MIT
// quvin for C#: GS1-128 bar codes as 1-bit BMP files, in one call.
//
// Add this file to a project (any C# 4 compiler: Mono's mcs, .NET Framework,
// .NET 5 and later), or reference Quvin.Net.dll built from it. It needs the
// native library, quvin.so (Linux) or quvin.dll (Windows) of the process's
// own bitness.
//
//     Quvin.Barcode.Ean128("95990913234012345678901234560112310012500", "label.bmp");
//
// The library is found, once per process, in this order:
//  1. the file that the environment variable QUVIN_LIBRARY names, when it is
//     set and not empty, and only that file: an error if it does not load;
//  2. quvin.so or quvin.dll in the folder of the assembly that holds this
//     code, when such a file is there;
//  3. the runtime's own search for the name "quvin": libquvin.so (Mono and
//     .NET on Linux; beside the program, LD_LIBRARY_PATH, ldconfig's cache)
//     or quvin.dll (the DLL search path on Windows).
// The first two load the file with dlopen or LoadLibrary and call EAN128
// through a delegate; the third is a plain DllImport. Both keep the error
// the system reported (SetLastError = true) for the exception.
using System;
using System.ComponentModel;
using System.IO;
using System.Reflection;
using System.Reflection.Emit;
using System.Runtime.InteropServices;

namespace Quvin
{
    /// <summary>Writes GS1-128 bar code images with the quvin library.</summary>
    public static class Barcode
    {
        /// <summary>The layout code EAN128 accepts, the only one there is.</summary>
        public const int LayoutCode = 10;

        /// <summary>
        /// Writes the bar code for the element string (91) + <paramref name="data"/> + its
        /// check digit to <paramref name="path"/>, creating or truncating the file.
        /// Safe to call from several threads at once.
        /// </summary>
        /// <param name="data">41 digits.</param>
        /// <param name="path">The file to write (on Windows, read in the ANSI code page).</param>
        /// <param name="resolution">300, 400, 600 or 1200.</param>
        /// <param name="fineMode">At 600: 0 the standard image, 1 the fine image with bar
        /// reduction, any other value the fine image without it. Ignored otherwise.</param>
        /// <exception cref="ArgumentNullException"><paramref name="data"/> or
        /// <paramref name="path"/> is null.</exception>
        /// <exception cref="QuvinArgumentException">The library refused the data or the
        /// resolution (102, 110); nothing was written.</exception>
        /// <exception cref="QuvinIOException">The file could not be created or written in
        /// full (201 to 204).</exception>
        /// <exception cref="DllNotFoundException">No library could be loaded; the message
        /// says what was tried.</exception>
        public static void Ean128(string data, string path, int resolution = 300, int fineMode = 0)
        {
            if (data == null) throw new ArgumentNullException("data");
            if (path == null) throw new ArgumentNullException("path");
            int code;
            int systemError;
            Native.Call(data, path, resolution, fineMode, out code, out systemError);
            if (code == 0) return;
            if (code >= 200 && code < 300) throw new QuvinIOException(code, systemError, path);
            throw new QuvinArgumentException(code);
        }

        /// <summary>The meaning of one of EAN128's result codes, in the library's words.</summary>
        public static string Meaning(int code)
        {
            switch (code) {
            case 0: return "the file was written completely and closed";
            case 101: return "the layout code is not 10";
            case 102: return "an argument is not accepted";
            case 110: return "a data pair is not two digits";
            case 201: return "the file could not be created";
            case 202: return "the header did not reach the file";
            case 203: return "a legend row did not reach the file";
            case 204: return "a bar row did not reach the file, or closing it failed";
            default: return "an unknown result code";
            }
        }

        internal static string Describe(int code)
        {
            return "EAN128 returned " + code + " (" + Meaning(code) + ")";
        }
    }

    /// <summary>
    /// The library refused an argument or the data (result 101, 102 or 110); no file was
    /// touched. A null argument throws <see cref="ArgumentNullException"/> instead, before
    /// the library is called.
    /// </summary>
    [Serializable]
    public class QuvinArgumentException : ArgumentException
    {
        /// <summary>The result code of EAN128.</summary>
        public int Code { get; private set; }

        /// <summary>The error for a result code of 101, 102 or 110.</summary>
        public QuvinArgumentException(int code) : base(Barcode.Describe(code))
        {
            Code = code;
        }
    }

    /// <summary>
    /// The file could not be created or written in full (result 201 to 204). After 202 to
    /// 204 the file holds what was written.
    /// </summary>
    [Serializable]
    public class QuvinIOException : IOException
    {
        /// <summary>The result code of EAN128.</summary>
        public int Code { get; private set; }

        /// <summary>The system's error: errno on Linux (2 is ENOENT), GetLastError() on
        /// Windows (3 is ERROR_PATH_NOT_FOUND).</summary>
        public int SystemError { get; private set; }

        /// <summary>The path the call was given.</summary>
        public string Path { get; private set; }

        /// <summary>The error for a result code of 201 to 204, the system's error number
        /// after it and the path of the call.</summary>
        public QuvinIOException(int code, int systemError, string path)
            : base(Barcode.Describe(code) + ": " + path + ": " + Native.Reason(systemError))
        {
            Code = code;
            SystemError = systemError;
            Path = path;
        }
    }

    static class Native
    {
        // Ansi: each string goes as a NUL-terminated single-byte copy. Winapi: __stdcall on
        // 32-bit Windows, the one C convention elsewhere.
        [DllImport("quvin", EntryPoint = "EAN128", CharSet = CharSet.Ansi,
                   CallingConvention = CallingConvention.Winapi, SetLastError = true)]
        static extern int Ean128ByName(int layoutCode, string data, string path, int resolution, int fineMode);

        static readonly object Lock = new object();
        static Func<int, string, string, int, int, int> function;   // once found
        static string tried;   // what was tried before the name "quvin"

        static bool IsWindows
        {
            get { return Environment.OSVersion.Platform == PlatformID.Win32NT; }
        }

        internal static void Call(string data, string path, int resolution, int fineMode,
                                  out int code, out int systemError)
        {
            Func<int, string, string, int, int, int> ean128 = Resolve();
            try {
                code = ean128(Barcode.LayoutCode, data, path, resolution, fineMode);
                systemError = Marshal.GetLastWin32Error();
            } catch (DllNotFoundException e) {
                if (tried == null) throw;
                throw new DllNotFoundException(tried + "; the name \"quvin\" ("
                    + (IsWindows ? "quvin.dll" : "libquvin.so") + ") did not load: " + e.Message, e);
            } catch (EntryPointNotFoundException e) {
                throw new DllNotFoundException((tried ?? "the library") + ": no EAN128 in the library found: "
                    + e.Message, e);
            }
        }

        static Func<int, string, string, int, int, int> Resolve()
        {
            lock (Lock) {
                if (function != null) return function;
                string named = Environment.GetEnvironmentVariable("QUVIN_LIBRARY");
                string why;
                if (!string.IsNullOrEmpty(named)) {
                    named = System.IO.Path.GetFullPath(named);
                    if (!Loads(named, out why))
                        throw new DllNotFoundException("QUVIN_LIBRARY=" + named + " did not load: " + why);
                    return function = Bind(named);
                }
                string bundled = BundledPath();
                if (bundled != null && File.Exists(bundled)) {
                    if (Loads(bundled, out why)) return function = Bind(bundled);
                    tried = "QUVIN_LIBRARY is not set; " + bundled + " did not load: " + why;
                } else {
                    tried = "QUVIN_LIBRARY is not set; there is no "
                        + (bundled ?? (IsWindows ? "quvin.dll" : "quvin.so")) + " beside the assembly";
                }
                return function = Ean128ByName;
            }
        }

        static string BundledPath()
        {
            string location = typeof(Native).Assembly.Location;
            if (string.IsNullOrEmpty(location)) return null;   // loaded from bytes
            string folder = System.IO.Path.GetDirectoryName(location);
            return System.IO.Path.Combine(folder, IsWindows ? "quvin.dll" : "quvin.so");
        }

        // Whether the file loads and has EAN128, and the system's reason when not; the
        // file stays loaded.
        static bool Loads(string file, out string why)
        {
            IntPtr symbol;
            if (IsWindows) {
                IntPtr module = LoadLibraryW(file);
                if (module == IntPtr.Zero) {
                    why = new Win32Exception(Marshal.GetLastWin32Error()).Message;
                    return false;
                }
                symbol = GetProcAddress(module, "EAN128");
            } else {
                const int RTLD_NOW = 2;
                IntPtr handle = dlopen(file, RTLD_NOW);
                if (handle == IntPtr.Zero) {
                    why = Marshal.PtrToStringAnsi(dlerror());
                    return false;
                }
                symbol = dlsym(handle, "EAN128");
            }
            why = symbol == IntPtr.Zero ? "it has no function EAN128" : null;
            return symbol != IntPtr.Zero;
        }

        // The same declaration as Ean128ByName, made at run time for one file by its full
        // path, so that the runtime keeps the system's error for it as for any DllImport
        // with SetLastError (a delegate over a function pointer does not on Mono).
        static Func<int, string, string, int, int, int> Bind(string file)
        {
            AssemblyBuilder assembly = AssemblyBuilder.DefineDynamicAssembly(
                new AssemblyName("Quvin.Native"), AssemblyBuilderAccess.Run);
            TypeBuilder type = assembly.DefineDynamicModule("Quvin.Native").DefineType(
                "Quvin.Native.Library", TypeAttributes.Public | TypeAttributes.Abstract | TypeAttributes.Sealed);
            MethodBuilder method = type.DefineMethod(
                "EAN128", MethodAttributes.Public | MethodAttributes.Static | MethodAttributes.PinvokeImpl,
                typeof(int), new[] { typeof(int), typeof(string), typeof(string), typeof(int), typeof(int) });
            Type import = typeof(DllImportAttribute);
            method.SetCustomAttribute(new CustomAttributeBuilder(
                import.GetConstructor(new[] { typeof(string) }), new object[] { file },
                new[] { import.GetField("EntryPoint"), import.GetField("CharSet"),
                        import.GetField("CallingConvention"), import.GetField("SetLastError") },
                new object[] { "EAN128", CharSet.Ansi, CallingConvention.Winapi, true }));
            MethodInfo ean128 = type.CreateType().GetMethod("EAN128");
            return (Func<int, string, string, int, int, int>)Delegate.CreateDelegate(
                typeof(Func<int, string, string, int, int, int>), ean128);
        }

        internal static string Reason(int systemError)
        {
            if (IsWindows) return new Win32Exception(systemError).Message;
            IntPtr text = strerror(systemError);
            return text == IntPtr.Zero ? "error " + systemError : Marshal.PtrToStringAnsi(text);
        }

        [DllImport("kernel32", CharSet = CharSet.Unicode, SetLastError = true)]
        static extern IntPtr LoadLibraryW(string file);

        [DllImport("kernel32", CharSet = CharSet.Ansi, ExactSpelling = true)]
        static extern IntPtr GetProcAddress(IntPtr module, string name);

        // libdl.so.2 holds the dl functions on every glibc system (since glibc 2.34 they
        // are in libc.so.6 as well, and libdl.so.2 still exports them).
        [DllImport("libdl.so.2", CharSet = CharSet.Ansi)]
        static extern IntPtr dlopen(string file, int flags);

        [DllImport("libdl.so.2", CharSet = CharSet.Ansi)]
        static extern IntPtr dlsym(IntPtr handle, string name);

        [DllImport("libdl.so.2")]
        static extern IntPtr dlerror();

        [DllImport("libc.so.6")]
        static extern IntPtr strerror(int error);
    }
}
