/* The same job in the fewest lines of plain C stdio, for comparison: open,
   read one record, close, printf each entry. No case lookup, no checks of
   the output, nothing kept from a terminal. */
#include <stdio.h>

int main(void)
{
    static unsigned char t[682];
    FILE *f = fopen("MORVAX.TOP", "rb");
    if (f == NULL) {
        fprintf(stderr, "gremsel: couldn't open score file '%s'.\n", "MORVAX.TOP");
        return 1;
    }
    if (fread(t, sizeof t, 1, f) != 1) {
        t[0] = t[1] = 0;
    }
    fclose(f);
    int count = (short)(t[0] | t[1] << 8);
    for (int i = 0; i < count && i < 20; ++i) {
        const unsigned char *b = t + 2 + 4 * i, *a = t + 82 + 4 * i;
        long best = (int)((unsigned)b[0] | (unsigned)b[1] << 8 | (unsigned)b[2] << 16 | (unsigned)b[3] << 24);
        long average = (int)((unsigned)a[0] | (unsigned)a[1] << 8 | (unsigned)a[2] << 16 | (unsigned)a[3] << 24);
        printf(" Top %5ld, gem. %5ld pnt. van %.22s\n", best, average, (const char *)t + 242 + 22 * i);
    }
    return 0;
}
