// SPDX-License-Identifier: MIT
package quvin;

import java.util.Locale;

/**
 * What a caller is told when the library refuses its arguments, in the words of the quvin
 * command: the one table of these texts in the binding. Where several things are wrong, the
 * first of these is named: a NUL, the length of the data, the resolution, the first pair that is
 * not two digits.
 */
final class Refusals {
    /** An argument holds a NUL, which would end the text the library reads: argument, position. */
    static final String NUL = "%s holds a NUL at character %d";
    /** The data's length: the length, the one accepted. */
    static final String LENGTH = "DATA is %d characters long, not %d";
    /** Added to {@link #LENGTH} when the whole element string was pasted. */
    static final String WHOLE_ELEMENT_STRING = "; DATA is the 41 digits after (91), without the check"
            + " digit: quvin adds the (91) and the check digit";
    /** The resolution: the one given. */
    static final String RESOLUTION = "resolution %d is not 300, 400, 600 or 1200";
    /** The first pair that is not two digits: its positions, the pair. */
    static final String PAIR = "characters %d and %d of DATA (%s) are not two digits";
    /** The 41st character, which pairs with the check digit: its position, the character. */
    static final String LAST = "character %d of DATA (%s) is not a digit";
    /** After each of the above, and alone where none explains the code: the code, its meaning. */
    static final String CODE = "(error %d: %s)";

    static final int DATA_LENGTH = 41;
    private static final int[] RESOLUTIONS = {300, 400, 600, 1200};

    private Refusals() {}

    // Digits as ASCII whatever the default locale.
    private static String format(String format, Object... arguments) {
        return String.format(Locale.ROOT, format, arguments);
    }

    /** The message for a NUL in {@code text}, or null when it holds none. */
    static String nul(String argument, String text) {
        int at = text.indexOf('\0');
        return at < 0 ? null : format(NUL, argument, at + 1) + " " + code(102);
    }

    /** The message for result code 101, 102 or 110 of a call with these arguments. */
    static String of(int code, String data, int resolution) {
        String why = null;
        if (code == 102 && data.length() != DATA_LENGTH) {
            why = format(LENGTH, data.length(), DATA_LENGTH);
            if (wholeElementString(data)) {
                why += WHOLE_ELEMENT_STRING;
            }
        } else if (code == 102 && !accepted(resolution)) {
            why = format(RESOLUTION, resolution);
        } else if (code == 110 && data.length() == DATA_LENGTH) {
            why = firstPair(data);
        }
        return why == null ? code(code) : why + " " + code(code);
    }

    /** The code and its meaning, as every message ends. */
    static String code(int code) {
        return format(CODE, code, Quvin.meaning(code));
    }

    private static boolean accepted(int resolution) {
        for (int r : RESOLUTIONS) {
            if (r == resolution) {
                return true;
            }
        }
        return false;
    }

    private static boolean digit(char c) {
        return c >= '0' && c <= '9';
    }

    private static boolean allDigits(String text) {
        for (int i = 0; i < text.length(); i++) {
            if (!digit(text.charAt(i))) {
                return false;
            }
        }
        return true;
    }

    // "(91)" or "91" before the 41 digits and the check digit, or the check digit after them.
    private static boolean wholeElementString(String data) {
        int length = data.length();
        return data.startsWith("(91)")
                || (length == DATA_LENGTH + 3 && data.startsWith("91") && allDigits(data))
                || (length == DATA_LENGTH + 1 && allDigits(data));
    }

    // The pairs 1-2 to 39-40, then the 41st character, which pairs with the check digit.
    private static String firstPair(String data) {
        for (int i = 0; i + 1 < DATA_LENGTH; i += 2) {
            if (!digit(data.charAt(i)) || !digit(data.charAt(i + 1))) {
                return format(PAIR, i + 1, i + 2, shown(data.substring(i, i + 2)));
            }
        }
        char last = data.charAt(DATA_LENGTH - 1);
        return digit(last) ? null : format(LAST, DATA_LENGTH, shown(String.valueOf(last)));
    }

    // Control characters as the command shows them: \r, \n, \t, \xNN; the C1 controls as the
    // two bytes of their UTF-8 form.
    private static String shown(String text) {
        StringBuilder shown = new StringBuilder();
        for (char c : text.toCharArray()) {
            if (c == '\r') {
                shown.append("\\r");
            } else if (c == '\n') {
                shown.append("\\n");
            } else if (c == '\t') {
                shown.append("\\t");
            } else if (c < 0x20 || c == 0x7F) {
                shown.append(format("\\x%02X", (int) c));
            } else if (c >= 0x80 && c <= 0x9F) {
                shown.append(format("\\xC2\\x%02X", (int) c));
            } else {
                shown.append(c);
            }
        }
        return shown.toString();
    }
}
