// SPDX-License-Identifier: MIT
package quvin;

import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.TreeSet;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.atomic.AtomicInteger;

/**
 * Checks {@link Quvin} against the library it finds.
 *
 * <pre>
 *   QuvinTest calls OUTDIR     the three layouts (OUTDIR/standard.bmp, fine-reduced.bmp,
 *                              fine.bmp) and each kind of error
 *   QuvinTest threads OUTDIR   OUTDIR/thread-0.bmp ... thread-7.bmp from 8 threads at once
 *                              (thread i in layout i % 3), each checking its own error number
 *   QuvinTest load OUTDIR ok [LIBRARY]   one call succeeds, with LIBRARY (a full path) the one
 *                              quvin library mapped into the process
 *   QuvinTest load OUTDIR TEXT...        one call throws UnsatisfiedLinkError saying every TEXT
 * </pre>
 *
 * binding_check.cmake compares the files with the quvin command's. Prints each failed check and
 * exits 1 if any failed.
 */
public final class QuvinTest {
    static final String EXAMPLE = "95990913234012345678901234560112310012500";
    static final int ENOENT = 2, EISDIR = 21, ENOSPC = 28;
    static final String[] LAYOUTS = {"standard", "fine-reduced", "fine"};
    static final int[][] LAYOUT_ARGUMENTS = {{300, 0}, {600, 1}, {600, 2}};
    static final AtomicInteger failures = new AtomicInteger();

    interface Call {
        void run() throws Exception;
    }

    static void check(boolean ok, String what) {
        if (!ok) {
            failures.incrementAndGet();
            System.err.println("FAILED: " + what);
        }
    }

    static Throwable thrown(Call call) {
        try {
            call.run();
        } catch (Throwable e) {
            return e;
        }
        return null;
    }

    static void write(String outdir, String name, int layout) throws IOException {
        String file = new File(outdir, name + ".bmp").getPath();
        if (layout == 0) {
            Quvin.ean128(EXAMPLE, file);   // the short overload is the standard layout
        } else {
            Quvin.ean128(EXAMPLE, file, LAYOUT_ARGUMENTS[layout][0], LAYOUT_ARGUMENTS[layout][1]);
        }
    }

    static void expectArgumentError(String name, int code, Call call) {
        Throwable e = thrown(call);
        check(e instanceof QuvinArgumentException, name + ": QuvinArgumentException expected, got " + e);
        if (!(e instanceof QuvinArgumentException)) {
            return;
        }
        QuvinArgumentException error = (QuvinArgumentException) e;
        check(error.getCode() == code, name + ": code " + error.getCode() + ", expected " + code);
        String message = "EAN128 returned " + code + " (" + Quvin.meaning(code) + ")";
        check(message.equals(error.getMessage()), name + ": message \"" + error.getMessage() + "\"");
    }

    static void expectWriteError(String name, int code, int systemError, String reason, String path,
                                 Call call) {
        Throwable e = thrown(call);
        check(e instanceof QuvinWriteException, name + ": QuvinWriteException expected, got " + e);
        if (!(e instanceof QuvinWriteException)) {
            return;
        }
        QuvinWriteException error = (QuvinWriteException) e;
        check(error.getCode() == code, name + ": code " + error.getCode() + ", expected " + code);
        check(error.getSystemError() == systemError,
              name + ": system error " + error.getSystemError() + ", expected " + systemError);
        check(path.equals(error.getPath()), name + ": path " + error.getPath() + ", expected " + path);
        String message = "EAN128 returned " + code + " (" + Quvin.meaning(code) + "): " + path + ": " + reason;
        check(message.equals(error.getMessage()),
              name + ": message \"" + error.getMessage() + "\", expected \"" + message + "\"");
    }

    static void expectNull(String name, String parameter, Call call) {
        Throwable e = thrown(call);
        check(e instanceof NullPointerException && parameter.equals(e.getMessage()),
              name + ": NullPointerException naming " + parameter + " expected, got " + e);
    }

