// SPDX-License-Identifier: MIT
package quvin;

import java.util.Arrays;
import java.util.Collections;
import java.util.List;

/**
 * No quvin library could be loaded. The message names each place tried, in order, and why it
 * did not serve: a file missing, not a shared library, built for another processor ("quvin.so
 * is built for aarch64; this process is x86-64"), without EAN128, or what the system's loader
 * said. Every later call tries again.
 */
public class QuvinLoadException extends RuntimeException {
    private static final long serialVersionUID = 1L;

    private final String[] tried;

    /**
     * The error for the places tried, each a sentence such as "QUVIN_LIBRARY=/opt/quvin.so is
     * missing".
     *
     * @param tried each place tried and why it did not serve, in order
     */
    public QuvinLoadException(List<String> tried) {
        super("the quvin library did not load: " + String.join("; ", tried));
        this.tried = tried.toArray(new String[0]);
    }

    /** @return each place tried and why it did not serve, in order */
    public List<String> getTried() {
        return Collections.unmodifiableList(Arrays.asList(tried.clone()));
    }
}
