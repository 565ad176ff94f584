// SPDX-License-Identifier: MIT
package quvin;

import com.sun.jna.Library;
import com.sun.jna.Native;
import com.sun.jna.NativeLong;
import com.sun.jna.Platform;
import com.sun.jna.Pointer;
import com.sun.jna.win32.StdCallLibrary;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.nio.charset.Charset;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Objects;

/**
 * GS1-128 bar codes as 1-bit BMP files, through the quvin library and JNA.
 *
 * <pre>{@code
 * Quvin.ean128("95990913234012345678901234560112310012500", "label.bmp");
 * }</pre>
 *
 * <p>The library is found on the first call, in this order:
 *
 * <ol>
 *   <li>the file that the environment variable {@code QUVIN_LIBRARY} names, when it is set and
 *       not empty, and only that file: an error if it does not load;
 *   <li>the copy in the jar, {@code <JNA's platform prefix>/quvin.so} (or {@code quvin.dll}):
 *       {@code linux-x86-64/}, {@code linux-aarch64/}, {@code win32-x86-64/} or {@code
 *       win32-x86/}, which JNA extracts to a temporary file;
 *   <li>the name {@code quvin} as JNA looks it up: {@code libquvin.so} (or {@code quvin.dll}) on
 *       {@code jna.library.path}, then where the system's loader looks.
 * </ol>
 *
 * When none loads, {@link QuvinLoadException} says what was tried and why each failed; the next
 * call tries again. Calls from several threads at once are safe.
 */
public final class Quvin {
    /** The layout code EAN128 accepts, the only one there is. */
    public static final int LAYOUT_CODE = 10;

    private Quvin() {}

    // int is 32 bits, as EAN128's arguments are; a String goes as a NUL-terminated copy in
    // JNA's encoding (jna.encoding, else the platform's default).
    interface QuvinLibrary extends Library {
        int EAN128(int layoutCode, String data, String path, int resolution, int fineMode);
    }

    // The C library's calls that render() and the reason of a write error need. size_t,
    // ssize_t and off_t are the width of a C long on Linux, as NativeLong is.
    interface CLibrary extends Library {
        Pointer strerror(int error);

        int memfd_create(String name, int flags);

        NativeLong pread(int descriptor, byte[] buffer, NativeLong count, NativeLong offset);

        int close(int descriptor);
    }

    interface Kernel32 extends StdCallLibrary {
        int FormatMessageA(int flags, Pointer source, int messageId, int languageId,
                           byte[] buffer, int size, Pointer arguments);
    }

    private static QuvinLibrary library;
    private static CLibrary c;

    /**
     * Writes the bar code for the element string (91) + {@code data} + its check digit to
     * {@code path} in the standard layout (300 dpi), creating or truncating the file.
     *
     * @param data 41 digits
     * @param path the file to write
     * @throws QuvinArgumentException the library refused the data (102, 110), or the data or the
     *     path holds a NUL (102); nothing was written
     * @throws QuvinWriteException the file could not be created or written in full (201 to 204)
    XX
     */
    public static void ean128(String data, String path) throws IOException {
        ean128(data, path, 300, 0);
    }

    /**
     * Writes the bar code for the element string (91) + {@code data} + its check digit to
     * {@code path}, creating or truncating the file.
     *
     * @param data 41 digits
     * @param path the file to write
     * @param resolution 300, 400, 600 or 1200
     * @param fineMode at 600: 0 the standard image, 1 the fine image with bar reduction, any
     *     other value the fine image without it; ignored at the other resolutions
     * @throws QuvinArgumentException the library refused the data or the resolution (102, 110),
     *     or the data or the path holds a NUL (102); nothing was written
     * @throws QuvinWriteException the file could not be created or written in full (201 to 204)
    XX
     */
    public static void ean128(String data, String path, int resolution, int fineMode)
            throws IOException {
        Objects.requireNonNull(data, "data");
        Objects.requireNonNull(path, "path");
        refuseNul("DATA", data);
        refuseNul("PATH", path);
        int code = library().EAN128(LAYOUT_CODE, data, path, resolution, fineMode);
        // JNA keeps errno (GetLastError() on Windows) of the thread's last native call.
        int systemError = Native.getLastError();
        if (code == 0) {
            return;
        }
        if (code >= 200 && code < 300) {
            throw new QuvinWriteException(code, systemError, path);
        }
        throw new QuvinArgumentException(code, Refusals.of(code, data, resolution));
    }

