#include <cstdlib>

#include "lister.h"

// The command line is not read, and of the environment only the locale, to
// show names on a terminal: the table's name is fixed, and nothing a caller
// passes may change what the program opens.
int main()
{
    list_scores();
    return EXIT_SUCCESS;
}
