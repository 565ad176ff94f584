// SPDX-License-Identifier: MIT
// CallSeries: quvin from Java through JNA (Debian: libjna-java).
//
//   javac -cp /usr/share/java/jna.jar -d classes CallSeries.java
//   java -cp /usr/share/java/jna.jar:classes -Djna.library.path=LIBDIR CallSeries OUTDIR
//
// Makes the fixed series of calls of tests/hosts/dll_host.c, every file in OUTDIR,
// and prints "name: result" for each call.
//
// Native.load("quvin") looks for quvin.dll on Windows and for libquvin.so
// (never quvin.so) elsewhere: on jna.library.path, then where the system's
// loader looks (LD_LIBRARY_PATH, ldconfig's cache). The build and the
// install make the libquvin.so link beside quvin.so.
import com.sun.jna.Function;
import com.sun.jna.Library;
import com.sun.jna.Native;
import com.sun.jna.Platform;
import java.util.Map;

public class CallSeries {
    // int is 32 bits; a String goes as a NUL-terminated copy in the
    // platform's default encoding, null as a null pointer. On 32-bit Windows
    // EAN128 is __stdcall, which JNA calls ALT_CONVENTION (what an interface
    // extending StdCallLibrary gets); elsewhere JNA refuses that convention.
    public interface Quvin extends Library {
        Quvin INSTANCE = Native.load("quvin", Quvin.class,
                Platform.isWindows() && !Platform.is64Bit()
                        ? Map.of(Library.OPTION_CALLING_CONVENTION, Function.ALT_CONVENTION)
                        : Map.of());

        int EAN128(int layoutCode, String data, String path, int resolution, int fineMode);
    }

    static final String EXAMPLE = "95990913234012345678901234560112310012500";
    static final String BYTE_0A = "56508899579032892184011070434192541224824";
    static final String BAD_PAIR = "9A990913234012345678901234560112310012500";
    // Every letter token: Start C, FNC1, the check values 100 and 101, stop.
    static final String LETTERS = "STFCH0H1PSS9F7P0959132340123456789012345H";

    // Where a call writes: OUTDIR/<name>.bmp, a null path, a file in a folder
    // that does not exist, or OUTDIR itself.
    enum Target { OWN, NONE, MISSING_DIRECTORY, DIRECTORY }

    static final class Call {
        final String name, data;
        final int layoutCode, resolution, fineMode;
        final Target target;

        Call(String name, int layoutCode, String data, Target target, int resolution,
             int fineMode) {
            this.name = name;
            this.layoutCode = layoutCode;
            this.data = data;
            this.target = target;
            this.resolution = resolution;
            this.fineMode = fineMode;
        }
    }

    static final Call[] CALLS = {
        new Call("standard",            10, EXAMPLE,               Target.OWN,               300, 0),
        new Call("fine-reduced",        10, EXAMPLE,               Target.OWN,               600, 1),
        new Call("fine",                10, EXAMPLE,               Target.OWN,               600, 2),
        new Call("byte-0a",             10, BYTE_0A,               Target.OWN,               300, 0),
        new Call("letter-pairs",        10, LETTERS,               Target.OWN,               300, 0),
        new Call("letter-pairs-fine",   10, LETTERS,               Target.OWN,               600, 2),
        new Call("bad-layout",          9,  "0123",                Target.OWN,               500, 0),
        new Call("data-40",             10, EXAMPLE.substring(1),  Target.OWN,               300, 0),
        new Call("data-42",             10, EXAMPLE + "0",         Target.OWN,               300, 0),
        new Call("data-empty",          10, "",                    Target.OWN,               300, 0),
        new Call("data-null",           10, null,                  Target.OWN,               300, 0),
        new Call("path-null",           10, EXAMPLE,               Target.NONE,              300, 0),
        new Call("resolution-500",      10, EXAMPLE,               Target.OWN,               500, 0),
        new Call("resolution-and-data", 10, BAD_PAIR,              Target.OWN,               500, 0),
        new Call("bad-data",            10, BAD_PAIR,              Target.OWN,               300, 0),
        new Call("missing-directory",   10, EXAMPLE,               Target.MISSING_DIRECTORY, 300, 0),
        new Call("path-is-directory",   10, EXAMPLE,               Target.DIRECTORY,         300, 0),
    };

    static String pathOf(Call call, String outdir) {
        switch (call.target) {
        case OWN: return outdir + "/" + call.name + ".bmp";
        case MISSING_DIRECTORY: return outdir + "/no-such-directory/" + call.name + ".bmp";
        case DIRECTORY: return outdir;
        default: return null;
        }
    }

    public static void main(String[] args) {
        if (args.length != 1) {
            System.err.println("usage: java CallSeries OUTDIR");
            System.exit(2);
        }
        for (Call call : CALLS) {
            int result = Quvin.INSTANCE.EAN128(call.layoutCode, call.data, pathOf(call, args[0]),
                                               call.resolution, call.fineMode);
            System.out.print(call.name + ": " + result + "\n");
        }
    }
}
