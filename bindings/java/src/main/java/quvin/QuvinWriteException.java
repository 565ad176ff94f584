// SPDX-License-Identifier: MIT
package quvin;

import java.io.IOException;

/**
 * The file could not be created or written in full: result code 201 to 204. After 202 to 204
 * the file holds what was written.
 */
public class QuvinWriteException extends IOException {
    private static final long serialVersionUID = 1L;

    private final int code;
    private final int systemError;
    private final String path;

    /**
     * The error for a result code of 201 to 204.
     *
     * @param code the result code of EAN128
     * @param systemError the system's error number after the call
     * @param path the path the call was given
     */
    public QuvinWriteException(int code, int systemError, String path) {
        super(Quvin.describe(code) + ": " + path + ": " + Quvin.reason(systemError));
        this.code = code;
        this.systemError = systemError;
        this.path = path;
    }

    /** @return the result code of EAN128: 201 to 204 */
    public int getCode() {
        return code;
    }

    /**
     * @return the system's error: errno on Linux and other Unix systems (2 is ENOENT),
     *     GetLastError() on Windows (3 is ERROR_PATH_NOT_FOUND)
     */
    public int getSystemError() {
        return systemError;
    }

    /** @return the path the call was given */
    public String getPath() {
        return path;
    }
}
