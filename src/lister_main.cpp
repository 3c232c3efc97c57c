#include <cstdlib>

#include "lister.h"

// The command line and the environment are not read: the table's name is
// fixed, and nothing a caller passes may change what the program opens.
int main()
{
    list_scores();
    return EXIT_SUCCESS;
}
