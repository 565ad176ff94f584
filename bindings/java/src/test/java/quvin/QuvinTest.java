// SPDX-License-Identifier: MIT
package quvin;

import com.sun.jna.Library;
import com.sun.jna.Native;
import com.sun.jna.Platform;
import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.ObjectInputStream;
import java.io.ObjectOutputStream;
import java.lang.reflect.Method;
import java.net.URL;
import java.net.URLClassLoader;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;
import java.util.ArrayList;
import java.util.Arrays;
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
 *   QuvinTest refusals TSV OUTDIR   every row of the refusals table (tests/support/refusals.tsv)
 *                              refused by ean128 and render with its code and message, and no
 *                              file left in OUTDIR
 *   QuvinTest load OUTDIR ok [LIBRARY]   one call succeeds, with LIBRARY (a full path) the one
 *                              quvin library mapped into the process
 *   QuvinTest load OUTDIR TEXT...        one call throws QuvinLoadException saying every TEXT
 *   QuvinTest jar JAR OUTDIR PLATFORM...  for each PLATFORM (linux-x64, linux-arm64, win-x64,
 *                              win-x86), the library in the jar's folder that JNA looks in for it,
 *                              written to OUTDIR/PLATFORM/ and printed as "PLATFORM FILE"
 * </pre>
 *
 * In calls and threads, render's bytes must equal the files ean128 wrote.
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

    // render's bytes for the layout equal the file ean128 wrote for it.
    static void render(String outdir, String name, int layout) throws IOException {
        byte[] image = layout == 0 ? Quvin.render(EXAMPLE)
                : Quvin.render(EXAMPLE, LAYOUT_ARGUMENTS[layout][0], LAYOUT_ARGUMENTS[layout][1]);
        byte[] file = Files.readAllBytes(Paths.get(outdir, name + ".bmp"));
        check(Arrays.equals(image, file), "render gave " + image.length + " bytes unlike " + name
                + ".bmp (" + file.length + " bytes)");
    }

    static void expectArgumentError(String name, int code, String message, Call call) {
        Throwable e = thrown(call);
        check(e instanceof QuvinArgumentException, name + ": QuvinArgumentException expected, got " + e);
        if (!(e instanceof QuvinArgumentException)) {
            return;
        }
        QuvinArgumentException error = (QuvinArgumentException) e;
        check(error.getCode() == code, name + ": code " + error.getCode() + ", expected " + code);
        check(message.equals(error.getMessage()),
              name + ": message \"" + error.getMessage() + "\", expected \"" + message + "\"");
    }

    // Each row: code, data, path, resolution, message; \0 in data and path a NUL.
    // The paths are the table's own, in OUTDIR as the current folder, so that a position in the
    // path is the table's.
    static void refusals(String table, String outdir) throws IOException {
        File folder = new File(outdir);
        TreeSet<String> before = new TreeSet<>(Arrays.asList(folder.list()));
        int rows = 0;
        for (String line : Files.readAllLines(Paths.get(table), StandardCharsets.UTF_8)) {
            if (line.isEmpty() || line.startsWith("#")) {
                continue;
            }
            String[] row = line.split("\t", -1);
            int code = Integer.parseInt(row[0]);
            String data = row[1].replace("\\0", "\0");
            String path = row[2].replace("\\0", "\0");
            int resolution = Integer.parseInt(row[3]);
            String shown = row[1] + " " + row[2] + " " + resolution;
            expectArgumentError("ean128 " + shown, code, row[4],
                                () -> Quvin.ean128(data, path, resolution, 0));
            if (!row[2].contains("\\0")) {
                expectArgumentError("render " + shown, code, row[4],
                                    () -> Quvin.render(data, resolution, 0));
            }
            rows++;
        }
        check(rows >= 10, "the table " + table + " holds " + rows + " rows");
        TreeSet<String> after = new TreeSet<>(Arrays.asList(folder.list()));
        check(before.equals(after), "refused calls left files: " + after + ", where " + before + " were");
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
        expectNull("null data", "data", () -> Quvin.ean128(null, file));
        expectNull("null path", "path", () -> Quvin.ean128(EXAMPLE, null, 300, 0));
        expectNull("null data to render", "data", () -> Quvin.render(null));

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
        serialised(outdir, missing);
        renderFailures();
    }

    @SuppressWarnings("unchecked")
    static <T extends Throwable> T copied(T error) throws IOException, ClassNotFoundException {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        try (ObjectOutputStream out = new ObjectOutputStream(bytes)) {
            out.writeObject(error);
        }
        try (ObjectInputStream in = new ObjectInputStream(new ByteArrayInputStream(bytes.toByteArray()))) {
            return (T) in.readObject();
        }
    }

    // Each error crosses serialisation with its type, message and fields.
    static void serialised(String outdir, String missing) {
        try {
            QuvinArgumentException argument = (QuvinArgumentException) thrown(
                    () -> Quvin.ean128(EXAMPLE.substring(1), new File(outdir, "x.bmp").getPath()));
            QuvinArgumentException argumentCopy = copied(argument);
            check(argumentCopy.getClass() == QuvinArgumentException.class
                          && argumentCopy.getCode() == 102
                          && argumentCopy.getMessage().equals(argument.getMessage()),
                  "a serialised QuvinArgumentException came back as " + argumentCopy);
            QuvinWriteException write = (QuvinWriteException) thrown(() -> Quvin.ean128(EXAMPLE, missing));
            QuvinWriteException writeCopy = copied(write);
            check(writeCopy.getClass() == QuvinWriteException.class && writeCopy.getCode() == 201
                          && writeCopy.getSystemError() == ENOENT && missing.equals(writeCopy.getPath())
                          && writeCopy.getMessage().equals(write.getMessage()),
                  "a serialised QuvinWriteException came back as " + writeCopy);
            QuvinLoadException load = new QuvinLoadException(Arrays.asList("a is missing", "b has no EAN128"));
            QuvinLoadException loadCopy = copied(load);
            check(loadCopy.getClass() == QuvinLoadException.class
                          && loadCopy.getTried().equals(load.getTried())
                          && loadCopy.getMessage().equals(load.getMessage()),
                  "a serialised QuvinLoadException came back as " + loadCopy + " " + loadCopy.getTried());
        } catch (IOException | ClassNotFoundException | ClassCastException e) {
            check(false, "serialisation: " + e);
        }
    }

    interface CLibrary extends Library {
        int getrlimit(int resource, long[] limit);

        int setrlimit(int resource, long[] limit);
    }

    static int openDescriptors() {
        String[] open = new File("/proc/self/fd").list();
        return open == null ? -1 : open.length;
    }

    // render leaves no descriptor open, and refuses arguments before it makes its temporary: with
    // every descriptor taken, a refusal is still the argument error, and only a call the library
    // accepts fails, for want of a descriptor.
    static void renderFailures() {
        int before = openDescriptors();
        for (int i = 0; i < 50; i++) {
            thrown(() -> Quvin.render(EXAMPLE));
            thrown(() -> Quvin.render(EXAMPLE.substring(1)));
            thrown(() -> Quvin.render("1A" + EXAMPLE.substring(2), 300, 0));
            thrown(() -> Quvin.render(EXAMPLE, 500, 0));
        }
        // The JVM's own threads open files now and then (class files, the jar): the fewest seen
        // over a few looks is what render left, and 200 calls that each leaked one would show.
        int after = Integer.MAX_VALUE;
        for (int look = 0; look < 5 && after > before; look++) {
            if (look > 0) {
                try {
                    Thread.sleep(20);
                } catch (InterruptedException e) {
                    Thread.currentThread().interrupt();
                }
            }
            after = Math.min(after, openDescriptors());
        }
        check(after <= before, "render left descriptors open: " + before + " before, " + after + " after");

        final int RLIMIT_NOFILE = 7;
        CLibrary libc = Native.load(Platform.C_LIBRARY_NAME, CLibrary.class);
        long[] limit = new long[2];
        check(libc.getrlimit(RLIMIT_NOFILE, limit) == 0, "getrlimit");
        long[] low = {before + 16, limit[1]};
        List<InputStream> taken = new ArrayList<>();
        Throwable refused, accepted;
        check(libc.setrlimit(RLIMIT_NOFILE, low) == 0, "setrlimit");
        try {
            try {
                while (true) {
                    taken.add(new FileInputStream("/dev/null"));
                }
            } catch (IOException e) {
                // every descriptor below the limit is open
            }
            refused = thrown(() -> Quvin.render(EXAMPLE.substring(1)));
            accepted = thrown(() -> Quvin.render(EXAMPLE));
        } finally {
            for (InputStream stream : taken) {
                try {
                    stream.close();
                } catch (IOException e) {
                    check(false, "closing /dev/null: " + e);
                }
            }
            libc.setrlimit(RLIMIT_NOFILE, limit);
        }
        check(refused instanceof QuvinArgumentException,
              "without a free descriptor, refused data gave " + refused);
        check(accepted instanceof IOException && String.valueOf(accepted.getMessage()).contains("memfd_create"),
              "without a free descriptor, render gave " + accepted);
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
                    e = thrown(() -> render(outdir, "thread-" + index, index % 3));
                    check(e == null, "thread " + index + ": render: " + e);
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
        check(e instanceof QuvinLoadException, "QuvinLoadException expected, got " + e);
        // %3B stands for a semicolon, which CMake would take for a list's separator.
        for (int i = 2; e != null && i < args.length; i++) {
            String text = args[i].replace("%3B", ";");
            check(String.valueOf(e.getMessage()).contains(text),
                  "the message does not say \"" + text + "\": " + e.getMessage());
        }
    }

    // Each platform's library, read as JNA reads it: from the folder that JNA's
    // getNativeLibraryResourcePrefix (package-private, hence reflection) names for the
    // platform's system and processor, through a class loader over the jar alone.
    static void jar(String jar, String outdir, List<String> platforms) throws Exception {
        Method prefix = Platform.class.getDeclaredMethod("getNativeLibraryResourcePrefix", int.class,
                                                         String.class, String.class);
        prefix.setAccessible(true);
        try (URLClassLoader loader = new URLClassLoader(new URL[] {new File(jar).toURI().toURL()}, null)) {
            for (String platform : platforms) {
                boolean windows = platform.startsWith("win-");
                String arch = platform.endsWith("-x64") ? "amd64"
                        : platform.endsWith("-x86") ? "x86" : "aarch64";
                String name = windows ? "quvin.dll" : "quvin.so";
                String resource = prefix.invoke(null, windows ? Platform.WINDOWS : Platform.LINUX, arch,
                                                windows ? "Windows" : "Linux") + "/" + name;
                try (InputStream in = loader.getResourceAsStream(resource)) {
                    check(in != null, jar + " holds no " + resource + " for " + platform);
                    if (in == null) {
                        continue;
                    }
                    File file = new File(new File(outdir, platform), name);
                    Files.createDirectories(file.toPath().getParent());
                    Files.copy(in, file.toPath(), StandardCopyOption.REPLACE_EXISTING);
                    System.out.println(platform + " " + file + " " + resource);
                }
            }
        }
    }

    public static void main(String[] args) throws Exception {
        if (args.length == 2 && args[0].equals("calls")) {
            for (int layout = 0; layout < LAYOUTS.length; layout++) {
                write(args[1], LAYOUTS[layout], layout);
                render(args[1], LAYOUTS[layout], layout);
            }
            errors(args[1]);
        } else if (args.length == 3 && args[0].equals("refusals")) {
            refusals(args[1], args[2]);
        } else if (args.length >= 3 && args[0].equals("jar")) {
            jar(args[1], args[2], Arrays.asList(args).subList(3, args.length));
        } else if (args.length == 2 && args[0].equals("threads")) {
            threads(args[1]);
        } else if (args.length >= 3 && args[0].equals("load")) {
            load(args);
        } else {
            System.err.println("usage: QuvinTest calls|threads OUTDIR | refusals TSV OUTDIR"
                               + " | load OUTDIR ok|TEXT... | jar JAR OUTDIR PLATFORM...");
            System.exit(2);
        }
        System.exit(failures.get() == 0 ? 0 : 1);
    }
}
