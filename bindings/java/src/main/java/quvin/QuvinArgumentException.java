// SPDX-License-Identifier: MIT
package quvin;

/**
 * The library refused an argument or the data: result code 101, 102 or 110. No file was
 * touched. A null argument throws {@link NullPointerException} instead, before the library is
 * called.
 */
public class QuvinArgumentException extends IllegalArgumentException {
    private static final long serialVersionUID = 1L;

    private final int code;

    /**
     * The error for a result code of 101, 102 or 110.
     *
     * @param code the result code of EAN128
     */
    public QuvinArgumentException(int code) {
        super(Quvin.describe(code));
        this.code = code;
    }

    /** @return the result code of EAN128: 101, 102 or 110 */
    public int getCode() {
        return code;
    }
}
