/* Built as strict C99 against the public header: proves the header is valid C. */
#include <stdio.h>
#include <string.h>

#include "orvenna/designer.h"

int main(void) {
    const char* name = GetProductName();
    if (name == NULL || strcmp(name, "Orvenna Designer") != 0) {
        fprintf(stderr, "unexpected product name\n");
        return 1;
    }
    if (TakeErrorFlag()) {
        fprintf(stderr, "error flag set right after load\n");
        return 1;
    }
    return 0;
}
