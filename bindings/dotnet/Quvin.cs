// SPDX-License-Identifier: MIT
// quvin for C#: GS1-128 bar codes as 1-bit BMP files, in one call.
//
// Add this file to a project (any C# 4 compiler: Mono's mcs, .NET Framework,
// .NET 5 and later), or reference Quvin.Net.dll built from it. It needs the
// native library, quvin.so (Linux) or quvin.dll (Windows) of the process's
// own bitness.
//
//     Quvin.Barcode.Ean128("95990913234012345678901234560112310012500", "label.bmp");
//     byte[] bmp = Quvin.Barcode.Render("95990913234012345678901234560112310012500");
//
// The library is found, once per process, in this order:
//  1. the file that the environment variable QUVIN_LIBRARY names, when it is
//     set and not empty, and only that file: an error if it does not load;
//  2. quvin.so or quvin.dll in the folder of the assembly that holds this
//     code, when such a file is there;
//  3. the NuGet package's runtimes/<rid>/native/quvin.so or quvin.dll, when
//     the assembly is the package's lib/<tfm>/Quvin.Net.dll (as Mono uses a
//     package that nuget install unpacked, without placing its libraries);
//  4. the runtime's own search for the name "quvin": on .NET the package's
//     native library for the process's platform; libquvin.so (Mono and .NET
//     on Linux; beside the program, LD_LIBRARY_PATH, ldconfig's cache) or
//     quvin.dll (the DLL search path on Windows).
// When none serves, QuvinLoadException names each place tried and why.
// The first two load the file with dlopen or LoadLibrary and call EAN128
// through a delegate; the third is a plain DllImport. Both keep the error
// the system reported (SetLastError = true) for the exception.
using System;
using System.Collections.Generic;
using System.Collections.ObjectModel;
using System.ComponentModel;
using System.Globalization;
using System.IO;
using System.Reflection;
using System.Reflection.Emit;
using System.Runtime.InteropServices;
using System.Runtime.Serialization;
using System.Text;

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
        /// resolution (102, 110), or the data or the path holds a NUL (102); nothing was
        /// written.</exception>
        /// <exception cref="QuvinIOException">The file could not be created or written in
        /// full (201 to 204).</exception>
        /// <exception cref="QuvinLoadException">No library could be loaded; the message
        /// says what was tried.</exception>
        public static void Ean128(string data, string path, int resolution = 300, int fineMode = 0)
        {
            if (data == null) throw new ArgumentNullException("data");
            if (path == null) throw new ArgumentNullException("path");
            RefuseNul("DATA", data);
            RefuseNul("PATH", path);
            int code;
            int systemError;
            Native.Call(data, path, resolution, fineMode, out code, out systemError);
            if (code == 0) return;
            if (code >= 200 && code < 300) throw new QuvinIOException(code, systemError, path);
            throw new QuvinArgumentException(code, Refusals.Of(code, data, resolution));
        }

        /// <summary>
        /// The bar code for the element string (91) + <paramref name="data"/> + its check
        /// digit, as the bytes of the BMP file <see cref="Ean128"/> writes for the same
        /// arguments. The library writes it into a private temporary, read back and gone
        /// before this returns, error or not: on Linux a memory file (memfd_create) that no
        /// other process sees, on Windows a temporary file deleted on close. Arguments the
        /// library refuses are refused before any temporary is made. Safe to call from several
        /// threads at once.
        /// </summary>
        /// <param name="data">41 digits.</param>
        /// <param name="resolution">300, 400, 600 or 1200.</param>
        /// <param name="fineMode">At 600: 0 the standard image, 1 the fine image with bar
        /// reduction, any other value the fine image without it. Ignored otherwise.</param>
        /// <returns>The image file's bytes.</returns>
        /// <exception cref="ArgumentNullException"><paramref name="data"/> is null.</exception>
        /// <exception cref="QuvinArgumentException">The library refused the data or the
        /// resolution (102, 110), or the data holds a NUL (102).</exception>
        /// <exception cref="IOException">The temporary could not be made, written
        /// (<see cref="QuvinIOException"/>) or read.</exception>
        /// <exception cref="QuvinLoadException">No library could be loaded; the message
        /// says what was tried.</exception>
        public static byte[] Render(string data, int resolution = 300, int fineMode = 0)
        {
            if (data == null) throw new ArgumentNullException("data");
            RefuseNul("DATA", data);
            // The library checks every argument before it opens the file, and opening the
            // empty path fails without touching anything: a refusal comes back here before
            // any temporary exists.
            int code, systemError;
            Native.Call(data, "", resolution, fineMode, out code, out systemError);
            if (code != 0 && code < 200)
                throw new QuvinArgumentException(code, Refusals.Of(code, data, resolution));
            if (Native.IsLinux) return Native.RenderInMemory(data, resolution, fineMode);
            string file = System.IO.Path.GetTempFileName();
            try {
                Ean128(data, file, resolution, fineMode);
                using (var stream = new FileStream(file, FileMode.Open, FileAccess.Read, FileShare.None,
                                                   4096, FileOptions.DeleteOnClose)) {
                    var image = new MemoryStream();
                    stream.CopyTo(image);
                    return image.ToArray();
                }
            } finally {
                if (File.Exists(file)) File.Delete(file);
            }
        }

        static void RefuseNul(string argument, string text)
        {
            string nul = Refusals.Nul(argument, text);
            if (nul != null) throw new QuvinArgumentException(102, nul);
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
    /// What a caller is told when the library refuses its arguments, in the words of the
    /// quvin command: the one table of these texts in the binding. Where several things are
    /// wrong, the first of these is named: a NUL, the length of the data, the resolution, the
    /// first pair that is not two digits.
    /// </summary>
    static class Refusals
    {
        // An argument holds a NUL, which would end the text the library reads: argument, position.
        internal const string NulText = "{0} holds a NUL at character {1}";
        // The data's length: the length, the one accepted.
        internal const string Length = "DATA is {0} characters long, not {1}";
        // Added to Length when the whole element string was pasted.
        internal const string WholeElementString = "; DATA is the 41 digits after (91), without the check"
            + " digit: quvin adds the (91) and the check digit";
        // The resolution: the one given.
        internal const string Resolution = "resolution {0} is not 300, 400, 600 or 1200";
        // The first pair that is not two digits: its positions, the pair.
        internal const string Pair = "characters {0} and {1} of DATA ({2}) are not two digits";
        // The 41st character, which pairs with the check digit: its position, the character.
        internal const string Last = "character {0} of DATA ({1}) is not a digit";
        // After each of the above, and alone where none explains the code: the code, its meaning.
        internal const string CodeText = "(error {0}: {1})";

        const int DataLength = 41;
        static readonly int[] Resolutions = { 300, 400, 600, 1200 };

        static string Format(string format, params object[] arguments)
        {
            return string.Format(CultureInfo.InvariantCulture, format, arguments);
        }

        internal static string Code(int code)
        {
            return Format(CodeText, code, Barcode.Meaning(code));
        }

        // The message for a NUL in text, or null when it holds none.
        internal static string Nul(string argument, string text)
        {
            int at = text.IndexOf('\0');
            return at < 0 ? null : Format(NulText, argument, at + 1) + " " + Code(102);
        }

        // The message for result code 101, 102 or 110 of a call with these arguments.
        internal static string Of(int code, string data, int resolution)
        {
            string why = null;
            if (code == 102 && data.Length != DataLength) {
                why = Format(Length, data.Length, DataLength);
                if (WholeElement(data)) why += WholeElementString;
            } else if (code == 102 && Array.IndexOf(Resolutions, resolution) < 0) {
                why = Format(Resolution, resolution);
            } else if (code == 110 && data.Length == DataLength) {
                why = FirstPair(data);
            }
            return why == null ? Code(code) : why + " " + Code(code);
        }

        static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

        static bool AllDigits(string text)
        {
            foreach (char c in text)
                if (!IsDigit(c)) return false;
            return true;
        }

        // "(91)" or "91" before the 41 digits and the check digit, or the check digit after them.
        static bool WholeElement(string data)
        {
            return data.StartsWith("(91)", StringComparison.Ordinal)
                || (data.Length == DataLength + 3 && data.StartsWith("91", StringComparison.Ordinal) && AllDigits(data))
                || (data.Length == DataLength + 1 && AllDigits(data));
        }

        // The pairs 1-2 to 39-40, then the 41st character, which pairs with the check digit.
        static string FirstPair(string data)
        {
            for (int i = 0; i + 1 < DataLength; i += 2)
                if (!IsDigit(data[i]) || !IsDigit(data[i + 1]))
                    return Format(Pair, i + 1, i + 2, Shown(data.Substring(i, 2)));
            char last = data[DataLength - 1];
            return IsDigit(last) ? null : Format(Last, DataLength, Shown(last.ToString()));
        }

        // Control characters as the command shows them: \r, \n, \t, \xNN; the C1 controls as
        // the two bytes of their UTF-8 form.
        static string Shown(string text)
        {
            var shown = new StringBuilder();
            foreach (char c in text) {
                if (c == '\r') shown.Append("\\r");
                else if (c == '\n') shown.Append("\\n");
                else if (c == '\t') shown.Append("\\t");
                else if (c < 0x20 || c == 0x7F) shown.Append(Format("\\x{0:X2}", (int)c));
                else if (c >= 0x80 && c <= 0x9F) shown.Append(Format("\\xC2\\x{0:X2}", (int)c));
                else shown.Append(c);
            }
            return shown.ToString();
        }
    }

    /// <summary>
    /// The library refused an argument or the data (result 101, 102 or 110), or the data or
    /// the path holds a NUL (102, before the library is called); no file was touched. The
    /// message says what is wrong in the quvin command's words: "DATA is 40 characters long,
    /// not 41 (error 102: an argument is not accepted)". A null argument throws
    /// <see cref="ArgumentNullException"/> instead, before the library is called.
    /// </summary>
    [Serializable]
    public class QuvinArgumentException : ArgumentException
    {
        /// <summary>The result code of EAN128.</summary>
        public int Code { get; private set; }

        /// <summary>The error for a result code of 101, 102 or 110, its meaning as the
        /// message.</summary>
        public QuvinArgumentException(int code) : this(code, Refusals.Code(code)) { }

        /// <summary>The error for a result code of 101, 102 or 110 and what is wrong.</summary>
        public QuvinArgumentException(int code, string message) : base(message)
        {
            Code = code;
        }

#if !NET8_0_OR_GREATER
        /// <summary>The error as serialised.</summary>
        protected QuvinArgumentException(SerializationInfo info, StreamingContext context)
            : base(info, context)
        {
            Code = info.GetInt32("Code");
        }

        /// <summary>Serialises the error with its code.</summary>
        public override void GetObjectData(SerializationInfo info, StreamingContext context)
        {
            base.GetObjectData(info, context);
            info.AddValue("Code", Code);
        }
#endif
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

#if !NET8_0_OR_GREATER
        /// <summary>The error as serialised.</summary>
        protected QuvinIOException(SerializationInfo info, StreamingContext context)
            : base(info, context)
        {
            Code = info.GetInt32("Code");
            SystemError = info.GetInt32("SystemError");
            Path = info.GetString("Path");
        }

        /// <summary>Serialises the error with its code, system error and path.</summary>
        public override void GetObjectData(SerializationInfo info, StreamingContext context)
        {
            base.GetObjectData(info, context);
            info.AddValue("Code", Code);
            info.AddValue("SystemError", SystemError);
            info.AddValue("Path", Path);
        }
#endif
    }

    /// <summary>
    /// No quvin library could be loaded. The message names each place tried, in order, and
    /// why it did not serve: a file missing, not a shared library, built for another
    /// processor ("quvin.so is built for aarch64; this process is x86-64"), without EAN128,
    /// or what the system's loader said. A <see cref="DllNotFoundException"/>, as the
    /// runtime's own for a library it cannot load.
    /// </summary>
    [Serializable]
    public class QuvinLoadException : DllNotFoundException
    {
        readonly string[] tried;

        /// <summary>Each place tried and why it did not serve, in order.</summary>
        public ReadOnlyCollection<string> Tried
        {
            get { return Array.AsReadOnly((string[])tried.Clone()); }
        }

        /// <summary>The error for the places tried, each a sentence such as
        /// "QUVIN_LIBRARY=/opt/quvin.so is missing".</summary>
        public QuvinLoadException(IList<string> tried) : this(tried, null) { }

        /// <summary>The error for the places tried, and the runtime's error that ended the
        /// last.</summary>
        public QuvinLoadException(IList<string> tried, Exception inner)
            : base("the quvin library did not load: " + string.Join("; ", tried), inner)
        {
            this.tried = new string[tried.Count];
            tried.CopyTo(this.tried, 0);
        }

#if !NET8_0_OR_GREATER
        /// <summary>The error as serialised.</summary>
        protected QuvinLoadException(SerializationInfo info, StreamingContext context)
            : base(info, context)
        {
            tried = (string[])info.GetValue("Tried", typeof(string[]));
        }

        /// <summary>Serialises the error with the places tried.</summary>
        public override void GetObjectData(SerializationInfo info, StreamingContext context)
        {
            base.GetObjectData(info, context);
            info.AddValue("Tried", tried, typeof(string[]));
        }
#endif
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
        static List<string> tried;   // what was tried before the name "quvin"

        static bool IsWindows
        {
            get { return Environment.OSVersion.Platform == PlatformID.Win32NT; }
        }

        internal static bool IsLinux
        {
            get { return !IsWindows && Directory.Exists("/proc/self/fd") && File.Exists("/proc/self/exe"); }
        }

        static string FileName
        {
            get { return IsWindows ? "quvin.dll" : "quvin.so"; }
        }

        internal static void Call(string data, string path, int resolution, int fineMode,
                                  out int code, out int systemError)
        {
            Func<int, string, string, int, int, int> ean128 = Resolve();
            try {
                code = ean128(Barcode.LayoutCode, data, path, resolution, fineMode);
                systemError = Marshal.GetLastWin32Error();
            } catch (DllNotFoundException e) {
                if (e is QuvinLoadException) throw;
                throw ByNameFailed(e, null);
            } catch (EntryPointNotFoundException e) {
                throw ByNameFailed(e, "has no EAN128");
            }
        }

        // The error for the runtime's search for "quvin" failing, naming the file it would
        // have found where one is there; the next call tries again.
        static QuvinLoadException ByNameFailed(Exception e, string why)
        {
            string name = IsWindows ? "quvin.dll" : "libquvin.so";
            string found = null;
            var folders = new List<string> { AppDomain.CurrentDomain.BaseDirectory };
            string path = Environment.GetEnvironmentVariable(IsWindows ? "PATH" : "LD_LIBRARY_PATH");
            if (path != null) folders.AddRange(path.Split(System.IO.Path.PathSeparator));
            foreach (string folder in folders) {
                if (string.IsNullOrEmpty(folder)) continue;
                string file = System.IO.Path.Combine(folder, name);
                if (File.Exists(file)) { found = file; break; }
            }
            var all = new List<string>(tried ?? new List<string>());
            if (found != null)
                all.Add("the name \"quvin\": " + found + " " + (why ?? Why(found, e.Message)));
            else
                all.Add("the name \"quvin\": " + name + " is missing beside the program, on "
                        + (IsWindows ? "the DLL search path" : "LD_LIBRARY_PATH and in ldconfig's cache"));
            lock (Lock) function = null;
            return new QuvinLoadException(all, e);
        }

        static Func<int, string, string, int, int, int> Resolve()
        {
            lock (Lock) {
                if (function != null) return function;
                var attempts = new List<string>();
                string named = Environment.GetEnvironmentVariable("QUVIN_LIBRARY");
                string why;
                if (!string.IsNullOrEmpty(named)) {
                    named = System.IO.Path.GetFullPath(named);
                    if (!Loads(named, out why)) {
                        attempts.Add("QUVIN_LIBRARY=" + named + " " + why);
                        throw new QuvinLoadException(attempts);
                    }
                    return function = Bind(named);
                }
                attempts.Add("QUVIN_LIBRARY is not set");
                foreach (string candidate in Candidates()) {
                    if (!File.Exists(candidate)) {
                        attempts.Add("there is no " + candidate);
                        continue;
                    }
                    if (Loads(candidate, out why)) return function = Bind(candidate);
                    attempts.Add(candidate + " " + why);
                }
                tried = attempts;
                return function = Ean128ByName;
            }
        }

        // The files beside the assembly, then in its NuGet package's runtimes/<rid>/native/.
        static IEnumerable<string> Candidates()
        {
            string location = typeof(Native).Assembly.Location;
            if (string.IsNullOrEmpty(location)) yield break;   // loaded from bytes
            string folder = System.IO.Path.GetDirectoryName(location);
            yield return System.IO.Path.Combine(folder, FileName);
            DirectoryInfo lib = Directory.GetParent(folder);
            string rid = Rid();
            if (lib != null && lib.Name == "lib" && lib.Parent != null && rid != null)
                yield return System.IO.Path.Combine(lib.Parent.FullName, "runtimes", rid, "native", FileName);
        }

        // The package's name for this process's platform: win-x64, win-x86, linux-x64,
        // linux-arm64; null for another.
        static string Rid()
        {
            string machine = ProcessMachine();
            string os = IsWindows ? "win" : IsLinux ? "linux" : null;
            string arch = machine == "x86-64" ? "x64" : machine == "x86" ? "x86"
                : machine == "aarch64" ? "arm64" : null;
            return os == null || arch == null ? null : os + "-" + arch;
        }

        // The processor this process runs on, read from its own program's header.
        internal static string ProcessMachine()
        {
            try {
                string program = IsLinux ? "/proc/self/exe"
                    : System.Diagnostics.Process.GetCurrentProcess().MainModule.FileName;
                string machine = Machine(Header(program));
                if (machine != null) return machine;
            } catch (Exception e) {
                if (!(e is IOException || e is UnauthorizedAccessException || e is InvalidOperationException
                      || e is Win32Exception || e is NotSupportedException)) throw;
            }
            return IntPtr.Size == 8 ? "x86-64" : "x86";
        }

        static byte[] Header(string file)
        {
            using (var stream = new FileStream(file, FileMode.Open, FileAccess.Read, FileShare.ReadWrite)) {
                var header = new byte[4096];
                int length = 0, read;
                while (length < header.Length && (read = stream.Read(header, length, header.Length - length)) > 0)
                    length += read;
                Array.Resize(ref header, length);
                return header;
            }
        }

        static int U16(byte[] data, int at, bool little)
        {
            return little ? data[at] | data[at + 1] << 8 : data[at] << 8 | data[at + 1];
        }

        static bool IsPe(byte[] header)
        {
            return header.Length >= 2 && header[0] == 'M' && header[1] == 'Z';
        }

        // The processor a library is built for, from the first bytes of its file: the ELF
        // e_machine, the PE Machine; null when the bytes are neither.
        internal static string Machine(byte[] header)
        {
            if (header.Length >= 20 && header[0] == 0x7F && header[1] == 'E' && header[2] == 'L' && header[3] == 'F') {
                bool little = header[5] == 1;
                int machine = U16(header, 18, little);
                switch (machine) {
                case 3: return "x86";
                case 8: return little ? "mipsel" : "mips";
                case 21: return little ? "ppc64le" : "ppc64";
                case 22: return "s390x";
                case 40: return "arm";
                case 62: return "x86-64";
                case 183: return "aarch64";
                case 243: return "riscv64";
                default: return "machine " + machine;
                }
            }
            if (header.Length >= 0x40 && IsPe(header)) {
                int pe = BitConverter.ToInt32(header, 0x3C);
                if (pe < 0 || pe + 6 > header.Length || header[pe] != 'P' || header[pe + 1] != 'E'
                    || header[pe + 2] != 0 || header[pe + 3] != 0)
                    return null;
                int machine = U16(header, pe + 4, true);
                switch (machine) {
                case 0x14C: return "x86";
                case 0x8664: return "x86-64";
                case 0xAA64: return "aarch64";
                default: return "machine 0x" + machine.ToString("x", CultureInfo.InvariantCulture);
                }
            }
            return null;
        }

        // Why file does not load, from what is there and its header, else the loader's words.
        static string Why(string file, string loader)
        {
            if (Directory.Exists(file)) return "is a folder, not a shared library";
            if (!File.Exists(file)) return "is missing";
            byte[] header;
            try {
                header = Header(file);
            } catch (IOException e) {
                return "cannot be read: " + e.Message;
            } catch (UnauthorizedAccessException e) {
                return "cannot be read: " + e.Message;
            }
            string machine = Machine(header);
            if (machine == null) return "is not a shared library";
            if (IsPe(header) != IsWindows)
                return "is " + (IsPe(header) ? "a Windows DLL" : "an ELF library") + ", not a shared library for this system";
            string process = ProcessMachine();
            if (machine != process) return "is built for " + machine + "; this process is " + process;
            return "did not load: " + loader;
        }

        // Whether the file loads and has EAN128, and why not when not; the file stays loaded.
        static bool Loads(string file, out string why)
        {
            IntPtr symbol;
            if (IsWindows) {
                IntPtr module = LoadLibraryW(file);
                if (module == IntPtr.Zero) {
                    why = Why(file, new Win32Exception(Marshal.GetLastWin32Error()).Message);
                    return false;
                }
                symbol = GetProcAddress(module, "EAN128");
            } else {
                const int RTLD_NOW = 2;
                IntPtr handle = dlopen(file, RTLD_NOW);
                if (handle == IntPtr.Zero) {
                    why = Why(file, Marshal.PtrToStringAnsi(dlerror()));
                    return false;
                }
                symbol = dlsym(handle, "EAN128");
            }
            why = symbol == IntPtr.Zero ? "has no EAN128" : null;
            return symbol != IntPtr.Zero;
        }

        // The image through a memory file: the library opens it by its name in /proc, as a
        // second description with its own offset, and the image is read back from offset 0
        // through this one. MFD_CLOEXEC: a program this process starts never holds it.
        internal static byte[] RenderInMemory(string data, int resolution, int fineMode)
        {
            const uint MFD_CLOEXEC = 1;
            int descriptor = memfd_create("quvin.bmp", MFD_CLOEXEC);
            if (descriptor < 0) throw new IOException("memfd_create: " + Reason(Marshal.GetLastWin32Error()));
            try {
                Barcode.Ean128(data, "/proc/self/fd/" + descriptor.ToString(CultureInfo.InvariantCulture),
                               resolution, fineMode);
                var image = new MemoryStream();
                var buffer = new byte[16384];
                while (true) {
                    long read = pread(descriptor, buffer, (UIntPtr)buffer.Length, (IntPtr)image.Length).ToInt64();
                    if (read < 0) throw new IOException("reading the image back: " + Reason(Marshal.GetLastWin32Error()));
                    if (read == 0) return image.ToArray();
                    image.Write(buffer, 0, (int)read);
                }
            } finally {
                close(descriptor);
            }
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

        [DllImport("libc.so.6", CharSet = CharSet.Ansi, SetLastError = true)]
        static extern int memfd_create(string name, uint flags);

        // size_t, ssize_t and off_t are pointer-sized on Linux.
        [DllImport("libc.so.6", SetLastError = true)]
        static extern IntPtr pread(int descriptor, byte[] buffer, UIntPtr count, IntPtr offset);

        [DllImport("libc.so.6")]
        static extern int close(int descriptor);
    }
}
