/* SPDX-License-Identifier: MIT */
/* The floor of the command's batch, for bench/cli_speed.sh: for each line
 * "DATA PATH" of LIST, the library writes a temporary beside PATH that is
 * then renamed over PATH; nothing else.
 *   cli_floor LIST */
#include "quvin.h"

#include <stdio.h>
#include <string.h>

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: cli_floor LIST\n");
        return 2;
    }
    FILE *list = fopen(argv[1], "r");
    if (list == NULL) {
        perror(argv[1]);
        return 2;
    }
    char line[4096], temporary[4200];
    long failed = 0;
    while (fgets(line, sizeof line, list) != NULL) {
        line[strcspn(line, "\r\n")] = '\0';
        char *gap = strchr(line, ' ');
        if (gap == NULL)
            continue;
        *gap = '\0';
        const char *path = gap + 1;
        const char *slash = strrchr(path, '/');
        snprintf(temporary, sizeof temporary, "%.*s.floor.tmp", slash == NULL ? 0 : (int)(slash - path + 1), path);
        if (EAN128(QUVIN_LAYOUT_CODE, line, temporary, 300, 0) != 0 || rename(temporary, path) != 0)
            ++failed;
    }
    fclose(list);
    return failed == 0 ? 0 : 1;
}
