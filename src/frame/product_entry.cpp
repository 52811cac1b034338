// The product-information queries. They take no argument list: each returns a
// constant string that lives as long as the library.
#include "orvenna/designer.h"

namespace {
const char kProductName[] = "Orvenna Designer";
const char kCompanyName[] = "Orvenna Company";
const char kContactAddress[] = "support@orvenna.example";
const char kWebAddress[] = "https://www.orvenna.example/designer";
} // namespace

ORVENNA_API const char* GetProductName(void) { return kProductName; }
ORVENNA_API const char* GetCompanyName(void) { return kCompanyName; }
ORVENNA_API const char* GetContactAddress(void) { return kContactAddress; }
ORVENNA_API const char* GetWebAddress(void) { return kWebAddress; }
