// SPDX-License-Identifier: MIT
package quvin;

/**
 * The library refused an argument or the data: result code 101, 102 or 110, or a NUL in the
 * data or the path, refused with 102 before the library is called. No file was touched. The
 * message says what is wrong in the quvin command's words: "DATA is 40 characters long, not 41
 * (error 102: an argument is not accepted)". A null argument throws {@link
 * NullPointerException} instead, before the library is called.
 */
public class QuvinArgumentException extends IllegalArgumentException {
    private static final long serialVersionUID = 1L;

    private final int code;

    /**
     * The error for a result code of 101, 102 or 110, with the code and its meaning as the
     * message.
     *
     * @param code the result code of EAN128
     */
    public QuvinArgumentException(int code) {
        this(code, Refusals.code(code));
    }

    /**
     * The error for a result code of 101, 102 or 110 with its message.
     *
     * @param code the result code of EAN128
     * @param message what is wrong
     */
    public QuvinArgumentException(int code, String message) {
        super(message);
        this.code = code;
    }

    /** @return the result code of EAN128: 101, 102 or 110 */
    public int getCode() {
        return code;
    }
}