    /**
     * The bar code for the element string (91) + {@code data} + its check digit in the standard
     * layout (300 dpi), as the bytes of the BMP file {@link #ean128(String, String)} writes.
     *
     * @param data 41 digits
     * @return the image file's bytes
     * @throws QuvinArgumentException the library refused the data (102, 110), or it holds a NUL
     * @throws QuvinWriteException the image could not be written to its temporary (201 to 204)
     * @throws NullPointerException {@code data} is null
     * @throws QuvinLoadException no library could be loaded; the message says what was tried
     */
    public static byte[] render(String data) throws IOException {
        return render(data, 300, 0);
    }

    /**
     * The bar code for the element string (91) + {@code data} + its check digit, as the bytes
     * of the BMP file {@link #ean128(String, String, int, int)} writes for the same arguments.
     * The library writes it into a private temporary, read back and gone before this returns,
     * error or not: on Linux a memory file (memfd_create) that no other process sees, elsewhere a
     * temporary file that is deleted. Arguments the library refuses are refused before any
     * temporary is made. Calls from several threads at once are safe.
     *
     * @param data 41 digits
     * @param resolution 300, 400, 600 or 1200
     * @param fineMode at 600: 0 the standard image, 1 the fine image with bar reduction, any
     *     other value the fine image without it; ignored at the other resolutions
     * @return the image file's bytes
     * @throws QuvinArgumentException the library refused the data or the resolution (102, 110),
     *     or the data holds a NUL (102)
     * @throws QuvinWriteException the image could not be written to its temporary (201 to 204)
     * @throws NullPointerException {@code data} is null
     * @throws QuvinLoadException no library could be loaded; the message says what was tried
     */
    public static byte[] render(String data, int resolution, int fineMode) throws IOException {
        Objects.requireNonNull(data, "data");
        refuseNul("DATA", data);
        // The library checks every argument before it opens the file, and opening the empty path
        // fails without touching anything: a refusal comes back here before any temporary exists.
        int code = library().EAN128(LAYOUT_CODE, data, "", resolution, fineMode);
        if (code != 0 && code < 200) {
            throw new QuvinArgumentException(code, Refusals.of(code, data, resolution));
        }
        if (Platform.isLinux()) {
            return renderInMemory(data, resolution, fineMode);
        }
        Path file = Files.createTempFile("quvin-", ".bmp");
        try {
            ean128(data, file.toString(), resolution, fineMode);
            return Files.readAllBytes(file);
        } finally {
            Files.deleteIfExists(file);
        }
    }

    private static byte[] renderInMemory(String data, int resolution, int fineMode)
            throws IOException {
        final int closeOnExec = 1;   // MFD_CLOEXEC: a program this process starts never holds it
        CLibrary libc = c();
        int descriptor = libc.memfd_create("quvin.bmp", closeOnExec);
        if (descriptor < 0) {
            int error = Native.getLastError();
            throw new IOException("memfd_create: " + reason(error));
        }
        try {
            // The library opens the memory file by its name in /proc, as a second description
            // with its own offset; the image is then read from offset 0 through this one.
            ean128(data, "/proc/self/fd/" + descriptor, resolution, fineMode);
            ByteArrayOutputStream image = new ByteArrayOutputStream();
            byte[] buffer = new byte[16384];
            while (true) {
                long read = libc.pread(descriptor, buffer, new NativeLong(buffer.length),
                                       new NativeLong(image.size())).longValue();
                if (read < 0) {
                    throw new IOException("reading the image back: " + reason(Native.getLastError()));
                }
                if (read == 0) {
                    return image.toByteArray();
                }
                image.write(buffer, 0, (int) read);
            }
        } finally {
            libc.close(descriptor);
        }
    }

    private static void refuseNul(String argument, String text) {
        String nul = Refusals.nul(argument, text);
        if (nul != null) {
            throw new QuvinArgumentException(102, nul);
        }
    }

    /**
     * @param code a result code of EAN128
     * @return its meaning, in the library's words
     */
    public static String meaning(int code) {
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

    private static synchronized CLibrary c() {
        if (c == null) {
            c = Native.load(Platform.C_LIBRARY_NAME, CLibrary.class);
        }
        return c;
    }

    static String describe(int code) {
        return "EAN128 returned " + code + " (" + meaning(code) + ")";
    }

    static String reason(int systemError) {
        if (Platform.isWindows()) {
            final int fromSystem = 0x1000, ignoreInserts = 0x200;
            byte[] text = new byte[512];
            Kernel32 kernel32 = Native.load("kernel32", Kernel32.class);
            int length = kernel32.FormatMessageA(fromSystem | ignoreInserts, null, systemError, 0,
                                                 text, text.length, null);
            return length > 0 ? new String(text, 0, length, Charset.defaultCharset()).trim()
                              : "error " + systemError;
        }
        Pointer text = c().strerror(systemError);
        return text == null ? "error " + systemError : text.getString(0);
    }

    private static synchronized QuvinLibrary library() {
        if (library == null) {
            library = Loader.load();
        }
        return library;
    }
}
