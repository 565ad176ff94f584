// SPDX-License-Identifier: MIT
// PrintLabel: one bar code file from Java, through the quvin binding (JNA on
// the class path; Debian: libjna-java).
//
//   javac -cp /usr/share/java/jna.jar:build/packages/quvin-VERSION.jar -d . examples/java/PrintLabel.java
//   java -cp /usr/share/java/jna.jar:build/packages/quvin-VERSION.jar:. PrintLabel DATA FILE.bmp [RESOLUTION [FINE_MODE]]
//
// Exit status 0 when the file was written, 1 when the library refused the
// data or the file could not be written, 2 for a wrong command line.
import java.io.IOException;
import quvin.Quvin;
import quvin.QuvinArgumentException;
import quvin.QuvinWriteException;

public class PrintLabel {
    // Any other IOException is not the binding's: let it end the program.
    public static void main(String[] args) throws IOException {
        if (args.length < 2 || args.length > 4) {
            System.err.println("usage: java PrintLabel DATA FILE.bmp [RESOLUTION [FINE_MODE]]");
            System.exit(2);
        }
        try {
            int resolution = args.length > 2 ? Integer.parseInt(args[2]) : 300;
            int fineMode = args.length > 3 ? Integer.parseInt(args[3]) : 0;
            Quvin.ean128(args[0], args[1], resolution, fineMode);
        } catch (NumberFormatException e) {
            System.err.println("not a number: " + e.getMessage());
            System.exit(2);
        } catch (QuvinArgumentException e) {
            System.err.println("refused: " + e.getMessage());   // e.getCode(): 101, 102 or 110
            System.exit(1);
        } catch (QuvinWriteException e) {
            // e.getCode(): 201 to 204; e.getSystemError(): errno (GetLastError() on Windows)
            System.err.println("not written: " + e.getMessage());
            System.exit(1);
        }
        System.out.println(args[1] + " written");
    }
}
