// SPDX-License-Identifier: MIT
package quvin;

import com.sun.jna.Function;
import com.sun.jna.Library;
import com.sun.jna.Native;
import com.sun.jna.NativeLibrary;
import com.sun.jna.Platform;
import java.io.File;
import java.io.IOException;
import java.io.InputStream;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Map;

/**
 * Finds the quvin library, in the order {@link Quvin} documents, and says for each file tried
 * why it did not load.
 */
final class Loader {
    private Loader() {}

    /** The library's file name on this system. */
    static final String FILE_NAME = Platform.isWindows() ? "quvin.dll" : "quvin.so";

    /** The jar's copy for this platform, in JNA's folder for it (Platform.RESOURCE_PREFIX). */
    static final String RESOURCE = Platform.RESOURCE_PREFIX + "/" + FILE_NAME;

    // EAN128 is __stdcall on 32-bit Windows, which JNA calls ALT_CONVENTION; elsewhere JNA
    // refuses that convention.
    static final Map<String, Object> OPTIONS = Platform.isWindows() && !Platform.is64Bit()
            ? Collections.<String, Object>singletonMap(Library.OPTION_CALLING_CONVENTION,
                                                       Function.ALT_CONVENTION)
            : Collections.<String, Object>emptyMap();

    static Quvin.QuvinLibrary load() {
        List<String> tried = new ArrayList<>();
        String named = System.getenv("QUVIN_LIBRARY");
        if (named != null && !named.isEmpty()) {
            File file = new File(named).getAbsoluteFile();
            Quvin.QuvinLibrary library = loadFile(file, "QUVIN_LIBRARY=" + file, tried);
            if (library == null) {
                throw new QuvinLoadException(tried);
            }
            return library;
        }
        tried.add("QUVIN_LIBRARY is not set");
        ClassLoader loader = Quvin.class.getClassLoader();
        if (loader != null && loader.getResource(RESOURCE) != null) {
            try {
                File file = Native.extractFromResourcePath("/" + RESOURCE, loader);
                Quvin.QuvinLibrary library = loadFile(file, "the jar's " + RESOURCE, tried);
                if (library != null) {
                    return library;
                }
            } catch (IOException e) {
                tried.add("the jar's " + RESOURCE + " could not be extracted: " + e.getMessage());
            }
        } else {
            tried.add("the class path holds no " + RESOURCE);
        }
        String byName = System.mapLibraryName("quvin");
        try {
            Quvin.QuvinLibrary library = Native.load("quvin", Quvin.QuvinLibrary.class, OPTIONS);
            NativeLibrary.getInstance("quvin", OPTIONS).getFunction("EAN128");
            return library;
        } catch (UnsatisfiedLinkError e) {
            File found = onSearchPath(byName);
            if (found != null) {
                tried.add("the name \"quvin\": " + why(found, found.getPath(), e));
            } else {
                tried.add("the name \"quvin\": " + byName
                          + " is missing on jna.library.path and the system's library path");
            }
            throw new QuvinLoadException(tried);
        }
    }

    // Loads file and checks that it has EAN128; null, with the reason added to tried, if not.
    private static Quvin.QuvinLibrary loadFile(File file, String shown, List<String> tried) {
        try {
            Quvin.QuvinLibrary library = Native.load(file.getPath(), Quvin.QuvinLibrary.class, OPTIONS);
            NativeLibrary.getInstance(file.getPath(), OPTIONS).getFunction("EAN128");
            return library;
        } catch (UnsatisfiedLinkError e) {
            tried.add(why(file, shown, e));
            return null;
        }
    }

    // Why file, shown to the user as shown, did not load: what its header says, else what the
    // system's loader said.
    static String why(File file, String shown, UnsatisfiedLinkError e) {
        if (!file.exists()) {
            return shown + " is missing";
        }
        if (file.isDirectory()) {
            return shown + " is a folder, not a shared library";
        }
        byte[] header = new byte[4096];
        int length;
        try (InputStream in = Files.newInputStream(file.toPath())) {
            length = in.read(header);
        } catch (IOException error) {
            return shown + " cannot be read: " + error.getMessage();
        }
        String machine = machine(header, Math.max(length, 0));
        if (machine == null) {
            return shown + " is not a shared library";
        }
        String format = isPe(header) ? "a Windows DLL" : "an ELF library";
        if (isPe(header) != Platform.isWindows()) {
            return shown + " is " + format + ", not a shared library for this system";
        }
        if (!machine.equals(Platform.ARCH)) {
            return shown + " is built for " + machine + "; this process is " + Platform.ARCH;
        }
        String message = String.valueOf(e.getMessage());
        if (message.contains("EAN128")) {
            return shown + " has no EAN128";
        }
        return shown + " did not load: " + firstLine(e);
    }

    // JNA's message starts "Unable to load library 'X':" and the loader's own reason follows.
    private static String firstLine(UnsatisfiedLinkError e) {
        for (String line : String.valueOf(e.getMessage()).split("\n")) {
            line = line.trim();
            if (!line.isEmpty() && !line.endsWith(":")) {
                return line;
            }
        }
        return String.valueOf(e.getMessage()).trim();
    }

    // The first file of this name on jna.library.path or the loader's search path, as JNA looks.
    private static File onSearchPath(String name) {
        List<String> folders = new ArrayList<>();
        String property = System.getProperty("jna.library.path");
        if (property != null) {
            Collections.addAll(folders, property.split(File.pathSeparator));
        }
        String variable = System.getenv(Platform.isWindows() ? "PATH" : "LD_LIBRARY_PATH");
        if (variable != null) {
            Collections.addAll(folders, variable.split(File.pathSeparator));
        }
        for (String folder : folders) {
            File file = new File(folder, name);
            if (!folder.isEmpty() && file.isFile()) {
                return file;
            }
        }
        return null;
    }

    private static boolean isPe(byte[] header) {
        return header[0] == 'M' && header[1] == 'Z';
    }

    private static int u16(byte[] data, int at, boolean little) {
        int a = data[at] & 0xFF, b = data[at + 1] & 0xFF;
        return little ? a | b << 8 : a << 8 | b;
    }

    /**
     * The processor a library is built for, in JNA's names (Platform.ARCH), from the first
     * length bytes of its file: the ELF e_machine, the PE Machine; null when the bytes are
     * neither; "machine N" for one without a name here.
     */
    static String machine(byte[] header, int length) {
        if (length >= 20 && header[0] == 0x7F && header[1] == 'E' && header[2] == 'L'
                && header[3] == 'F') {
            boolean little = header[5] == 1;
            int machine = u16(header, 18, little);
            switch (machine) {
            case 3: return "x86";
            case 8: return little ? "mipsel" : "mips";
            case 20: return "ppc";
            case 21: return little ? "ppc64le" : "ppc64";
            case 22: return "s390x";
            case 40: return "arm";
            case 62: return "x86-64";
            case 183: return "aarch64";
            case 243: return "riscv64";
            default: return "machine " + machine;
            }
        }
        if (length >= 0x40 && isPe(header)) {
            int pe = u16(header, 0x3C, true) | u16(header, 0x3E, true) << 16;
            if (pe < 0 || pe + 6 > length || header[pe] != 'P' || header[pe + 1] != 'E'
                    || header[pe + 2] != 0 || header[pe + 3] != 0) {
                return null;
            }
            int machine = u16(header, pe + 4, true);
            switch (machine) {
            case 0x14C: return "x86";
            case 0x8664: return "x86-64";
            case 0xAA64: return "aarch64";
            default: return "machine 0x" + Integer.toHexString(machine);
            }
        }
        return null;
    }
}