    static void errors(String outdir) {
        String file = new File(outdir, "refused.bmp").getPath();
        expectArgumentError("data of 40 digits", 102, () -> Quvin.ean128(EXAMPLE.substring(1), file));
        expectArgumentError("resolution 500", 102, () -> Quvin.ean128(EXAMPLE, file, 500, 0));
        expectArgumentError("pair 1A", 110, () -> Quvin.ean128("1A" + EXAMPLE.substring(2), file));
        check(!new File(file).exists(), "a refused call wrote " + file);
        expectNull("null data", "data", () -> Quvin.ean128(null, file));
        expectNull("null path", "path", () -> Quvin.ean128(EXAMPLE, null, 300, 0));

        String missing = new File(new File(outdir, "no-such-folder"), "x.bmp").getPath();
        expectWriteError("missing folder", 201, ENOENT, "No such file or directory", missing,
                         () -> Quvin.ean128(EXAMPLE, missing));
        expectWriteError("a folder as the path", 201, EISDIR, "Is a directory", outdir,
                         () -> Quvin.ean128(EXAMPLE, outdir));
        expectWriteError("a full disk", 202, ENOSPC, "No space left on device", "/dev/full",
                         () -> Quvin.ean128(EXAMPLE, "/dev/full"));
        check(thrown(() -> Quvin.ean128(EXAMPLE, missing)) instanceof IOException,
              "a write error is not an IOException");
        check(Quvin.meaning(7).equals("an unknown result code"), "the meaning of 7");
    }

    static void threads(String outdir) throws InterruptedException {
        CountDownLatch start = new CountDownLatch(1);
        List<Thread> threads = new ArrayList<>();
        for (int i = 0; i < 8; i++) {
            final int index = i;
            Thread thread = new Thread(() -> {
                try {
                    start.await();
                } catch (InterruptedException e) {
                    check(false, "thread " + index + " interrupted");
                    return;
                }
                String missing = new File(new File(outdir, "missing-" + index), "x.bmp").getPath();
                for (int round = 0; round < 20; round++) {
                    Throwable e = thrown(() -> write(outdir, "thread-" + index, index % 3));
                    check(e == null, "thread " + index + ": " + e);
                    e = thrown(() -> Quvin.ean128(EXAMPLE, missing));
                    check(e instanceof QuvinWriteException
                                  && ((QuvinWriteException) e).getCode() == 201
                                  && ((QuvinWriteException) e).getSystemError() == ENOENT
                                  && missing.equals(((QuvinWriteException) e).getPath()),
                          "thread " + index + ": a missing folder gave " + e);
                }
            });
            threads.add(thread);
            thread.start();
        }
        start.countDown();
        for (Thread thread : threads) {
            thread.join();
        }
    }

    static void load(String[] args) throws IOException {
        Throwable e = thrown(() -> write(args[1], "load", 0));
        if (args[2].equals("ok")) {
            check(e == null, "the call failed: " + e);
            if (args.length == 4) {
                TreeSet<String> mapped = new TreeSet<>();
                for (String line : Files.readAllLines(Paths.get("/proc/self/maps"), StandardCharsets.UTF_8)) {
                    int slash = line.indexOf('/');
                    if (slash >= 0 && new File(line.substring(slash)).getName().contains("quvin")) {
                        mapped.add(line.substring(slash));
                    }
                }
                check(mapped.size() == 1 && mapped.contains(args[3]),
                      "mapped: " + mapped + ", expected " + args[3]);
            }
            return;
        }
        check(e instanceof UnsatisfiedLinkError, "UnsatisfiedLinkError expected, got " + e);
        for (int i = 2; e != null && i < args.length; i++) {
            check(String.valueOf(e.getMessage()).contains(args[i]),
                  "the message does not say \"" + args[i] + "\": " + e.getMessage());
        }
    }

    public static void main(String[] args) throws Exception {
        if (args.length == 2 && args[0].equals("calls")) {
            for (int layout = 0; layout < LAYOUTS.length; layout++) {
                write(args[1], LAYOUTS[layout], layout);
            }
            errors(args[1]);
        } else if (args.length == 2 && args[0].equals("threads")) {
            threads(args[1]);
        } else if (args.length >= 3 && args[0].equals("load")) {
            load(args);
        } else {
            System.err.println("usage: QuvinTest calls|threads OUTDIR | load OUTDIR ok|TEXT...");
            System.exit(2);
        }
        System.exit(failures.get() == 0 ? 0 : 1);
    }
}
