// SPDX-License-Identifier: MIT
package quvin;

import com.sun.jna.Function;
import com.sun.jna.Library;
import com.sun.jna.Native;
import com.sun.jna.Platform;
import com.sun.jna.Pointer;
import com.sun.jna.win32.StdCallLibrary;
import java.io.File;
import java.io.IOException;
import java.nio.charset.Charset;
import java.util.Collections;
import java.util.Map;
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
 *   <li>the copy in the jar, {@code quvin/<JNA's platform prefix>/quvin.so} (or {@code
 *       quvin.dll}), which JNA extracts to a temporary file;
 *   <li>the name {@code quvin} as JNA looks it up: {@code libquvin.so} (or {@code quvin.dll}) on
 *       {@code jna.library.path}, then where the system's loader looks.
 * </ol>
 *
 * When none loads, {@link UnsatisfiedLinkError} says what was tried. Calls from several threads
 * at once are safe.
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

    interface CLibrary extends Library {
        Pointer strerror(int error);
    }

    interface Kernel32 extends StdCallLibrary {
        int FormatMessageA(int flags, Pointer source, int messageId, int languageId,
                           byte[] buffer, int size, Pointer arguments);
    }

    private static QuvinLibrary library;

    /**
     * Writes the bar code for the element string (91) + {@code data} + its check digit to
     * {@code path} in the standard layout (300 dpi), creating or truncating the file.
     *
     * @param data 41 digits
     * @param path the file to write
     * @throws QuvinArgumentException the library refused the data (102, 110); nothing was written
     * @throws QuvinWriteException the file could not be created or written in full (201 to 204)
     * @throws NullPointerException {@code data} or {@code path} is null
     * @throws UnsatisfiedLinkError no library could be loaded; the message says what was tried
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
     * @throws QuvinArgumentException the library refused the data or the resolution (102, 110);
     *     nothing was written
     * @throws QuvinWriteException the file could not be created or written in full (201 to 204)
     * @throws NullPointerException {@code data} or {@code path} is null
     * @throws UnsatisfiedLinkError no library could be loaded; the message says what was tried
     */
    public static void ean128(String data, String path, int resolution, int fineMode)
            throws IOException {
        Objects.requireNonNull(data, "data");
        Objects.requireNonNull(path, "path");
        int code = library().EAN128(LAYOUT_CODE, data, path, resolution, fineMode);
        // JNA keeps errno (GetLastError() on Windows) of the thread's last native call.
        int systemError = Native.getLastError();
        if (code == 0) {
            return;
        }
        if (code >= 200 && code < 300) {
            throw new QuvinWriteException(code, systemError, path);
        }
        throw new QuvinArgumentException(code);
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
        Pointer text = Native.load(Platform.C_LIBRARY_NAME, CLibrary.class).strerror(systemError);
        return text == null ? "error " + systemError : text.getString(0);
    }

    private static synchronized QuvinLibrary library() {
        if (library != null) {
            return library;
        }
        // EAN128 is __stdcall on 32-bit Windows, which JNA calls ALT_CONVENTION; elsewhere JNA
        // refuses that convention.
        Map<String, Object> options = Platform.isWindows() && !Platform.is64Bit()
                ? Collections.<String, Object>singletonMap(Library.OPTION_CALLING_CONVENTION,
                                                           Function.ALT_CONVENTION)
                : Collections.<String, Object>emptyMap();
        String named = System.getenv("QUVIN_LIBRARY");
        if (named != null && !named.isEmpty()) {
            String file = new File(named).getAbsolutePath();
            try {
                return library = Native.load(file, QuvinLibrary.class, options);
            } catch (UnsatisfiedLinkError e) {
                throw new UnsatisfiedLinkError("QUVIN_LIBRARY=" + file + " did not load: "
                                               + e.getMessage());
            }
        }
        StringBuilder tried = new StringBuilder("QUVIN_LIBRARY is not set");
        String resource = "quvin/" + Platform.RESOURCE_PREFIX + "/"
                + (Platform.isWindows() ? "quvin.dll" : "quvin.so");
        ClassLoader loader = Quvin.class.getClassLoader();
        if (loader != null && loader.getResource(resource) != null) {
            try {
                File file = Native.extractFromResourcePath("/" + resource, loader);
                return library = Native.load(file.getAbsolutePath(), QuvinLibrary.class, options);
            } catch (IOException | UnsatisfiedLinkError e) {
                tried.append("; the jar's " + resource + " did not load: " + e.getMessage());
            }
        } else {
            tried.append("; the class path holds no " + resource);
        }
        try {
            return library = Native.load("quvin", QuvinLibrary.class, options);
        } catch (UnsatisfiedLinkError e) {
            throw new UnsatisfiedLinkError(tried + "; the name \"quvin\" ("
                    + System.mapLibraryName("quvin") + ") did not load: " + e.getMessage());
        }
    }
}
